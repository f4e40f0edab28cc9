/*
 * Runs a libwayland server inside the test process and plays the compositor for a client connected
 * by a socket pair. The constructor sets up the display on the test's thread; handToNextClient
 * then starts the thread that serves it, and from there on the test reaches the server's state by
 * queueing actions with run. Binds and requests arrive through C callbacks that pass them to bound
 * and requested, which create the resources and note them in lists. A destroyed resource leaves
 * the lists through forget. Requests and queued actions take turns on the one thread, so the lists
 * need no lock; the mutex guards just the queue.
 */
#include "wayland/FakeCompositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-server-protocol.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>

// The interfaces the client's generated code defines.
extern "C" {
// Client and server share one program and so these same objects. That lets the code recognise an
// interface by comparing addresses instead of names.
extern const struct wl_interface wp_viewporter_interface;
extern const struct wl_interface wp_fractional_scale_manager_v1_interface;
extern const struct wl_interface wp_fractional_scale_v1_interface;
extern const struct wl_interface xdg_wm_base_interface;
extern const struct wl_interface xdg_toplevel_interface;
extern const struct wl_interface zwlr_output_power_manager_v1_interface;
extern const struct wl_interface zwlr_output_power_v1_interface;
}

namespace vantolux::test {

namespace {

// Event numbers, in the protocols' order.
constexpr uint32_t kPreferredScaleEvent = 0;
// Numbers start again at 0 in each interface, so equal values here do not clash: the object an
// event is posted on decides its meaning.
constexpr uint32_t kToplevelConfigureEvent = 0;
constexpr uint32_t kToplevelCloseEvent = 1;
constexpr uint32_t kXdgSurfaceConfigureEvent = 0;
// Not an event number but an entry of the states array that a toplevel's configure event carries.
constexpr uint32_t kFullScreenState = 2;
// The client has to send this back in ack_configure. Being different from ackedSerial's initial 0,
// it shows that the acknowledgement arrived.
constexpr uint32_t kConfigureSerial = 7;
constexpr uint32_t kPowerModeEvent = 0;
constexpr uint32_t kPowerFailedEvent = 1;
constexpr uint32_t kPowerOn = 1;

// Made by addGlobal and freed together with its wl_global. Its address also identifies an output:
// outputs_ and powers_ store it to tell which global an object belongs to.
struct GlobalData {
    FakeCompositor* compositor;
    const wl_interface* interface;
};

// A dispatcher receives the requests of every interface in one function, with the message's
// description, so no table of handlers per interface is needed. The data is the implementation
// pointer given to wl_resource_set_dispatcher, here the compositor.
int onRequest(const void* data, void* target, uint32_t, const wl_message* message, wl_argument* args) {
    auto* compositor = static_cast<FakeCompositor*>(const_cast<void*>(data));
    compositor->requested(static_cast<wl_resource*>(target), *message, args);
    return 0;
}

void onBind(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* global = static_cast<GlobalData*>(data);
    global->compositor->bound(client, global, version, id);
}

// libwayland calls this for an explicit destroy and also when a client disconnects, so the lists
// forget(resource) cleans hold no pointers to resources a vanished client left.
void onResourceDestroyed(wl_resource* resource) {
    static_cast<FakeCompositor*>(wl_resource_get_user_data(resource))->forget(resource);
}

// Reading resets the eventfd's counter. Left unread, the descriptor would stay readable and the
// loop would never sleep again. The queued actions are run by serve once the dispatch returns.
int onWake(int fd, uint32_t, void*) {
    uint64_t count = 0;
    if (read(fd, &count, sizeof count) < 0) return 0;
    return 0;
}

} // namespace

// No thread runs yet, so addGlobal can be called directly here; later additions go through run.
FakeCompositor::FakeCompositor(const Offer& offer) {
    display_ = wl_display_create();
    addGlobal(wl_compositor_interface, 4);
    // The version caps what a client may bind. wl_output has its release request from version 3
    // and wl_seat from version 5, and requested relies on these to see objects given back.
    for (int i = 0; i < offer.outputs; ++i) addGlobal(wl_output_interface, 4);
    if (offer.viewporter) addGlobal(wp_viewporter_interface, 1);
    if (offer.fractionalScale) addGlobal(wp_fractional_scale_manager_v1_interface, 1);
    if (offer.windowShell) addGlobal(xdg_wm_base_interface, 1);
    for (int i = 0; i < offer.seats; ++i) addGlobal(wl_seat_interface, 5);
    if (offer.outputPower) addGlobal(zwlr_output_power_manager_v1_interface, 1);
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    // The server's end now belongs to the wl_client, which closes it; the other end is kept until
    // a client is given it.
    wl_client_create(display_, fds[0]);
    clientFd_ = fds[1];
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wake_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), wakeFd_, WL_EVENT_READABLE, onWake, nullptr);
}

