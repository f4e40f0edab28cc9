#pragma once
// A file dropped onto the view's Wayland window: the seat's data device,
// bound on a registry of the view's own, takes offers of text/uri-list and
// hands the first local file on.
#include <functional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_data_device_manager;
struct wl_data_device;
struct wl_data_offer;

namespace vantolux::view {

class WaylandDrops {
public:
    using Dropped = std::function<void(const std::string& file)>;

    WaylandDrops(wl_display* display, Dropped dropped);
    ~WaylandDrops();
    WaylandDrops(const WaylandDrops&) = delete;
    WaylandDrops& operator=(const WaylandDrops&) = delete;

    // The protocol's callbacks.
    void global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void offered(wl_data_offer* offer, const char* type);
    void entered(uint32_t serial, wl_data_offer* offer);
    void left();
    void dropped();
    void newOffer(wl_data_offer* offer);

private:
    wl_display* display_;
    Dropped onDrop_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_data_device_manager* manager_ = nullptr;
    wl_data_device* device_ = nullptr;
    uint32_t managerVersion_ = 0;
    wl_data_offer* offer_ = nullptr;  // over the window now
    std::vector<std::pair<wl_data_offer*, bool>> uriOffers_;  // offers and whether they carry URIs
};

} // namespace vantolux::view
