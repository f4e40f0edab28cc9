#pragma once
#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace vantolux {

// The seat's keyboard as the user's layout has it: the compositor sends the
// keymap and the modifiers, keys arrive as evdev codes and leave as the
// Windows virtual-key codes the X11 platform gives the same symbols.
class WaylandKeyboard {
public:
    WaylandKeyboard();
    ~WaylandKeyboard();
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    // Takes the keymap in `fd` (`size` bytes of XKB text, `format` as
    // wl_keyboard says), and closes `fd`; false when it is not one this
    // reads, and the keys then have no codes until a good one comes.
    bool loadKeymap(uint32_t format, int fd, uint32_t size);
    void setModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    // The virtual-key code of an evdev key code; 0 for keys without one.
    uint32_t virtualKey(uint32_t evdevKey) const;

private:
    void dropKeymap();

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

} // namespace vantolux