// The thread has to end first, because libwayland's server side may be used by one thread at a
// time. After the join this thread can take the display apart.
FakeCompositor::~FakeCompositor() {
    if (thread_.joinable()) {
        stop_ = true;
        const uint64_t one = 1;
        // Ends the dispatch at once instead of after its timeout of up to 100 ms. stop_ is already
        // set, so the woken loop sees it.
        if (write(wakeFd_, &one, sizeof one) < 0) {}
        thread_.join();
    }
    for (auto& [interface, global] : globals_) {
        // The data has to be fetched while the global exists, and libwayland does not free it.
        delete static_cast<GlobalData*>(wl_global_get_user_data(global));
        wl_global_destroy(global);
    }
    // The display frees its loop but not the sources added to it.
    if (wake_) wl_event_source_remove(wake_);
    // This destroys the clients' resources and so calls forget for them, which needs the lists to
    // be still there.
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
    close(wakeFd_);
    if (clientFd_ >= 0) close(clientFd_);
}

// Once clients are connected, creating a global also announces it to them, so this must then run
// on the compositor's thread.
void FakeCompositor::addGlobal(const wl_interface& interface, int version) {
    auto* data = new GlobalData{this, &interface};
    globals_.emplace_back(&interface, wl_global_create(display_, &interface, version, data, onBind));
}

void FakeCompositor::handToNextClient() {
    // The client's library takes the descriptor over and closes it.
    setenv("WAYLAND_SOCKET", std::to_string(clientFd_).c_str(), 1);
    // Keeps the destructor from closing a number that is no longer this object's.
    clientFd_ = -1;
    thread_ = std::thread([this] { serve(); });
}

// Each turn handles client traffic, then the queued actions, then sends what both have posted. The
// 100 ms limit bounds how long stop_ can go unnoticed without a wake-up.
void FakeCompositor::serve() {
    wl_event_loop* loop = wl_display_get_event_loop(display_);
    while (!stop_) {
        wl_event_loop_dispatch(loop, 100);
        std::vector<std::function<void()>> actions;
        {
            std::lock_guard lock(mutex_);
            // Taking the whole queue in one swap lets the actions run without the lock, so another
            // thread can queue more meanwhile.
            actions.swap(actions_);
        }
        for (auto& action : actions) action();
        // Events wait in each client's buffer until this. An action reports completion before it,
        // so run may return before the client has been sent the event.
        wl_display_flush_clients(display_);
    }
}

// Needs the thread started by handToNextClient, since nothing else empties the queue and the wait
// would not end. For the same reason an action must not call run itself.
void FakeCompositor::run(const std::function<void()>& action) {
    std::promise<void> done;
    {
        std::lock_guard lock(mutex_);
        actions_.push_back([&] {
            action();
            done.set_value();
        });
    }
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) return;
    done.get_future().wait();
}

// The index counts outputs alone, in the order they were added: seen advances just on entries with
// the output interface. With the compositor global first and two outputs after it, index 1 picks
// the third entry. An index past the last output does nothing.
void FakeCompositor::removeOutput(size_t index) {
    size_t seen = 0;
    for (auto it = globals_.begin(); it != globals_.end(); ++it)
        if (it->first == &wl_output_interface && seen++ == index) return removeGlobalAt(it);
}

void FakeCompositor::removeGlobal(const wl_interface& interface) {
    for (auto it = globals_.begin(); it != globals_.end(); ++it)
        if (it->first == &interface) return removeGlobalAt(it);
}

