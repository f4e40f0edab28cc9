/*
 * Turns Wayland drag-and-drop events into one call with a local file's name. The C listeners pass
 * each event to the WaylandDrops given as their data. An offer is first recorded, then marked if
 * it lists text/uri-list, then accepted or refused when the drag enters; a drop reads its data
 * through a pipe, and leaving discards it. uriOffers_ holds the offers still to be destroyed, and
 * offer_ points at the one over the window, so both must be updated whenever an offer goes.
 */
#include "view/wayland/WaylandDrops.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "view/UriList.h"

namespace vantolux::view {

namespace {

constexpr const char* kUriList = "text/uri-list";
// A source that never writes does not hold the window up longer than this.
constexpr int kReadPatienceMs = 2000;

WaylandDrops& of(void* data) { return *static_cast<WaylandDrops*>(data); }

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    of(data).global(registry, name, interface, version);
}
// The empty handlers here and below fill their places in the listener tables: libwayland aborts
// when an event arrives for a null entry.
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

void onOffer(void* data, wl_data_offer* offer, const char* type) { of(data).offered(offer, type); }
void onSourceActions(void*, wl_data_offer*, uint32_t) {}
void onAction(void*, wl_data_offer*, uint32_t) {}
const wl_data_offer_listener kOfferListener{onOffer, onSourceActions, onAction};

void onDataOffer(void* data, wl_data_device*, wl_data_offer* offer) { of(data).newOffer(offer); }
void onEnter(void* data, wl_data_device*, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
    of(data).entered(serial, offer);
}
void onLeave(void* data, wl_data_device*) { of(data).left(); }
void onMotion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void onDrop(void* data, wl_data_device*) { of(data).dropped(); }
void onSelection(void* data, wl_data_device*, wl_data_offer* offer) {
    // The clipboard's offer is no drop: let it go.
    if (offer) {
        // The null type takes the offer out of uriOffers_ before it is destroyed; left in the
        // list, it would be destroyed again by the destructor.
        of(data).offered(offer, nullptr);
        wl_data_offer_destroy(offer);
    }
}
const wl_data_device_listener kDeviceListener{onDataOffer, onEnter, onLeave, onMotion, onDrop, onSelection};

} // namespace

WaylandDrops::WaylandDrops(wl_display* display, Dropped dropped) : display_(display), onDrop_(std::move(dropped)) {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The registry announces its globals during this roundtrip, so manager_ and seat_ are settled
    // when it returns. If either is missing, no device is made and no drop ever arrives.
    wl_display_roundtrip(display_);
    if (manager_ && seat_) {
        device_ = wl_data_device_manager_get_data_device(manager_, seat_);
        wl_data_device_add_listener(device_, &kDeviceListener, this);
    }
}

WaylandDrops::~WaylandDrops() {
    // This covers an offer still over the window too, as offer_ is also in the list.
    for (const auto& [offer, uris] : uriOffers_) wl_data_offer_destroy(offer);
    if (device_) {
        // The release request exists from version 2 on; before that only the client's side of the
        // device can be destroyed.
        if (managerVersion_ >= 2) wl_data_device_release(device_);
        else wl_data_device_destroy(device_);
    }
    if (manager_) wl_data_device_manager_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
}

void WaylandDrops::global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0 && !manager_) {
        // Version 3 is the newest used here: a compositor offering 4 is bound at 3, one offering 2
        // at 2. The bound version later decides which requests may be sent, since one beyond it is
        // a protocol error.
        managerVersion_ = std::min(version, 3u);
        manager_ = static_cast<wl_data_device_manager*>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, managerVersion_));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

void WaylandDrops::newOffer(wl_data_offer* offer) {
    uriOffers_.emplace_back(offer, false);
    // The offer's types follow right after its announcement, so the listener is attached at once.
    wl_data_offer_add_listener(offer, &kOfferListener, this);
}

void WaylandDrops::offered(wl_data_offer* offer, const char* type) {
    const auto it = std::find_if(uriOffers_.begin(), uriOffers_.end(), [&](const auto& o) { return o.first == offer; });
    if (it == uriOffers_.end()) return;
    if (!type) {
        uriOffers_.erase(it);
        return;
    }
    if (std::strcmp(type, kUriList) == 0) it->second = true;
}

void WaylandDrops::entered(uint32_t serial, wl_data_offer* offer) {
    offer_ = offer;
    const auto it = std::find_if(uriOffers_.begin(), uriOffers_.end(), [&](const auto& o) { return o.first == offer; });
    const bool uris = it != uriOffers_.end() && it->second;
    if (!offer) return;
    // A null type tells the source that nothing in this offer is wanted.
    wl_data_offer_accept(offer, serial, uris ? kUriList : nullptr);
    if (managerVersion_ >= 3)
        wl_data_offer_set_actions(offer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
}

void WaylandDrops::left() {
    // The offer of a drag that left is of no more use.
    if (offer_) {
        std::erase_if(uriOffers_, [&](const auto& o) { return o.first == offer_; });
        wl_data_offer_destroy(offer_);
    }
    offer_ = nullptr;
}

void WaylandDrops::dropped() {
    wl_data_offer* offer = offer_;
    // Cleared first, so that a leave event coming after the drop finds nothing to destroy a second
    // time.
    offer_ = nullptr;
    if (!offer) return;
    std::string list;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
        wl_data_offer_receive(offer, kUriList, ends[1]);
        // The request carries its own duplicate of the write end. Ours must be closed, or read
        // would never report the end of the data.
        close(ends[1]);
        // The source learns of the request only once it is sent, so it must leave before the wait
        // below.
        wl_display_flush(display_);
        char buffer[4096];
        pollfd readable{ends[0], POLLIN, 0};
        // The size is checked before each read, so the list can pass 1 MiB by less than one
        // buffer. The patience starts anew with each poll, and whatever was read before it ran out
        // is still used.
        while (list.size() < (1u << 20) && poll(&readable, 1, kReadPatienceMs) > 0) {
            const ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0) break;
            list.append(buffer, size_t(got));
        }
        close(ends[0]);
    }
    // The finish request goes through the offer, so it comes after the reading and before the
    // destroy.
    if (managerVersion_ >= 3) wl_data_offer_finish(offer);
    std::erase_if(uriOffers_, [&](const auto& o) { return o.first == offer; });
    wl_data_offer_destroy(offer);
    const std::string file = firstFileOfUriList(list);
    // Called last, when the offer is destroyed and no member refers to it any more.
    if (!file.empty() && onDrop_) onDrop_(file);
}

} // namespace vantolux::view
