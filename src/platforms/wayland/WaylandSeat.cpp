// A seat's pointer, keyboard and touch screen, turned into the connection's
// events.
#include "platforms/wayland/WaylandSeat.h"

#include <wayland-client.h>

#include <algorithm>

#include "platforms/wayland/WaylandConnection.h"

namespace vantolux {

namespace {

WaylandSeat& seatOf(void* data) { return *static_cast<WaylandSeat*>(data); }

// Version 3 brings the release requests of the devices, 5 the seat's own and
// a wheel's notches told apart from a touchpad's scrolling.
constexpr uint32_t kReleaseVersion = 3;
// Also the highest version ever bound, so it decides which events the listeners below can receive.
constexpr uint32_t kSeatReleaseVersion = 5;

void onCapabilities(void* data, wl_seat*, uint32_t capabilities) { seatOf(data).capabilities(capabilities); }
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{onCapabilities, onSeatName};

void onEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    // The events pointer is read afresh for each event and may be null; input that arrives then is
    // dropped. Coordinates come as 24.8 fixed point, so 384 becomes 1.5.
    if (WaylandEvents* events = seatOf(data).events())
        events->pointerEntered(pointer, surface, serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void onLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void onMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (WaylandEvents* events = seatOf(data).events())
        events->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void onButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    WaylandEvents* events = seatOf(data).events();
    if (!events) return;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) events->buttonPressed(button);
    else events->buttonReleased(button);
}
void onAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) seatOf(data).verticalScroll(wl_fixed_to_double(value));
}
// Empty handlers still have to fill their slots: libwayland aborts when an event arrives for a
// null one.
void onPointerFrame(void*, wl_pointer*) {}
void onAxisSource(void*, wl_pointer*, uint32_t) {}
void onAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
// A wheel's notches come before the scrolling they make, in the same frame.
void onAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t notches) {
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) seatOf(data).wheelNotches(notches);
}
// The last slot can stay null because its event needs a later pointer version than 5, and a
// pointer inherits the version its seat was bound with.
const wl_pointer_listener kPointerListener{onEnter,        onLeave,      onMotion,   onButton,       onAxis,
                                           onPointerFrame, onAxisSource, onAxisStop, onAxisDiscrete, nullptr};

void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    // Ownership of `fd` passes on here: loadKeymap closes it on success and on failure alike, so
    // it must not be closed again.
    seatOf(data).keymap().loadKeymap(format, fd, size);
}
void onKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void onKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    WaylandSeat& seat = seatOf(data);
    // Without a loaded keymap the code is 0, and the press is still reported with it.
    if (WaylandEvents* events = seat.events()) events->keyPressed(seat.keymap().virtualKey(key));
}
void onModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                 uint32_t group) {
    // virtualKey looks symbols up in the state this updates, so a missed change of Shift or layout
    // would give later keys the wrong symbol.
    seatOf(data).keymap().setModifiers(depressed, latched, locked, group);
}
// Keys held are not repeated: the tools step once per press.
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{onKeymap, onKeyboardEnter, onKeyboardLeave, onKey, onModifiers,
                                             onRepeatInfo};

// A finger put down is a press, as a button is; lifting it a release.
void onTouchDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface* surface, int32_t, wl_fixed_t x,
                 wl_fixed_t y) {
    if (WaylandEvents* events = seatOf(data).events())
        events->touchDown(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void onTouchUp(void* data, wl_touch*, uint32_t, uint32_t, int32_t) {
    if (WaylandEvents* events = seatOf(data).events()) events->touchUp();
}
void onTouchMotion(void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {}
void onTouchFrame(void*, wl_touch*) {}
void onTouchCancel(void*, wl_touch*) {}
void onTouchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void onTouchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}
const wl_touch_listener kTouchListener{onTouchDown,  onTouchUp,    onTouchMotion,     onTouchFrame,
                                       onTouchCancel, onTouchShape, onTouchOrientation};

// Releases a device where the seat's version has the request; older seats
// only let the proxy go.
template <typename Device> void letGo(Device*& device, void (*release)(Device*), void (*destroy)(Device*)) {
    // The release requests tell the compositor that the device is finished with, while destroy
    // only frees the client's proxy. Sending a release to a device older than version 3 would be a
    // protocol error. The pointer is passed by reference and nulled, so capabilities() can create
    // the device again later.
    if (!device) return;
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(device)) >= kReleaseVersion) release(device);
    else destroy(device);
    device = nullptr;
}

} // namespace

// `events` is a reference to the connection's own pointer, so a later change there reaches this
// seat without a call. That pointer variable must outlive the seat, whose destructor reads it too.
WaylandSeat::WaylandSeat(wl_registry* registry, uint32_t name, uint32_t version, WaylandEvents* const& events)
    : globalName_(name), events_(events) {
    seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatReleaseVersion)));
    // The listener keeps `this`, so the seat must stay at one address as long as its proxies live.
    wl_seat_add_listener(seat_, &kSeatListener, this);
}

WaylandSeat::~WaylandSeat() {
    // An empty mask drops the devices by the same path as an unplugging, pointerGone included. It
    // has to run while the seat and `events_` are still valid.
    capabilities(0);
    if (wl_seat_get_version(seat_) >= kSeatReleaseVersion) wl_seat_release(seat_);
    else wl_seat_destroy(seat_);
}

// The mask is the full current set, not a change, so each bit is compared with the proxy held. A
// repeated mask does nothing; going from pointer and keyboard to keyboard alone drops just the
// pointer.
void WaylandSeat::capabilities(uint32_t capabilities) {
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && pointer_) {
        // Reported before the proxy is let go, so the receiver can still match the pointer against
        // the one it was given on entering.
        if (WaylandEvents* events = events_) events->pointerGone(pointer_);
        letGo(pointer_, wl_pointer_release, wl_pointer_destroy);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard_) {
        letGo(keyboard_, wl_keyboard_release, wl_keyboard_destroy);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_TOUCH) && !touch_) {
        touch_ = wl_seat_get_touch(seat_);
        wl_touch_add_listener(touch_, &kTouchListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_TOUCH) && touch_) {
        letGo(touch_, wl_touch_release, wl_touch_destroy);
    }
}

// Notches add up until the next vertical scroll takes them. The flag is kept apart from the sum
// because a sum of zero must still mark the scroll as a wheel's.
void WaylandSeat::wheelNotches(int32_t notches) {
    notches_ += notches;
    notchesGiven_ = true;
}

void WaylandSeat::verticalScroll(double amount) {
    // A wheel says its notches; other scrolling (a touchpad, or a compositor
    // that does not say) makes a notch of every 10 units together.
    constexpr double kNotch = 10.0;
    int steps = 0;
    if (notchesGiven_) {
        steps = notches_;
        notches_ = 0;
        notchesGiven_ = false;
        // A wheel's notches replace `amount` entirely, and the leftover of earlier smooth
        // scrolling is dropped so that it cannot add to a later gesture.
        scrolled_ = 0.0;
    } else {
        scrolled_ += amount;
        // The cast rounds toward zero and the rest is carried on, in either direction. Three
        // scrolls of 4 reach 12, which gives one step and leaves 2; a single scroll of -25 gives
        // -2 steps and leaves -5.
        steps = int(scrolled_ / kNotch);
        scrolled_ -= steps * kNotch;
    }
    if (steps == 0) return;
    // Scrolling down (positive) is the wheel turned toward the user.
    if (WaylandEvents* events = events_) events->wheelTurned(-steps);
}

} // namespace vantolux
