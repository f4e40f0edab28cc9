#include "platforms/x11/X11EventMessages.h"

#include <X11/X.h>

#include "base/WindowsMessages.h"
#include "platforms/linux-desktop/KeyNames.h"

namespace vantolux {

namespace {

// Windows reports client coordinates as unsigned 16-bit words.
intptr_t pointParam(const X11Input& input) {
    return makePointParam(uint32_t(input.x) & 0xFFFFu, uint32_t(input.y) & 0xFFFFu);
}

} // namespace

TranslatedMessage translateX11PointerInput(const X11Input& input) {
    if (input.type == ButtonRelease && input.button == Button1) return {kWmLButtonUp, 0, pointParam(input)};
    if (input.type == ButtonPress && (input.button == Button4 || input.button == Button5)) {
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
        if ((input.focusMode == NotifyNormal || input.focusMode == NotifyWhileGrabbed) &&
            input.focusDetail != NotifyInferior && input.focusDetail != NotifyPointer)
            return {kWmActivateApp, 0, 0};
        return {};
    default: return {};
    }
}

} // namespace vantolux
