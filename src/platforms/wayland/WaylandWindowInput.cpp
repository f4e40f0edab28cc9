// The seats' pointers, keyboards and touch screens, turned into the window messages the
// saver and the live view read, as the other platforms' hosts do.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "base/WindowsMessages.h"
#include "platforms/wayland/WaylandWindowHost.h"

namespace vantolux {

namespace {

// A place on an output's surface, in its units, as a message's lParam: in
// the frame's buffer pixels.
intptr_t pointOn(const WaylandOutput& output, double x, double y) {
    const MonitorRect& part = output.part;
    const double scale = output.bufferPerUnit();
    return makePointParam(uint32_t(std::max(0.0, part.x + std::floor(x * scale))),
                          uint32_t(std::max(0.0, part.y + std::floor(y * scale))));
}

} // namespace

void WaylandWindowHost::showCursor(bool show) {
    cursorCount_ += show ? 1 : -1;
    if (cursorCount_ < 0 && pointerOutput_ && connection_.hasPointer(enteredPointer_))
        wl_pointer_set_cursor(enteredPointer_, enterSerial_, nullptr, 0, 0);
}

void WaylandWindowHost::queue(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The wallpaper takes no input, and input before the window is nobody's.
    if (wallpaper_ || window_ == 0) return;
    queued_.push_back({message, wParam, lParam});
}

WaylandOutput* WaylandWindowHost::outputOf(const wl_surface* surface) {
    WaylandOutput* found = nullptr;
    forEachSurface([&](WaylandOutput& output) {
        if (surface && output.surface == surface) found = &output;
    });
    return found;
}

void WaylandWindowHost::pointerEntered(wl_pointer* pointer, wl_surface* surface, uint32_t serial, double x,
                                       double y) {
    pointerOutput_ = outputOf(surface);
    enteredPointer_ = pointer;
    enterSerial_ = serial;
    if (!pointerOutput_) return;
    // The pointer is hidden over the saver's surfaces, as over its X window.
    if (cursorCount_ < 0) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    pointerMoved(x, y);
}

void WaylandWindowHost::pointerGone(wl_pointer* pointer) {
    if (enteredPointer_ == pointer) enteredPointer_ = nullptr;
}

void WaylandWindowHost::pointerMoved(double x, double y) {
    if (!pointerOutput_) return;
    pointerAt_ = pointOn(*pointerOutput_, x, y);
    queue(kWmMouseMove, (leftHeld_ ? kMkLButton : 0u) | (middleHeld_ ? kMkMButton : 0u), pointerAt_);
}

void WaylandWindowHost::touchDown(wl_surface* surface, double x, double y) {
    // A touch on the saver ends it as a press of the left button does (the
    // live view takes it for one too); where it touched is the pointer's place.
    WaylandOutput* output = outputOf(surface);
    if (output) {
        pointerOutput_ = output;
        pointerAt_ = pointOn(*output, x, y);
    }
    buttonPressed(BTN_LEFT);
}

void WaylandWindowHost::touchUp() {
    if (leftHeld_) buttonReleased(BTN_LEFT);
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
