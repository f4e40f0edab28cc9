#pragma once
#include <EGL/egl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platforms/wayland/WaylandBufferSize.h"
#include "platforms/wayland/WaylandSeat.h"
#include "seams/DisplayModes.h"

struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_egl_window;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

namespace vantolux {

struct SurfaceRoleData;

// One output of the compositor, and the saver's surface on it.
struct WaylandOutput {
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    int32_t scale = 1;            // wl_output.scale: buffer pixels per surface unit
    uint32_t refreshMilliHz = 0;  // of the current mode, 0 when unknown
    uint32_t modeWidth = 0;       // the current mode in pixels, 0 when unknown
    uint32_t modeHeight = 0;
    bool described = false;       // its first wl_output.done came

    // The saver's surface on this output: a layer surface, or a full-screen
    // window where the compositor has no layer shell.
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    SurfaceRoleData* roleData = nullptr;  // its listeners' data, owned
    // The fractional scale, where the compositor offers it with viewports.
    wp_fractional_scale_v1* fractionalScale = nullptr;
    wp_viewport* viewport = nullptr;
    uint32_t preferredScale120 = 0;  // 120ths, 0 until the compositor says
    uint32_t viewportWidth = 0;      // the destination the viewport was told
    uint32_t viewportHeight = 0;
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    uint32_t width = 0;   // surface size from configure, in surface units
    uint32_t height = 0;
    bool configured = false;
    bool closed = false;  // the compositor took the surface away
    wl_callback* frame = nullptr;  // frame callback still to come
    bool wanted = false;           // drawn in the frame under way
    int32_t bufferScale = 1;       // the scale its surface was last told
    MonitorRect part;     // where its picture is in the frame, buffer pixels

    uint32_t fractionalScale120() const { return viewport ? preferredScale120 : 0; }
    uint32_t bufferWidth() const { return bufferLength(width, scale, fractionalScale120()); }
    uint32_t bufferHeight() const { return bufferLength(height, scale, fractionalScale120()); }
    // Buffer pixels per surface unit, for input positions.
    double bufferPerUnit() const { return width ? double(bufferWidth()) / width : double(scale); }
    // Its surface can take a picture now.
    bool showing() const { return configured && !closed && eglSurface != EGL_NO_SURFACE; }
};

// What the connection tells the window host.
class WaylandEvents {
public:
    // An output came, went, or changed its size or scale.
    virtual void outputsChanged() = 0;
    // The output is about to go: its surface must be destroyed now.
    virtual void outputRemoving(WaylandOutput& output) = 0;
    virtual void pointerEntered(wl_pointer* pointer, wl_surface* surface, uint32_t serial, double x, double y) = 0;
    // The pointer is about to be released (its seat lost it, or went).
    virtual void pointerGone(wl_pointer* pointer) = 0;
    virtual void pointerMoved(double x, double y) = 0;
    virtual void buttonPressed(uint32_t button) = 0;
    virtual void buttonReleased(uint32_t button) = 0;
    // The wheel turned by `steps` notches (positive: away from the user).
    virtual void wheelTurned(int steps) = 0;
    // `virtualKey`: the key's Windows virtual-key code, 0 for keys without one.
    virtual void keyPressed(uint32_t virtualKey) = 0;
    // A finger touched `surface` at (x, y) in its units, or left the screen.
    virtual void touchDown(wl_surface* surface, double x, double y) = 0;
    virtual void touchUp() = 0;

protected:
    ~WaylandEvents() = default;
};

// The connection to the compositor: its globals, the outputs with their
// scale, and the seats with their pointers, keyboards and touch screens.
// It holds no output-power objects: the compositor allows one per output
// across all clients, and an idle daemon switching the screens off needs it.
// An output that is off sends no frame callbacks, which is all the saver
// needs to stop drawing there.
class WaylandConnection {
public:
    WaylandConnection() = default;
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects to WAYLAND_DISPLAY and learns the globals and outputs; false
    // with the reason in `why`.
    bool open(std::string& why);
    void setEvents(WaylandEvents* events) { events_ = events; }

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    xdg_wm_base* windowShell() const { return windowShell_; }
    wp_viewporter* viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* fractionalScaleManager() const { return fractionalScaleManager_; }
    std::vector<std::unique_ptr<WaylandOutput>>& outputs() { return outputs_; }

    // Reads what the compositor sent, without waiting; false once the
    // connection is lost.
    bool readEvents();
    // Waits up to `milliseconds` for the compositor (or a signal).
    void wait(int milliseconds);
    bool roundtrip();
    // Waits until the compositor has described an output (there may be none
    // while a lid is closed or a dock is being left), up to `limit` (negative:
    // no limit) or until `stop` says so.
    enum class OutputWait { kReady, kStopped, kTimedOut, kLost };
    OutputWait waitForOutputs(std::chrono::milliseconds limit, bool (*stop)());
    // The pointer is one of a seat's now.
    bool hasPointer(const wl_pointer* pointer) const;
    std::vector<std::unique_ptr<WaylandSeat>>& seats() { return seats_; }

    // Listener entry points (C callbacks forward here).
    void globalAdded(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void globalRemoved(uint32_t name);
    void outputDone(WaylandOutput& output);
    WaylandEvents* events() const { return events_; }

private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    xdg_wm_base* windowShell_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScaleManager_ = nullptr;
    std::vector<std::unique_ptr<WaylandSeat>> seats_;
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;
    WaylandEvents* events_ = nullptr;
};

} // namespace vantolux
