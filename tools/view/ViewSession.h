#pragma once
// What the view shows and how it answers its keys, on the drawing thread with
// the window's context current. Loads arrive finished (ViewScene) and are
// swapped in whole; a load that failed leaves the shown scene as it was.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "view/FreeCamera.h"
#include "view/ViewOptions.h"
#include "view/ViewScene.h"

namespace vantolux::view {

enum class ViewKey {
    kPause,
    kStepBack,
    kStepForward,
    kNextCamera,
    kFreeCamera,
    kTheme,
    kSave,
    kReload,
    kQuit,
    kHome,  // paused: the first frame; else frame everything
    kEnd,   // paused: the last frame
    kFront,
    kSide,
    kTop,
    kFullScreen,
    kNextAnimation,
};

// The Windows virtual-key code (the window messages' vocabulary) of a key.
std::optional<ViewKey> viewKeyForVirtualKey(uint32_t virtualKey);

class ViewSession {
public:
    // Log lines go to `out`, messages about the file to `err`.
    ViewSession(const ViewOptions& options, std::ostream& out, std::ostream& err);
    ~ViewSession();
    ViewSession(const ViewSession&) = delete;
    ViewSession& operator=(const ViewSession&) = delete;

    // Lets go of the theme and the scene's OpenGL objects (the window's
    // context is still current); nothing shows until the next load.
    void release();

    // Swaps a good load in, keeping the camera choice, the time within the
    // animation and the free camera's orbit; for a failed one prints its
    // message and keeps the last good scene. True when swapped in.
    bool present(LoadedScene&& loaded);
    bool hasScene() const { return shown_.tables != nullptr; }
    // The message of the latest failed load, until a good one arrives.
    const std::string& problem() const { return problem_; }

    // Moves the animation on by real time (nothing while paused).
    void advance(double milliseconds);
    // Draws the frame into the current context's back buffer.
    void draw();
    // Reacts to a key; the window does Save, Reload, Quit, full screen and
    // the next animation itself.
    void press(ViewKey key, uint32_t width, uint32_t height);

    // The free camera (when on): drag to turn, pan, wheel steps, and framing
    // everything (which turns it on).
    void drag(int dx, int dy, uint32_t height);
    void pan(int dx, int dy, uint32_t height);
    void zoom(int steps);
    void frameAll();
    // Pauses on `frame` (the last one when past the end).
    void seek(uint32_t frame);
    // The --animation to load for the file's next animation, after the one
    // playing; nothing when the file has none to choose from.
    std::optional<std::string> nextAnimation() const;
    bool freeCamera() const { return free_; }
    bool theme() const { return themeOn_; }
    bool paused() const { return paused_; }

    uint32_t frame() const;
    uint32_t frameCount() const;
    uint64_t triangles() const;
    // "NAME - frame N/COUNT - F fps - T triangles", with the problem, if any.
    std::string title(double framesPerSecond) const;
    // Writes the drawn back buffer as NAME-NNNNN.png next to FILE; returns
    // the file's name (empty when it could not be written).
    std::string saveFrame(uint32_t width, uint32_t height);

private:
    void applySettings(bool withTheme);
    void startTheme();
    void stopTheme();
    // The orbit starts from the scene's camera on screen.
    void startOrbit();
    void placeFreeCamera();
    void removeFreeCamera();
    // Shows the orbit as it is now, turning the free camera on if it is off.
    void showOrbit();
    void step(int by);

    ViewOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    LoadedScene shown_;
    std::string problem_;
    double elapsedMilliseconds_ = 0.0;
    bool paused_ = false;
    std::optional<uint32_t> startFrame_;  // --frame: sought once the scene is in
    int32_t camera_ = 0;
    bool free_ = false;
    bool freePlaced_ = false;  // the free camera is the last of the scene's cameras
    bool orbitSet_ = false;
    Orbit orbit_;
    bool themeOn_ = false;
    bool themeStarted_ = false;
};

} // namespace vantolux::view
