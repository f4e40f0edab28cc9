#pragma once
#include <cstdint>

struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

namespace vantolux {

struct WaylandOutput;

// What the compositor says of an output's surface, whatever its role.
class SurfaceRoleEvents {
public:
    // The surface got its size (surface units), already acknowledged.
    virtual void configured(WaylandOutput& output, uint32_t width, uint32_t height) = 0;
    // The compositor took the surface away (or asked a window to close).
    virtual void surfaceClosed(WaylandOutput& output) = 0;
    // The fractional scale the compositor prefers for the surface changed.
    virtual void scaleChanged(WaylandOutput& output) = 0;

protected:
    ~SurfaceRoleEvents() = default;
};

// A layer surface over (or, for the wallpaper, under) everything on the
// output, anchored to every edge. `output.surface` must exist.
void giveLayerRole(zwlr_layer_shell_v1* shell, WaylandOutput& output, bool wallpaper, SurfaceRoleEvents& events);
// An ordinary window; `output.output` may be none: the window then keeps its
// size (`output.width` × `output.height`) until the compositor gives another.
void giveWindowRole(xdg_wm_base* shell, WaylandOutput& output, const char* title, const char* appId,
                    SurfaceRoleEvents& events);
// For compositors without the layer shell: a window full screen on the output.
void giveFullScreenRole(xdg_wm_base* shell, WaylandOutput& output, SurfaceRoleEvents& events);
void setWindowTitle(WaylandOutput& output, const char* title);
// Full screen on the output the compositor picks, or back to a window.
void setWindowFullScreen(WaylandOutput& output, bool fullScreen);
// Asks for the fractional scale of the surface, which then draws through a
// viewport; does nothing unless the compositor offers both.
void followFractionalScale(wp_fractional_scale_manager_v1* manager, wp_viewporter* viewporter,
                           WaylandOutput& output, SurfaceRoleEvents& events);
// Tells the surface how its next buffer maps onto it (before the commit).
void applyBufferScale(WaylandOutput& output);
// Destroys the role objects (not the surface itself).
void dropRole(WaylandOutput& output);

} // namespace vantolux
