#include "platforms/x11/X11EventMessages.h"

#include <X11/X.h>

#include "base/WindowsMessages.h"

namespace vantolux {

TranslatedMessage translateX11Input(const X11Input& input) {
    switch (input.type) {
    case KeyPress: return {kWmKeyDown, 0, 0};
    case ButtonPress:
        if (input.button == Button1) return {kWmLButtonDown, 0, 0};
        if (input.button == Button2) return {kWmMButtonDown, 0, 0};
        if (input.button == Button3) return {kWmRButtonDown, 0, 0};
        return {};
    case MotionNotify: {
        // Windows reports client coordinates as unsigned 16-bit words.
        const uint32_t x = uint32_t(input.x) & 0xFFFFu;
        const uint32_t y = uint32_t(input.y) & 0xFFFFu;
        return {kWmMouseMove, 0, makePointParam(x, y)};
    }
    case FocusOut:
        if ((input.focusMode == NotifyNormal || input.focusMode == NotifyWhileGrabbed) &&
            input.focusDetail != NotifyInferior && input.focusDetail != NotifyPointer)
            return {kWmActivateApp, 0, 0};
        return {};
    default: return {};
    }
}

} // namespace vantolux
