// The seat's pointer and keyboard, turned into the window messages the
// saver and the live view read, as the other platforms' hosts do.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "base/WindowsMessages.h"
#include "platforms/wayland/WaylandWindowHost.h"

namespace vantolux {

void WaylandWindowHost::showCursor(bool show) {
    cursorCount_ += show ? 1 : -1;
    if (cursorCount_ < 0 && pointerOutput_ && connection_.pointer())
        wl_pointer_set_cursor(connection_.pointer(), enterSerial_, nullptr, 0, 0);
}

void WaylandWindowHost::queue(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The wallpaper takes no input, and input before the window is nobody's.
    if (wallpaper_ || window_ == 0) return;
    queued_.push_back({message, wParam, lParam});
}

void WaylandWindowHost::pointerEntered(wl_surface* surface, uint32_t serial, double x, double y) {
    pointerOutput_ = nullptr;
    forEachSurface([&](WaylandOutput& output) {
        if (output.surface == surface) pointerOutput_ = &output;
    });
    enterSerial_ = serial;
    if (!pointerOutput_) return;
    // The pointer is hidden over the saver's surfaces, as over its X window.
    if (cursorCount_ < 0 && connection_.pointer()) wl_pointer_set_cursor(connection_.pointer(), serial, nullptr, 0, 0);
    pointerMoved(x, y);
}

void WaylandWindowHost::pointerMoved(double x, double y) {
    if (!pointerOutput_) return;
    const MonitorRect& part = pointerOutput_->part;
    const double scale = pointerOutput_->bufferPerUnit();
    const uint32_t px = uint32_t(std::max(0.0, part.x + std::floor(x * scale)));
    const uint32_t py = uint32_t(std::max(0.0, part.y + std::floor(y * scale)));
    pointerAt_ = makePointParam(px, py);
    queue(kWmMouseMove, (leftHeld_ ? kMkLButton : 0u) | (middleHeld_ ? kMkMButton : 0u), pointerAt_);
}

void WaylandWindowHost::buttonPressed(uint32_t button) {
    if (button == BTN_LEFT) leftHeld_ = true;
    if (button == BTN_MIDDLE) middleHeld_ = true;
    queue(button == BTN_RIGHT ? kWmRButtonDown : button == BTN_MIDDLE ? kWmMButtonDown : kWmLButtonDown, 0,
          pointerAt_);
}

void WaylandWindowHost::buttonReleased(uint32_t button) {
    if (button == BTN_MIDDLE) {
        middleHeld_ = false;
        if (windowed_) queue(kWmMButtonUp, 0, pointerAt_);
        return;
    }
    if (button != BTN_LEFT) return;
    leftHeld_ = false;
    // Releases and the wheel are for the ordinary window: the saver ends at
    // the first press and has no use for them.
    if (windowed_) queue(kWmLButtonUp, 0, pointerAt_);
}

void WaylandWindowHost::wheelTurned(int steps) {
    if (windowed_ && steps != 0) queue(kWmMouseWheel, makeWheelParam(steps * kWheelDelta), pointerAt_);
}

void WaylandWindowHost::keyPressed(uint32_t virtualKey) { queue(kWmKeyDown, virtualKey, 0); }

} // namespace vantolux
