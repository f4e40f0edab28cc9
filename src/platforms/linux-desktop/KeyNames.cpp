#include "platforms/linux-desktop/KeyNames.h"

#include <X11/keysym.h>

namespace vantolux {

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

} // namespace vantolux