// The entry leaves the list first, so the destructor does not free it a second time. Objects that
// clients have already bound outlive the global, so liveOutputs still counts them until they are
// released.
void FakeCompositor::removeGlobalAt(std::vector<std::pair<const wl_interface*, wl_global*>>::iterator it) {
    wl_global* global = it->second;
    globals_.erase(it);
    run([global] {
        delete static_cast<GlobalData*>(wl_global_get_user_data(global));
        wl_global_destroy(global);
    });
}

// This only asks: a window stays listed until the client destroys its toplevel.
void FakeCompositor::closeWindows() {
    run([this] {
        for (auto& [toplevel, surface] : windows_) wl_resource_post_event(toplevel, kToplevelCloseEvent);
    });
}

// The returned descriptor is the caller's to pass on or close; -1 means that no socket pair could
// be made.
int FakeCompositor::connectAnotherClient() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
    run([&] { wl_client_create(display_, fds[0]); });
    return fds[1];
}

void FakeCompositor::addSeat() {
    run([this] { addGlobal(wl_seat_interface, 5); });
}

void FakeCompositor::addOutput() {
    run([this] { addGlobal(wl_output_interface, 4); });
}

void FakeCompositor::removeSeat(size_t index) {
    size_t seen = 0;
    for (auto it = globals_.begin(); it != globals_.end(); ++it)
        if (it->first == &wl_seat_interface && seen++ == index) return removeGlobalAt(it);
}

// devices_ mixes three kinds of device, so the class name picks out the touch screens. Without a
// surface there is nothing to touch and nothing is sent. The down and the up use the same touch
// id, 0, and each is closed by a frame, the mark that a group of touch events is complete.
void FakeCompositor::tap() {
    run([this] {
        for (wl_resource* device : devices_) {
            if (std::strcmp(wl_resource_get_class(device), "wl_touch") != 0 || surfaces_.empty()) continue;
            wl_touch_send_down(device, 1, 0, surfaces_.front(), 0, wl_fixed_from_int(10), wl_fixed_from_int(20));
            wl_touch_send_frame(device);
            wl_touch_send_up(device, 2, 1, 0);
            wl_touch_send_frame(device);
        }
    });
}

// Counts granted objects: requested never lists a refused one. Like the other counts it is read
// through run, on the thread that changes the list.
int FakeCompositor::livePowerObjects() {
    int count = 0;
    run([&] { count = int(powers_.size()); });
    return count;
}

int FakeCompositor::liveOutputs() {
    int count = 0;
    run([&] { count = int(outputs_.size()); });
    return count;
}

// With done false the client has the new scale but not the event that completes a description, so
// it can be tested for waiting. outputScale stays as it was, and an output bound later is told
// that value.
void FakeCompositor::tellScale(int32_t scale, bool done) {
    run([&] {
        for (auto& [output, global] : outputs_) {
            wl_output_send_scale(output, scale);
            if (done) wl_output_send_done(output);
        }
    });
}

int FakeCompositor::liveDevices() {
    int count = 0;
    run([&] { count = int(devices_.size()); });
    return count;
}

// A running total, unlike liveDevices: it counts release requests and does not grow when a client
// just disconnects.
int FakeCompositor::releasedDevices() {
    int count = 0;
    run([&] { count = released_; });
    return count;
}

// Dropping a power object from powers_ is what frees its output for the next client that asks.
void FakeCompositor::forget(wl_resource* resource) {
    std::erase_if(powers_, [resource](const auto& power) { return power.first == resource; });
    std::erase(devices_, resource);
    std::erase(surfaces_, resource);
    std::erase_if(outputs_, [resource](const auto& output) { return output.first == resource; });
}

void FakeCompositor::bound(wl_client* client, const void* global, uint32_t version, uint32_t id) {
    const wl_interface* interface = static_cast<const GlobalData*>(global)->interface;
    wl_resource* resource = wl_resource_create(client, interface, int(version), id);
    // The compositor is passed twice: first as the implementation, which onRequest receives, then
    // as the user data, which onResourceDestroyed reads.
    wl_resource_set_dispatcher(resource, onRequest, this, this, onResourceDestroyed);
    if (interface == &wl_seat_interface)
        wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD |
                                                WL_SEAT_CAPABILITY_TOUCH);
    if (interface != &wl_output_interface) return;
    outputs_.emplace_back(resource, global);
    wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "fake",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    // The refresh rate is in millihertz, so 60000 is 60 Hz.
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, 1024, 768, 60000);
    wl_output_send_scale(resource, outputScale);
    // Comes last, because it tells the client that the description is complete.
    wl_output_send_done(resource);
}

