#include "platforms/wayland/WaylandConnection.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "wlr-output-power-management-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace vantolux {

namespace {

WaylandConnection& connectionOf(void* data) { return *static_cast<WaylandConnection*>(data); }

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    connectionOf(data).globalAdded(registry, name, interface, version);
}
void onGlobalRemove(void* data, wl_registry*, uint32_t name) { connectionOf(data).globalRemoved(name); }
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

// An output's listeners get the output; its connection rides along in a pair.
struct OutputData {
    WaylandConnection* connection;
    WaylandOutput* output;
};

void onGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    WaylandOutput& output = *static_cast<OutputData*>(data)->output;
    output.refreshMilliHz = uint32_t(refresh);
    output.modeWidth = width > 0 ? uint32_t(width) : 0;
    output.modeHeight = height > 0 ? uint32_t(height) : 0;
}
void onDone(void* data, wl_output*) {
    auto* d = static_cast<OutputData*>(data);
    d->connection->outputDone(*d->output);
}
void onScale(void* data, wl_output*, int32_t factor) {
    static_cast<OutputData*>(data)->output->scale = std::clamp(factor, 1, 8);
}
void onName(void*, wl_output*, const char*) {}
void onDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{onGeometry, onMode, onDone, onScale, onName, onDescription};

void onPowerMode(void* data, zwlr_output_power_v1*, uint32_t mode) {
    auto* d = static_cast<OutputData*>(data);
    d->connection->powerMode(*d->output, mode != ZWLR_OUTPUT_POWER_V1_MODE_OFF);
}
void onPowerFailed(void* data, zwlr_output_power_v1* power) {
    // No power control for this output: it counts as on.
    auto* d = static_cast<OutputData*>(data);
    zwlr_output_power_v1_destroy(power);
    d->output->power = nullptr;
    d->connection->powerMode(*d->output, true);
}
const zwlr_output_power_v1_listener kPowerListener{onPowerMode, onPowerFailed};

// A window shell's client answers its pings, or counts as hung.
void onPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kWindowShellListener{onPing};

void onCapabilities(void* data, wl_seat*, uint32_t capabilities) { connectionOf(data).seatCapabilities(capabilities); }
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{onCapabilities, onSeatName};

void onEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    if (WaylandEvents* events = connectionOf(data).events())
        events->pointerEntered(surface, serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void onLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void onMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (WaylandEvents* events = connectionOf(data).events())
        events->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void onButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    WaylandEvents* events = connectionOf(data).events();
    if (!events) return;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) events->buttonPressed(button);
    else events->buttonReleased(button);
}
void onAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) connectionOf(data).verticalScroll(wl_fixed_to_double(value));
}
void onPointerFrame(void*, wl_pointer*) {}
void onAxisSource(void*, wl_pointer*, uint32_t) {}
void onAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
// A wheel's notches come before the scrolling they make, in the same frame.
void onAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t notches) {
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) connectionOf(data).wheelNotches(notches);
}
const wl_pointer_listener kPointerListener{onEnter,        onLeave,      onMotion,   onButton,       onAxis,
                                           onPointerFrame, onAxisSource, onAxisStop, onAxisDiscrete, nullptr};

void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    connectionOf(data).keyboard().loadKeymap(format, fd, size);
}
void onKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void onKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    WaylandConnection& connection = connectionOf(data);
    if (WaylandEvents* events = connection.events()) events->keyPressed(connection.keyboard().virtualKey(key));
}
void onModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                 uint32_t group) {
    connectionOf(data).keyboard().setModifiers(depressed, latched, locked, group);
}
// Keys held are not repeated: the tools step once per press.
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener{onKeymap, onKeyboardEnter, onKeyboardLeave, onKey, onModifiers,
                                             onRepeatInfo};

} // namespace

