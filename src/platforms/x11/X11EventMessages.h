#pragma once
#include <cstdint>

namespace vantolux {

// The fields of an X input event that decide the message it becomes.
struct X11Input {
    int type = 0;          // KeyPress, ButtonPress, MotionNotify, FocusOut, ...
    unsigned button = 0;   // ButtonPress: 1 left, 2 middle, 3 right, 4 to 7 wheel
    int x = 0;             // MotionNotify: position in the window
    int y = 0;
    int focusMode = 0;     // FocusOut: NotifyNormal, NotifyGrab, ...
    int focusDetail = 0;   // FocusOut: NotifyAncestor, NotifyInferior, ...
    unsigned long keysym = 0;  // KeyPress: the key's unshifted symbol
    unsigned state = 0;        // buttons and modifiers held (Button1Mask, ...)
};

struct TranslatedMessage {
    uint32_t message = 0;  // WM_NULL when the event means nothing to the saver
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Keys, buttons, pointer motion and losing the focus become the messages a
// Windows screen saver gets for them. Wheel turns are not button presses,
// and focus that moves because of a grab or into a child is not lost.
// A key's wParam is its Windows virtual-key code (0 for keys without one), a
// press's lParam is where it happened, and motion with the left button held
// has MK_LBUTTON in its wParam.
TranslatedMessage translateX11Input(const X11Input& input);

// What an interactive window (the live view) hears besides: the left button's
// release and the wheel, as WM_MOUSEWHEEL with the turn in wParam's high word.
TranslatedMessage translateX11PointerInput(const X11Input& input);

} // namespace vantolux
