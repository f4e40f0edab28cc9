// A plain window on a Wayland compositor, filled with one colour (red): the
// Wayland checks put it over the wallpaper and look for it in screenshots.
// Runs until its window is closed or it is ended.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "xdg-shell-client.h"

namespace {

// Paints from configure events: main binds the globals into one Window, which the registry,
// surface and toplevel listeners share as their data pointer. The first commit carries no buffer
// and asks the compositor for a configure; the toplevel event then stores a size, and the surface
// event that ends the sequence acknowledges it and draws. Each draw makes a new buffer, which its
// release event destroys. The loop in main dispatches until the close event sets the flag or the
// connection fails.
struct Window {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_surface* surface = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool closed = false;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* w = static_cast<Window*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        w->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        w->shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{onGlobal, onGlobalRemove};

// The serial must go back unchanged; a compositor may treat a client that leaves pings unanswered
// as hung.
void onPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell{onPing};

// No buffer is used twice, so it can go as soon as the compositor has finished reading it.
void onRelease(void*, wl_buffer* buffer) { wl_buffer_destroy(buffer); }
const wl_buffer_listener kBuffer{onRelease};

void draw(Window& w) {
    // Zero from the compositor leaves the size to the client, as does the initial value: 0 by 0
    // becomes 640 by 480, which takes 640 * 480 * 4 = 1228800 bytes.
    const int32_t width = w.width > 0 ? w.width : 640;
    const int32_t height = w.height > 0 ? w.height : 480;
    const size_t size = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("solid-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return;
    }
    auto* words = static_cast<uint32_t*>(pixels);
    // In XRGB8888 the top byte is ignored and the next one is red, so this word is full red with
    // no green or blue.
    for (size_t i = 0; i < size / 4; ++i) words[i] = 0xFFFF0000u;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, int32_t(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer, &kBuffer, nullptr);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was made, so both handles can go before the attach.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(w.surface, buffer, 0, 0);
    wl_surface_damage(w.surface, 0, 0, width, height);
    wl_surface_commit(w.surface);
}

void onSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    // The acknowledgement has to precede the commit in draw, which then counts as the answer to
    // this configure.
    xdg_surface_ack_configure(surface, serial);
    draw(*static_cast<Window*>(data));
}
const xdg_surface_listener kSurface{onSurfaceConfigure};

void onToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* w = static_cast<Window*>(data);
    // Only stored here; drawing waits for the surface configure that follows.
    w->width = width;
    w->height = height;
}
void onClose(void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; }
// The two empty slots belong to events of later xdg-shell versions; the shell is bound at version
// 1, so they are not sent.
const xdg_toplevel_listener kToplevel{onToplevelConfigure, onClose, nullptr, nullptr};

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "solid_window: no Wayland compositor\n");
        return 1;
    }
    Window w;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &w);
    // The globals are announced during this round trip, so the check below needs it first.
    wl_display_roundtrip(display);
    if (!w.compositor || !w.shm || !w.shell) {
        std::fprintf(stderr, "solid_window: the compositor lacks wl_shm or xdg-shell\n");
        return 1;
    }
    xdg_wm_base_add_listener(w.shell, &kShell, nullptr);
    w.surface = wl_compositor_create_surface(w.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(w.shell, w.surface);
    xdg_surface_add_listener(surface, &kSurface, &w);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevel, &w);
    xdg_toplevel_set_title(toplevel, "solid window");
    // xdg-shell forbids attaching a buffer before the first configure, so this commit is empty.
    wl_surface_commit(w.surface);
    while (!w.closed && wl_display_dispatch(display) != -1) {
    }
    wl_display_disconnect(display);
    return 0;
}
