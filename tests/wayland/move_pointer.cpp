// Moves the pointer of a headless compositor: a seat without input devices
// has no pointer for clients at all, so this adds a virtual one, waits for
// clients to take it, and moves it COUNT times by DX, DY; or puts it at X, Y
// of a layout WIDTH × HEIGHT and turns the wheel NOTCHES times (positive:
// toward the user, scrolling down), clicks the left button COUNT times, or
// drags with it held DX to the right.
// Usage: wayland_move_pointer COUNT DX DY
//        wayland_move_pointer --wheel X Y WIDTH HEIGHT NOTCHES
//        wayland_move_pointer --click X Y WIDTH HEIGHT COUNT
//        wayland_move_pointer --drag X Y WIDTH HEIGHT DX
#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{onGlobal, onGlobalRemove};

} // namespace

int main(int argc, char** argv) {
    const bool wheel = argc == 7 && std::strcmp(argv[1], "--wheel") == 0;
    const bool click = argc == 7 && std::strcmp(argv[1], "--click") == 0;
    const bool drag = argc == 7 && std::strcmp(argv[1], "--drag") == 0;
    if (argc != 4 && !wheel && !click && !drag) {
        std::fprintf(stderr, "usage: wayland_move_pointer COUNT DX DY\n"
                             "       wayland_move_pointer --wheel X Y WIDTH HEIGHT NOTCHES\n"
                             "       wayland_move_pointer --click X Y WIDTH HEIGHT COUNT\n"
                             "       wayland_move_pointer --drag X Y WIDTH HEIGHT DX\n");
        return 2;
    }
    const bool placed = wheel || click || drag;
    const int count = placed ? 0 : std::atoi(argv[1]);
    const double dx = placed ? 0.0 : std::atof(argv[2]);
    const double dy = placed ? 0.0 : std::atof(argv[3]);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_move_pointer: no Wayland compositor\n");
        return 1;
    }
    Globals g;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &g);
    wl_display_roundtrip(display);
    if (!g.manager) {
        std::fprintf(stderr, "wayland_move_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
    wl_display_roundtrip(display);
    // Clients learn of the new pointer and ask for it.
    usleep(800 * 1000);
    for (int i = 0; i < count; ++i) {
        zwlr_virtual_pointer_v1_motion(pointer, uint32_t(i * 20), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        usleep(50 * 1000);
    }
    if (placed) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, 0, uint32_t(std::atoi(argv[2])), uint32_t(std::atoi(argv[3])),
                                                uint32_t(std::atoi(argv[4])), uint32_t(std::atoi(argv[5])));
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        usleep(100 * 1000);
    }
    for (int i = 0; click && i < std::atoi(argv[6]); ++i) {
        // Clicks 100 ms apart: two make a double click.
        for (uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
            zwlr_virtual_pointer_v1_button(pointer, uint32_t(200 + i * 100), BTN_LEFT, state);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            usleep(50 * 1000);
        }
    }
    if (drag) {
        // Ten steps with the button held, as a hand drags.
        const double step = std::atof(argv[6]) / 10.0;
        zwlr_virtual_pointer_v1_button(pointer, 200, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        for (int i = 0; i < 10; ++i) {
            zwlr_virtual_pointer_v1_motion(pointer, uint32_t(220 + i * 20), wl_fixed_from_double(step), 0);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            usleep(30 * 1000);
        }
        zwlr_virtual_pointer_v1_button(pointer, 500, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    if (wheel) {
        const int notches = std::atoi(argv[6]);
        for (int i = 0; i < std::abs(notches); ++i) {
            // A mouse wheel's notch: 15 units of scrolling, one discrete step.
            const int step = notches > 0 ? 1 : -1;
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, uint32_t(100 + i * 20), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(15 * step), step);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            usleep(50 * 1000);
        }
    }
    usleep(300 * 1000);
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
