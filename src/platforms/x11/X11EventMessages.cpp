#include "platforms/x11/X11EventMessages.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "base/WindowsMessages.h"

namespace vantolux {

namespace {

// Windows reports client coordinates as unsigned 16-bit words.
intptr_t pointParam(const X11Input& input) {
    return makePointParam(uint32_t(input.x) & 0xFFFFu, uint32_t(input.y) & 0xFFFFu);
}

} // namespace

uint32_t virtualKeyOf(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return uint32_t('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return uint32_t('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9) return uint32_t('0' + (keysym - XK_0));
    switch (keysym) {
    case XK_space: return 0x20;
    case XK_Escape: return 0x1B;
    case XK_Return: return 0x0D;
    case XK_Left: return 0x25;
    case XK_Up: return 0x26;
    case XK_Right: return 0x27;
    case XK_Down: return 0x28;
    default: return 0;
    }
}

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
