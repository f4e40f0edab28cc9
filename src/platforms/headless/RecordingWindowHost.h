#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "seams/WindowHost.h"
#include "platforms/headless/OffscreenWindow.h"
#include "platforms/headless/ScriptedClock.h"

namespace vantolux {

// A window system without a screen. Every window is an OffscreenWindow, so
// the headless OpenGL context can draw into it; messages are delivered
// synchronously. The run loop is scripted: actions run once a given number
// of frames has been painted, timers fire while a frame budget lasts, and
// every call the shell makes is recorded as a line of text.
class RecordingWindowHost : public WindowHost {
public:
    struct Window {
        std::unique_ptr<OffscreenWindow> surface;
        WindowProcedure* procedure = nullptr;
        uintptr_t parent = 0;
        bool child = false;
        bool invalid = false;
        bool timer = false;
    };

    RecordingWindowHost();
    ~RecordingWindowHost() override;

    void registerWindowClass() override;
    void unregisterWindowClass() override;
    uintptr_t createChildWindow(uintptr_t parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                WindowProcedure& procedure) override;
    uintptr_t createFullScreenWindow(uintptr_t owner, uint32_t width, uint32_t height,
                                     WindowProcedure& procedure) override;
    // Recorded only: the window keeps its size, as under a system that
    // refuses the move.
    void resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) override;
    void destroyWindow(uintptr_t window) override;
    intptr_t sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t defaultHandling(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void startTimer(uintptr_t window, uint32_t id, uint32_t milliseconds) override;
    // Answers as set by answerDisplayPacing (true unless told), and counts the questions.
    bool paceSwapsByDisplay(uintptr_t window) override;
    void stopTimer(uintptr_t window, uint32_t id) override;
    void invalidate(uintptr_t window) override;
    void beginPaint(uintptr_t window) override;
    void swapBuffers(uintptr_t window) override;
    void endPaint(uintptr_t window) override;
    void showCursor(bool show) override;
    ClientSize clientSize(uintptr_t window) override;
    bool dispatchNextMessage(uint32_t& message, uintptr_t& wParam) override;
    void idle(uint32_t milliseconds) override;
    void postQuit(int exitCode) override;
    void setScreenSaverRunning(bool running) override;

    // Runs `action` in the run loop once `frames` frames have been swapped.
    void after(uint32_t frames, std::function<void()> action);
    // Runs `action` in the run loop once the clock (see useClock) reads at
    // least `milliseconds`.
    void atTime(uint32_t milliseconds, std::function<void()> action);
    // Timer messages stop after this many frames (so a loop that never ends
    // by itself still stops drawing); unlimited by default.
    void limitFrames(uint32_t frames) { frameLimit_ = frames; }
    // How window creation fails from now on: as CreateWindowEx does (no
    // window), or with an exception (no memory for the surface).
    enum class Refusal { None, ReturnNone, Throw };
    void refuseWindows(Refusal how) { refusal_ = how; }
    // Whether swaps can be made to wait for the display.
    void answerDisplayPacing(bool waits) { displayWaits_ = waits; }
    uint32_t displayPacingAsked() const { return displayPacingAsked_; }
    // Gives a window made elsewhere (a dialog) its procedure: a message sent
    // to it then runs that procedure before sendMessage returns, as user32
    // does, so a handler that starts windows from inside another window's
    // teardown is exercised as it really happens.
    void attach(uintptr_t window, WindowProcedure& procedure) { attached_[window] = &procedure; }
    void detach(uintptr_t window) { attached_.erase(window); }
    // Sends a message to the newest live window (the screen saver's).
    intptr_t sendToNewest(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

    uintptr_t newestWindow() const;
    bool isLive(uintptr_t window) const { return windows_.count(window) != 0; }
    const Window* window(uintptr_t handle) const;
    OffscreenWindow* surface(uintptr_t handle);
    uint32_t framesSwapped() const { return frames_; }
    uint32_t idles() const { return idles_; }
    // Time as the run loop sees it: with a clock, each idle moves it on by
    // the time asked for, and a timer fires at most once per clock reading,
    // as a real timer needs time to pass between ticks. Without one, timers
    // fire whenever the queue is empty and idling takes no time.
    void useClock(ScriptedClock* clock) { clock_ = clock; }
    // Every wait the run loop asked for, in order.
    const std::vector<uint32_t>& idleWaits() const { return idleWaits_; }
    // The calls made so far, one line each ("showCursor 0", "sendMessage 1234 0x210 2 0", ...).
    const std::vector<std::string>& calls() const { return calls_; }
    bool called(const std::string& line) const;
    // Size of every window made from now on when a request is 0 by 0.
    void setDefaultSize(uint32_t width, uint32_t height);

private:
    uintptr_t create(uintptr_t parent, bool child, uint32_t width, uint32_t height, WindowProcedure& procedure);
    void record(std::string line) { calls_.push_back(std::move(line)); }

    struct Scheduled {
        uint32_t frames;
        std::function<void()> action;
        bool byTime = false;
        uint32_t time = 0;
    };

    std::map<uintptr_t, Window> windows_;
    std::map<uintptr_t, WindowProcedure*> attached_;
    std::vector<uintptr_t> order_;
    std::vector<Scheduled> scheduled_;
    std::vector<std::string> calls_;
    uint32_t frames_ = 0;
    uint32_t frameLimit_ = UINT32_MAX;
    uint32_t idles_ = 0;
    std::vector<uint32_t> idleWaits_;
    ScriptedClock* clock_ = nullptr;
    bool timerFired_ = false;
    uint32_t lastTimerAt_ = 0;
    uint32_t defaultWidth_ = 64;
    uint32_t defaultHeight_ = 48;
    bool quitPending_ = false;
    int quitCode_ = 0;
    Refusal refusal_ = Refusal::None;
    bool displayWaits_ = true;
    uint32_t displayPacingAsked_ = 0;
};

} // namespace vantolux
