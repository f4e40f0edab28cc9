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
    };

    explicit FakeCompositor(const Offer& offer);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // Sets WAYLAND_SOCKET for the next client that connects (once).
    void handToNextClient();
    // Runs `action` on the compositor's thread and waits for it.
    void run(const std::function<void()>& action);
    // Takes an output away: its global is removed.
    void removeOutput(size_t index);
    // Takes away the global of another interface.
    void removeGlobal(const wl_interface& interface);
    // Asks every window to close.
    void closeWindows();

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
    void bound(wl_client* client, const wl_interface* interface, uint32_t version, uint32_t id);
    void requested(wl_resource* resource, const wl_message& message, const wl_argument* args);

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
    std::mutex mutex_;
    std::vector<std::function<void()>> actions_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace vantolux::test
