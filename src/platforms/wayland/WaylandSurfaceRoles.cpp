/*
 * Gives an output's surface its role, as a layer surface or a window, and turns what the
 * compositor says of it into SurfaceRoleEvents calls. The listeners of one output share a
 * SurfaceRoleData record, created with the first listener that needs it and freed by dropRole.
 * Configures are acknowledged before the size is passed on. Nothing here commits the surface: the
 * caller does that after giving a role, and after applyBufferScale for each buffer whose mapping
 * may have changed.
 */
#include "platforms/wayland/WaylandSurfaceRoles.h"

#include <wayland-client.h>

#include "fractional-scale-v1-client.h"
#include "platforms/wayland/WaylandConnection.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace vantolux {

// What the listeners of one output's surface need.
struct SurfaceRoleData {
    // Neither pointer is owned; both must stay valid until dropRole.
    SurfaceRoleEvents* events;
    WaylandOutput* output;
    // A window's size arrives before the configure that applies it.
    uint32_t pendingWidth = 0;
    uint32_t pendingHeight = 0;
};

namespace {

SurfaceRoleData& dataOf(void* data) { return *static_cast<SurfaceRoleData*>(data); }

// The role and the fractional scale listeners can be added in either order and still share one
// record. The first call fixes `events`; a later call with another receiver does not replace it
// until dropRole has run.
SurfaceRoleData* dataFor(WaylandOutput& output, SurfaceRoleEvents& events) {
    if (!output.roleData) output.roleData = new SurfaceRoleData{&events, &output};
    return output.roleData;
}

void onLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    // The acknowledgement must precede the commit that answers this configure, so it is sent
    // before the receiver can draw.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    SurfaceRoleData& d = dataOf(data);
    d.events->configured(*d.output, width, height);
}
void onLayerClosed(void* data, zwlr_layer_surface_v1*) {
    SurfaceRoleData& d = dataOf(data);
    d.events->surfaceClosed(*d.output);
}
const zwlr_layer_surface_v1_listener kLayerListener{onLayerConfigure, onLayerClosed};

// Only stores the size, since the xdg_surface configure that follows closes the sequence and
// carries the serial. Zero or negative sides become 0, which means that the client chooses.
void onToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    SurfaceRoleData& d = dataOf(data);
    d.pendingWidth = width > 0 ? uint32_t(width) : 0;
    d.pendingHeight = height > 0 ? uint32_t(height) : 0;
}
void onToplevelClose(void* data, xdg_toplevel*) {
    SurfaceRoleData& d = dataOf(data);
    d.events->surfaceClosed(*d.output);
}
void onToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener{onToplevelConfigure, onToplevelClose, onToplevelBounds,
                                              onToplevelCapabilities};

void onXdgSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    SurfaceRoleData& d = dataOf(data);
    WaylandOutput& output = *d.output;
    // A size of zero leaves it to the window: the whole output for a
    // full-screen one, its own size for a window on no output.
    uint32_t width = d.pendingWidth;
    uint32_t height = d.pendingHeight;
    // One zero side discards both. Mode sizes are in pixels and surface sizes in scaled units: a
    // 3840 by 2160 mode at scale 2 gives 1920 by 1080. The scale must not be zero here.
    if ((width == 0 || height == 0) && output.output) {
        width = output.modeWidth / uint32_t(output.scale);
        height = output.modeHeight / uint32_t(output.scale);
    } else if (width == 0 || height == 0) {
        width = output.width;
        height = output.height;
    }
    d.events->configured(output, width, height);
}
const xdg_surface_listener kXdgSurfaceListener{onXdgSurfaceConfigure};

// The scale comes in 120ths, so 180 means 1.5 and 120 means 1.
void onPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120) {
    SurfaceRoleData& d = dataOf(data);
    // Up to the largest integer scale an output may have; anything else (a
    // zero, or a size no buffer could have) leaves the output's integer scale.
    if (scale120 > kLargestScale120) scale120 = 0;
    // A repeated value is swallowed, so the receiver hears only of real changes.
    if (d.output->preferredScale120 == scale120) return;
    d.output->preferredScale120 = scale120;
    d.events->scaleChanged(*d.output);
}
const wp_fractional_scale_v1_listener kFractionalListener{onPreferredScale};

} // namespace

