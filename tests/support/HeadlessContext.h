#pragma once
// An offscreen OpenGL context for tests: an OSMesa RGBA window with 24-bit
// depth and 8-bit stencil, set up by OpenGL::Initialise exactly as a
// screen-saver window is, and its pixels read back.
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "platforms/headless/OSMesaGLLoader.h"
#include "platforms/headless/OSMesaPixelFormatDriver.h"
#include "platforms/headless/OffscreenWindow.h"
#include "platforms/headless/RecordingMessageBox.h"
#include "settings/SettingsNode.h"

namespace vantolux::test {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
void PrintTo(const Rgba& colour, std::ostream* out);

// Creates the window, runs OpenGL::Initialise and OpenGL::Resize on it (as a
// window's creation and first size message do) and tears all of it down with
// OpenGL::Finalise on scope exit. One lives at a time (the context is
// program-wide); any number may follow one another.
//
// The extension switches come from `settings` when given (so a test can turn
// an extension off), otherwise from a fresh tree of the fixture's own: every
// extension OSMesa offers is then enabled, whatever other tests wrote into
// the program-wide settings root.
class HeadlessContext {
public:
    HeadlessContext(uint32_t width, uint32_t height, SettingsNode* settings = nullptr);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // OpenGL::Initialise's result: a context is current.
    bool initialised() const { return initialised_; }
    uint32_t width() const { return window_.width(); }
    uint32_t height() const { return window_.height(); }
    uintptr_t windowHandle() const { return window_.handle(); }
    const RecordingMessageBox& messageBox() const { return messageBox_; }

    // Finishes drawing and reads the colour buffer: RGBA8, top row first.
    std::vector<uint8_t> pixels() const;
    // One pixel, x from the left and y from the top.
    Rgba pixel(uint32_t x, uint32_t y) const;
    // A pixel of what pixels() returned.
    Rgba pixelIn(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) const;

private:
    OffscreenWindow window_;
    OSMesaPixelFormatDriver driver_;
    OSMesaGLLoader loader_;
    RecordingMessageBox messageBox_;
    std::unique_ptr<SettingsNode> ownSettings_;
    bool initialised_ = false;
};

} // namespace vantolux::test
