/*
 * Letters and digits are translated by their offset within a contiguous keysym range, single keys
 * by a switch; a symbol that matches neither gives 0.
 */
#include "platforms/linux-desktop/KeyNames.h"

#include <X11/keysym.h>

namespace vantolux {

uint32_t virtualKeyOf(unsigned long keysym) {
    // Both cases of a letter share one code: XK_b is XK_a + 1, so it gives 'A' + 1 = 'B', as XK_B
    // does.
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
    case XK_Home: return 0x24;
    case XK_End: return 0x23;
    case XK_F11: return 0x7A;
    // The keypad's 1, 3 and 7, with Num Lock on or off.
    case XK_KP_1:
    case XK_KP_End: return 0x61;
    case XK_KP_3:
    case XK_KP_Next: return 0x63;
    case XK_KP_7:
    case XK_KP_Home: return 0x67;
    default: return 0;
    }
}

} // namespace vantolux