void giveLayerRole(zwlr_layer_shell_v1* shell, WaylandOutput& output, bool wallpaper, SurfaceRoleEvents& events) {
    output.layer = zwlr_layer_shell_v1_get_layer_surface(
        shell, output.surface, output.output,
        wallpaper ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vantolux");
    zwlr_layer_surface_v1_add_listener(output.layer, &kLayerListener, dataFor(output, events));
    // A size of 0 by 0 asks the compositor to choose, which the protocol allows only with opposite
    // edges anchored. All four anchors therefore have to be set before the first commit.
    zwlr_layer_surface_v1_set_size(output.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(output.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // With -1 the surface ignores the space that panels reserve and reaches the output's edges
    // instead of being moved clear of them.
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        output.layer, wallpaper ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                                : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
}

void giveWindowRole(xdg_wm_base* shell, WaylandOutput& output, const char* title, const char* appId,
                    SurfaceRoleEvents& events) {
    // Both listeners need the same record: the toplevel's configure writes the pending size that
    // the xdg_surface's configure reads.
    SurfaceRoleData* data = dataFor(output, events);
    output.xdgSurface = xdg_wm_base_get_xdg_surface(shell, output.surface);
    xdg_surface_add_listener(output.xdgSurface, &kXdgSurfaceListener, data);
    output.toplevel = xdg_surface_get_toplevel(output.xdgSurface);
    xdg_toplevel_add_listener(output.toplevel, &kToplevelListener, data);
    xdg_toplevel_set_title(output.toplevel, title);
    xdg_toplevel_set_app_id(output.toplevel, appId);
}

void giveFullScreenRole(xdg_wm_base* shell, WaylandOutput& output, SurfaceRoleEvents& events) {
    giveWindowRole(shell, output, "Vantolux", "vantolux", events);
    // Needs the toplevel that giveWindowRole has just made. Asking before the first commit lets
    // the first configure already carry the full-screen size.
    xdg_toplevel_set_fullscreen(output.toplevel, output.output);
}

void setWindowTitle(WaylandOutput& output, const char* title) {
    // A layer surface has no toplevel, and so no title to set.
    if (output.toplevel) xdg_toplevel_set_title(output.toplevel, title);
}

void setWindowFullScreen(WaylandOutput& output, bool fullScreen) {
    if (!output.toplevel) return;
    if (fullScreen) xdg_toplevel_set_fullscreen(output.toplevel, nullptr);
    else xdg_toplevel_unset_fullscreen(output.toplevel);
}

void followFractionalScale(wp_fractional_scale_manager_v1* manager, wp_viewporter* viewporter,
                           WaylandOutput& output, SurfaceRoleEvents& events) {
    if (!manager || !viewporter) return;
    output.viewport = wp_viewporter_get_viewport(viewporter, output.surface);
    output.fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(manager, output.surface);
    // The record may be made here if no role has been given yet.
    wp_fractional_scale_v1_add_listener(output.fractionalScale, &kFractionalListener, dataFor(output, events));
}

void applyBufferScale(WaylandOutput& output) {
    // A buffer scale is a whole number, so a fractional scale is shown through the viewport
    // instead, with the buffer scale held at 1. At 180 (1.5), a surface of 1280 by 720 keeps that
    // destination while its buffer may be 1920 by 1080.
    if (output.viewport && output.preferredScale120 > 0) {
        // The buffer has its own size; the viewport shows it at the surface's.
        if (output.bufferScale != 1) wl_surface_set_buffer_scale(output.surface, 1);
        output.bufferScale = 1;
        // The last destination is remembered, so an unchanged size sends no request.
        if (output.viewportWidth != output.width || output.viewportHeight != output.height)
            wp_viewport_set_destination(output.viewport, int32_t(output.width), int32_t(output.height));
        output.viewportWidth = output.width;
        output.viewportHeight = output.height;
        return;
    }
    if (output.bufferScale != output.scale) wl_surface_set_buffer_scale(output.surface, output.scale);
    output.bufferScale = output.scale;
}

// Each object is checked and nulled, so this works on a half-built role and can be called twice.
// `bufferScale` is left alone, because the surface that it describes survives.
void dropRole(WaylandOutput& output) {
    if (output.fractionalScale) wp_fractional_scale_v1_destroy(output.fractionalScale);
    output.fractionalScale = nullptr;
    output.preferredScale120 = 0;
    if (output.viewport) wp_viewport_destroy(output.viewport);
    output.viewport = nullptr;
    // Forgetting the destination makes applyBufferScale send it again to the next viewport.
    output.viewportWidth = output.viewportHeight = 0;
    if (output.layer) zwlr_layer_surface_v1_destroy(output.layer);
    output.layer = nullptr;
    // The toplevel must go before its xdg_surface; the other order is a protocol error.
    if (output.toplevel) xdg_toplevel_destroy(output.toplevel);
    output.toplevel = nullptr;
    if (output.xdgSurface) xdg_surface_destroy(output.xdgSurface);
    output.xdgSurface = nullptr;
    // Freed last, once no listener that points to it is left.
    delete output.roleData;
    output.roleData = nullptr;
}

} // namespace vantolux