void FakeCompositor::requested(wl_resource* resource, const wl_message& message, const wl_argument* args) {
    const std::string name = message.name;
    // Every object asked for is made; it answers requests the same way.
    int argument = 0;
    // Walks the signature and the arguments in step. Digits (the version a request appeared in)
    // and '?' (may be null) take up no argument, so they are skipped without advancing the index.
    // For "no", 'n' is argument 0 and 'o' is argument 1.
    for (const char* type = message.signature; *type; ++type) {
        if (*type == '?' || (*type >= '0' && *type <= '9')) continue;
        if (*type == 'n') {
            const wl_interface* interface = message.types[argument];
            wl_resource* made = wl_resource_create(wl_resource_get_client(resource), interface,
                                                   wl_resource_get_version(resource), args[argument].n);
            wl_resource_set_dispatcher(made, onRequest, this, this, onResourceDestroyed);
            if (interface == &wl_pointer_interface || interface == &wl_keyboard_interface ||
                interface == &wl_touch_interface)
                devices_.push_back(made);
            if (interface == &wl_surface_interface) surfaces_.push_back(made);
            if (interface == &zwlr_output_power_v1_interface) {
                // wlroots: one power object per output across all clients.
                auto* asked = reinterpret_cast<wl_resource*>(args[argument + 1].o);
                const void* output = nullptr;
                // Two clients have different wl_output objects for one output. Going from the
                // object to its global gives both the same key, so the second one is refused.
                for (const auto& [held, global] : outputs_)
                    if (held == asked) output = global;
                const bool taken = std::any_of(powers_.begin(), powers_.end(),
                                               [output](const auto& power) { return power.second == output; });
                if (taken) {
                    wl_resource_post_event(made, kPowerFailedEvent);
                } else {
                    powers_.emplace_back(made, output);
                    wl_resource_post_event(made, kPowerModeEvent, kPowerOn);
                }
            }
            // The scale is counted in 120ths: 180 means 1.5.
            if (interface == &wp_fractional_scale_v1_interface)
                wl_resource_post_event(made, kPreferredScaleEvent, preferredScale120);
            // The request came in on the xdg_surface, which is kept beside its toplevel because a
            // configure sequence needs both.
            if (interface == &xdg_toplevel_interface) windows_.emplace_back(made, resource);
        }
        ++argument;
    }
    if (name == "set_buffer_scale") bufferScale = args[0].i;
    if (name == "set_destination") {
        destinationWidth = args[0].i;
        destinationHeight = args[1].i;
    }
    if (name == "ack_configure") ackedSerial = args[0].u;
    if (name == "set_fullscreen") {
        auto* output = reinterpret_cast<wl_resource*>(args[0].o);
        // A client may leave the choice of output to the compositor by passing null, which is
        // recorded as 0.
        fullScreenOutput = output ? wl_resource_get_id(output) : 0;
        for (auto& [toplevel, surface] : windows_) {
            if (toplevel != resource) continue;
            wl_array states;
            wl_array_init(&states);
            *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) = kFullScreenState;
            // The toplevel's event carries size and state, and the xdg_surface's event after it
            // completes the sequence with the serial to acknowledge. The order must stay so.
            wl_resource_post_event(toplevel, kToplevelConfigureEvent, fullScreenWidth, fullScreenHeight, &states);
            wl_array_release(&states);
            wl_resource_post_event(surface, kXdgSurfaceConfigureEvent, kConfigureSerial);
        }
    }
    // Has to precede the destroy below, which removes the device from devices_ through forget. The
    // search keeps the releases of seats and outputs out of the count.
    if (name == "release" && std::find(devices_.begin(), devices_.end(), resource) != devices_.end()) ++released_;
    if (name == "destroy" || name == "release") {
        std::erase_if(windows_, [resource](const auto& window) { return window.first == resource; });
        // libwayland does not destroy a resource by itself when such a request arrives. Nothing
        // may use the resource after this.
        wl_resource_destroy(resource);
    }
}

} // namespace vantolux::test