WaylandConnection::~WaylandConnection() {
    if (!display_) return;
    for (auto& output : outputs_) {
        if (output->power) zwlr_output_power_v1_destroy(output->power);
        delete static_cast<OutputData*>(wl_output_get_user_data(output->output));
        wl_output_destroy(output->output);
    }
    if (pointer_) wl_pointer_destroy(pointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (seat_) wl_seat_destroy(seat_);
    if (powerManager_) zwlr_output_power_manager_v1_destroy(powerManager_);
    if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
    if (windowShell_) xdg_wm_base_destroy(windowShell_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (fractionalScaleManager_) wp_fractional_scale_manager_v1_destroy(fractionalScaleManager_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

bool WaylandConnection::open(std::string& why) {
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        why = "cannot connect to the Wayland compositor (is WAYLAND_DISPLAY set?)";
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // Globals, then the outputs' descriptions and power modes.
    for (int i = 0; i < 3; ++i)
        if (!roundtrip()) break;
    if (!compositor_) {
        why = "the compositor offers no wl_compositor";
        return false;
    }
    return true;
}

void WaylandConnection::globalAdded(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        compositor_ = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface,
                                                                   std::min(version, 4u)));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        // Version 3 brings the destructor; nothing newer is needed.
        layerShell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 3u)));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        windowShell_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(windowShell_, &kWindowShellListener, this);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        viewporter_ = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        fractionalScaleManager_ = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwlr_output_power_manager_v1_interface.name) == 0) {
        powerManager_ = static_cast<zwlr_output_power_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_output_power_manager_v1_interface, 1));
        for (auto& output : outputs_)
            if (output->described) watchPower(*output);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
        // Version 5 tells a wheel's notches apart from a touchpad's scrolling.
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(seat_, &kSeatListener, this);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<WaylandOutput>();
        output->globalName = name;
        // Version 2 brings the scale and the done event.
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(output->output, &kOutputListener, new OutputData{this, output.get()});
        outputs_.push_back(std::move(output));
    }
}

void WaylandConnection::globalRemoved(uint32_t name) {
    auto it = std::find_if(outputs_.begin(), outputs_.end(),
                           [name](const auto& output) { return output->globalName == name; });
    if (it == outputs_.end()) return;
    WaylandOutput& output = **it;
    if (events_) events_->outputRemoving(output);
    if (output.power) zwlr_output_power_v1_destroy(output.power);
    delete static_cast<OutputData*>(wl_output_get_user_data(output.output));
    wl_output_destroy(output.output);
    outputs_.erase(it);
    if (events_) events_->outputsChanged();
}

void WaylandConnection::outputDone(WaylandOutput& output) {
    if (!output.described) {
        output.described = true;
        watchPower(output);
    }
    if (events_) events_->outputsChanged();
}

void WaylandConnection::watchPower(WaylandOutput& output) {
    if (!powerManager_ || output.power) return;
    output.power = zwlr_output_power_manager_v1_get_output_power(powerManager_, output.output);
    zwlr_output_power_v1_add_listener(output.power, &kPowerListener,
                                      wl_output_get_user_data(output.output));
}

void WaylandConnection::powerMode(WaylandOutput& output, bool on) {
    if (output.powerOn == on) return;
    output.powerOn = on;
    if (events_) events_->outputsChanged();
}

void WaylandConnection::seatCapabilities(uint32_t capabilities) {
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
    }
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard_) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
    }
}

bool WaylandConnection::roundtrip() { return wl_display_roundtrip(display_) >= 0; }

bool WaylandConnection::readEvents() {
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return false;
    wl_display_flush(display_);
    pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&connection, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) return false;
    } else {
        wl_display_cancel_read(display_);
    }
    return wl_display_dispatch_pending(display_) >= 0;
}

void WaylandConnection::wait(int milliseconds) {
    wl_display_flush(display_);
    pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
    poll(&connection, 1, milliseconds);
}

wl_pointer* WaylandConnection::pointer() const { return pointer_; }

void WaylandConnection::wheelNotches(int32_t notches) {
    notches_ += notches;
    notchesGiven_ = true;
}

void WaylandConnection::verticalScroll(double amount) {
    // A wheel says its notches; other scrolling (a touchpad, or a compositor
    // that does not say) makes a notch of every 10 units together.
    constexpr double kNotch = 10.0;
    int steps = 0;
    if (notchesGiven_) {
        steps = notches_;
        notches_ = 0;
        notchesGiven_ = false;
        scrolled_ = 0.0;
    } else {
        scrolled_ += amount;
        steps = int(scrolled_ / kNotch);
        scrolled_ -= steps * kNotch;
    }
    if (steps == 0) return;
    // Scrolling down (positive) is the wheel turned toward the user.
    if (events_) events_->wheelTurned(-steps);
}

} // namespace vantolux
