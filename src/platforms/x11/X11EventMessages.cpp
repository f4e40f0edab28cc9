/*
 * Turns the deciding fields of an X event into a Windows message with its parameters, keeping no
 * state and asking the X server nothing. The pointer variant settles left and middle releases,
 * motion and the wheel itself and passes the rest on to the basic translation. An event without a
 * counterpart comes back as a default result, whose message is 0.
 */
#include "platforms/x11/X11EventMessages.h"

#include <X11/X.h>

#include <algorithm>

#include "base/WindowsMessages.h"
#include "platforms/linux-desktop/KeyNames.h"

namespace vantolux {

namespace {

// Windows reports client coordinates as signed 16-bit words: a pointer left
// of or above the window is negative, and one beyond a word's range stops at
// its end rather than wrapping round to the other side.
intptr_t pointParam(const X11Input& input) {
    // The clamp has to come before the narrowing: 40000 stops at 32767, where a bare cast would
    // wrap to -25536. Passing through uint16_t keeps the sign out of the upper half, so -5 becomes
    // 0xFFFB and not 0xFFFFFFFB.
    const auto word = [](int v) { return uint32_t(uint16_t(int16_t(std::clamp(v, -32768, 32767)))); };
    return makePointParam(word(input.x), word(input.y));
}

} // namespace

TranslatedMessage translateX11PointerInput(const X11Input& input) {
    if (input.type == ButtonRelease && input.button == Button1) return {kWmLButtonUp, 0, pointParam(input)};
    if (input.type == ButtonRelease && input.button == Button2) return {kWmMButtonUp, 0, pointParam(input)};
    if (input.type == MotionNotify) {
        const uint32_t held = ((input.state & Button1Mask) ? kMkLButton : 0u) |
                              ((input.state & Button2Mask) ? kMkMButton : 0u) |
                              ((input.state & ShiftMask) ? kMkShift : 0u);
        return {kWmMouseMove, held, pointParam(input)};
    }
    if (input.type == ButtonPress && (input.button == Button4 || input.button == Button5)) {
        // X reports one wheel notch as a press and a release of button 4 or 5. The release matches
        // no case in either function, so a notch counts once.
        const int32_t turn = input.button == Button4 ? kWheelDelta : -kWheelDelta;
        return {kWmMouseWheel, makeWheelParam(turn), pointParam(input)};
    }
    return translateX11Input(input);
}

TranslatedMessage translateX11Input(const X11Input& input) {
    switch (input.type) {
    case KeyPress: return {kWmKeyDown, virtualKeyOf(input.keysym), 0};
    case ButtonPress:
        if (input.button == Button1) return {kWmLButtonDown, 0, pointParam(input)};
        if (input.button == Button2) return {kWmMButtonDown, 0, pointParam(input)};
        if (input.button == Button3) return {kWmRButtonDown, 0, pointParam(input)};
        return {};
    case MotionNotify: return {kWmMouseMove, (input.state & Button1Mask) ? kMkLButton : 0u, pointParam(input)};
    case FocusOut:
        // NotifyWhileGrabbed is a real focus change that happens during a grab, so it counts as a
        // loss.
        if ((input.focusMode == NotifyNormal || input.focusMode == NotifyWhileGrabbed) &&
            input.focusDetail != NotifyInferior && input.focusDetail != NotifyPointer)
            return {kWmActivateApp, 0, 0};
        return {};
    default: return {};
    }
}

} // namespace vantolux
