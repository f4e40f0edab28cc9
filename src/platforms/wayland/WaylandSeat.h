#pragma once
#include <cstdint>

#include "platforms/wayland/WaylandKeyboard.h"

struct wl_keyboard;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct wl_touch;

namespace vantolux {

class WaylandEvents;

// One seat of the compositor and the input devices it has now: its pointer,
// keyboard (with the seat's own keymap) and touch screen. Every seat is
// bound, since input on any of them is the user's; devices follow the
// seat's capabilities, and all of it is released when the seat goes.
class WaylandSeat {
public:
    // Binds the seat global `name` (at most version 5).
    WaylandSeat(wl_registry* registry, uint32_t name, uint32_t version, WaylandEvents* const& events);
    ~WaylandSeat();
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    uint32_t globalName() const { return globalName_; }
    wl_pointer* pointer() const { return pointer_; }
    wl_keyboard* keyboard() const { return keyboard_; }
    wl_touch* touch() const { return touch_; }
    WaylandKeyboard& keymap() { return keymap_; }
    WaylandEvents* events() const { return events_; }

    // Listener entry points (C callbacks forward here).
    void capabilities(uint32_t capabilities);
    void wheelNotches(int32_t notches);
    void verticalScroll(double amount);

private:
    uint32_t globalName_;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_touch* touch_ = nullptr;
    WaylandKeyboard keymap_;
    WaylandEvents* const& events_;  // the connection's, which may change
    double scrolled_ = 0.0;  // scrolling not yet a whole notch
    int32_t notches_ = 0;     // a wheel's notches for the scrolling to come
    bool notchesGiven_ = false;
};

} // namespace vantolux
