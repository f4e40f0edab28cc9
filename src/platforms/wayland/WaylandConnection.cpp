/*
 * Connects to the compositor, binds the globals it announces, and keeps the lists of outputs and
 * seats up to date as they come and go. The C listeners at the top only turn their data pointer
 * back into an object and pass the event on. They run while events are dispatched, that is inside
 * roundtrip or readEvents; wait merely sleeps until there may be something to read. Changes to
 * outputs go on to the WaylandEvents object if one is set.
 */
#include "platforms/wayland/WaylandConnection.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "fractional-scale-v1-client.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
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
    // One is made for each output bound in globalAdded and hangs on the wl_output as its user
    // data; releaseOutput deletes it.
    WaylandConnection* connection;
    WaylandOutput* output;
    int32_t scale = 1;  // the scale told, taken at the next done
};

// Events of no interest still need a handler: libwayland aborts when an event arrives for an empty
// listener slot.
void onGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh) {
    // A compositor may list other modes too; just the current one is kept. The refresh is in
    // thousandths of a hertz, so 60 Hz arrives as 60000.
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    WaylandOutput& output = *static_cast<OutputData*>(data)->output;
    output.refreshMilliHz = uint32_t(refresh);
    output.modeWidth = width > 0 ? uint32_t(width) : 0;
    output.modeHeight = height > 0 ? uint32_t(height) : 0;
}
// An output's description is atomic: what it tells counts from its done.
void onDone(void* data, wl_output*) {
    auto* d = static_cast<OutputData*>(data);
    d->output->scale = d->scale;
    d->connection->outputDone(*d->output);
}
void onScale(void* data, wl_output*, int32_t factor) {
    // Held back until onDone, so the output never shows a new scale before its description is
    // complete. The range is 1 to 8: a factor of 0 becomes 1, and 12 becomes 8.
    static_cast<OutputData*>(data)->scale = std::clamp(factor, 1, kLargestScale);
}
void onName(void*, wl_output*, const char*) {}
void onDescription(void*, wl_output*, const char*) {}
void releaseOutput(wl_output* output) {
    delete static_cast<OutputData*>(wl_output_get_user_data(output));
    // The release request exists from version 3 on; sending it to an older object would be a
    // protocol error, so there only the client's side is destroyed.
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(output);
    else wl_output_destroy(output);
}

const wl_output_listener kOutputListener{onGeometry, onMode, onDone, onScale, onName, onDescription};

// A window shell's client answers its pings, or counts as hung.
void onPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kWindowShellListener{onPing};

} // namespace

WaylandConnection::~WaylandConnection() {
    if (!display_) return;
    // No outputRemoving is sent from here, so the surfaces on the outputs must already have been
    // destroyed by their owner.
    for (auto& output : outputs_) {
        releaseOutput(output->output);
    }
    // Cleared by hand because members are destroyed after this body, when the connection the
    // seats' objects need would be gone.
    seats_.clear();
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
    // The listener keeps this object's address, so it must stay in place as long as the registry
    // lives.
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // Globals, then the outputs' descriptions.
    for (int i = 0; i < 3; ++i)
        if (!roundtrip()) break;
    // Only the compositor global is required here. The shells, the viewporter and the fractional
    // scale manager stay null when not offered, and there may be no output yet.
    if (!compositor_) {
        why = "the compositor offers no wl_compositor";
        return false;
    }
    return true;
}

void WaylandConnection::globalAdded(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        // Binding above the announced version is a protocol error, and a newer one than the
        // listeners know could bring events they have no slot for. So an offer of 6 is bound as 4,
        // and an offer of 3 as 3.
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
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        seats_.push_back(std::make_unique<WaylandSeat>(registry, name, version, events_));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<WaylandOutput>();
        output->globalName = name;
        // Version 2 brings the scale and the done event, 3 the release that
        // frees the compositor's side of an output unplugged, 4 its name.
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
        // The listener data holds a plain pointer to the output. It stays valid when outputs_
        // grows, because the vector moves its unique_ptrs and not the outputs.
        wl_output_add_listener(output->output, &kOutputListener, new OutputData{this, output.get()});
        outputs_.push_back(std::move(output));
    }
}

void WaylandConnection::globalRemoved(uint32_t name) {
    // A seat that goes takes its devices along; one that comes back is bound anew.
    if (std::erase_if(seats_, [name](const auto& seat) { return seat->globalName() == name; }) > 0) return;
    auto it = std::find_if(outputs_.begin(), outputs_.end(),
                           [name](const auto& output) { return output->globalName == name; });
    // Names of other globals, which are neither seat nor output, end here without effect.
    if (it == outputs_.end()) return;
    WaylandOutput& output = **it;
    // The order matters: the surface goes while the output is still whole, and outputsChanged
    // comes after the erase, so its receiver finds a list without this output.
    if (events_) events_->outputRemoving(output);
    releaseOutput(output.output);
    outputs_.erase(it);
    if (events_) events_->outputsChanged();
}

void WaylandConnection::outputDone(WaylandOutput& output) {
    // Runs again after each later change as well; described stays true from the first time on.
    output.described = true;
    if (events_) events_->outputsChanged();
}

WaylandConnection::OutputWait WaylandConnection::waitForOutputs(std::chrono::milliseconds limit, bool (*stop)()) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + limit;
    const auto described = [this] {
        return std::any_of(outputs_.begin(), outputs_.end(), [](const auto& output) { return output->described; });
    };
    while (!described()) {
        if (stop && stop()) return OutputWait::kStopped;
        // Rounded up so that a last fraction of a millisecond still counts as time left: 0.4 ms
        // gives a wait of 1 ms, not a timeout. With 1000 ms left the wait is 250 ms, with 100 ms
        // left it is 100. A negative limit puts the deadline in the past, which is why the test
        // below looks at the limit first.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (limit.count() >= 0 && left.count() <= 0) return OutputWait::kTimedOut;
        // Short waits, so that a signal asking to stop is seen soon.
        wait(int(limit.count() < 0 ? 250 : std::min<int64_t>(left.count(), 250)));
        // wait takes nothing off the socket; it is this call that runs onDone and so lets
        // described() become true.
        if (!readEvents()) return OutputWait::kLost;
    }
    return OutputWait::kReady;
}

bool WaylandConnection::roundtrip() { return wl_display_roundtrip(display_) >= 0; }

bool WaylandConnection::readEvents() {
    // libwayland refuses to prepare a read while events are still queued, so those are dispatched
    // first.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return false;
    wl_display_flush(display_);
    pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
    // A prepared read must be either carried out or cancelled, or other threads reading this
    // display would block. A hang-up also makes poll return above 0, so the read then fails and
    // the loss is reported.
    if (poll(&connection, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) return false;
    } else {
        wl_display_cancel_read(display_);
    }
    return wl_display_dispatch_pending(display_) >= 0;
}

void WaylandConnection::wait(int milliseconds) {
    // Requests still in the buffer go out first; otherwise this could sleep waiting for the answer
    // to something never sent.
    wl_display_flush(display_);
    pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
    poll(&connection, 1, milliseconds);
}

bool WaylandConnection::hasPointer(const wl_pointer* pointer) const {
    // Compares addresses without using the pointer, so one whose seat has gone may still be asked
    // about.
    return pointer && std::any_of(seats_.begin(), seats_.end(),
                                  [pointer](const auto& seat) { return seat->pointer() == pointer; });
}

} // namespace vantolux
