#pragma once
#include <wayland-server-core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_interface;

namespace vantolux::test {

// A compositor in a thread of the test, reached through WAYLAND_SOCKET: it
// offers the globals it is given, answers every request (making the objects
// they ask for) and records the few a test looks at. Its outputs describe a
// 1024x768 mode at scale `outputScale`; a fractional scale object tells
// `preferredScale120` at once; a window asking for full screen is configured
// at once, to `fullScreenWidth` × `fullScreenHeight`.
class FakeCompositor {
public:
    struct Offer {
        bool viewporter = true;
        bool fractionalScale = true;
        int outputs = 2;
        bool windowShell = false;
        int seats = 0;             // each with a pointer, a keyboard and a touch screen
        bool outputPower = false;  // zwlr_output_power_manager_v1, one object per output as wlroots allows
    };

    explicit FakeCompositor(const Offer& offer);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // Sets WAYLAND_SOCKET for the next client that connects (once).
    void handToNextClient();
    // Runs `action` on the compositor's thread and waits for it.
    void run(const std::function<void()>& action);
    // Adds an output, as one that is switched on or plugged in.
    void addOutput();
    // Takes an output away: its global is removed.
    void removeOutput(size_t index);
    // Takes away the global of another interface.
    void removeGlobal(const wl_interface& interface);
    // Asks every window to close.
    void closeWindows();
    // A socket for one more client of the compositor (for wl_display_connect_to_fd).
    int connectAnotherClient();
    // Adds a seat (with a pointer, a keyboard and a touch screen), or takes
    // one away.
    void addSeat();
    void removeSeat(size_t index);
    // Touches the first surface the client made, through every touch screen
    // bound, and lifts the finger again.
    void tap();
    // Tells every output a new scale, and (`done`) that its description is complete.
    void tellScale(int32_t scale, bool done);
    // Counts of what clients hold.
    int livePowerObjects();
    int liveOutputs();      // wl_output objects not yet released
    int liveDevices();       // pointers, keyboards and touch screens
    int releasedDevices();   // devices given back by a release request

    int32_t outputScale = 1;
    uint32_t preferredScale120 = 0;
    // The size a window made full screen is told (0: its own choice).
    int32_t fullScreenWidth = 0;
    int32_t fullScreenHeight = 0;
    // What the client asked last.
    std::atomic<uint32_t> fullScreenOutput{0};  // the output's object id
    std::atomic<uint32_t> ackedSerial{0};
    std::atomic<int32_t> bufferScale{1};
    std::atomic<int32_t> destinationWidth{-1};
    std::atomic<int32_t> destinationHeight{-1};

    // Entry points of the C callbacks.
    void bound(wl_client* client, const void* global, uint32_t version, uint32_t id);
    void requested(wl_resource* resource, const wl_message& message, const wl_argument* args);
    void forget(wl_resource* resource);

private:
    void serve();
    void addGlobal(const wl_interface& interface, int version);
    void removeGlobalAt(std::vector<std::pair<const wl_interface*, wl_global*>>::iterator it);

    wl_display* display_ = nullptr;
    int clientFd_ = -1;
    wl_event_source* wake_ = nullptr;  // the event loop's watch on wakeFd_
    int wakeFd_ = -1;
    std::vector<std::pair<const wl_interface*, wl_global*>> globals_;
    std::vector<std::pair<wl_resource*, wl_resource*>> windows_;  // toplevel, its xdg_surface
    std::vector<std::pair<wl_resource*, const void*>> powers_;    // a power object, its output's global
    std::vector<wl_resource*> devices_;   // pointers, keyboards and touch screens
    std::vector<wl_resource*> surfaces_;
    std::vector<std::pair<wl_resource*, const void*>> outputs_;  // an output object, its global
    int released_ = 0;
    std::mutex mutex_;
    std::vector<std::function<void()>> actions_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace vantolux::test
