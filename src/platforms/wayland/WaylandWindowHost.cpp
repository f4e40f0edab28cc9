#include "platforms/wayland/WaylandWindowHost.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "base/WindowsMessages.h"
#include "platforms/wayland/EglContext.h"
#include "platforms/wayland/WaylandFrameLayout.h"
#include "render/OpenGL.h"
#include "render/Views.h"

namespace vantolux {

namespace {

volatile std::sig_atomic_t closeRequested = 0;

// The longest wait for the compositor while every output awaits its frame
// callback; the loop still checks now and then whether the saver goes on.
constexpr std::chrono::milliseconds kAwaitingFrameWait{250};

// How many round trips the surfaces get to learn their sizes at the start.
constexpr int kConfigureRoundTrips = 10;

// How long a layer surface the compositor closed stays away while its output
// stays: long enough that a compositor closing it again and again costs
// nothing, short enough that the saver is soon whole again.
constexpr std::chrono::seconds kReopenClosedAfter{1};

void onFrameDone(void* data, wl_callback* callback, uint32_t) {
    auto* output = static_cast<WaylandOutput*>(data);
    wl_callback_destroy(callback);
    output->frame = nullptr;
}
const wl_callback_listener kFrameListener{onFrameDone};

} // namespace

void WaylandWindowHost::requestCloseFromSignal() { closeRequested = 1; }

WaylandWindowHost::WaylandWindowHost(WaylandConnection& connection, EglContext& egl, Role role)
    : connection_(connection), egl_(egl), wallpaper_(role == Role::kWallpaper), windowed_(role == Role::kWindow),
      framePeriod_(std::chrono::microseconds(1000000 / 60)), nextFrame_(Clock::now()) {
    connection_.setEvents(this);
}

WaylandWindowHost::~WaylandWindowHost() {
    setWantedParts({});
    forEachSurface([this](WaylandOutput& surface) { destroySurface(surface); });
    connection_.setEvents(nullptr);
    wl_display_flush(connection_.display());
}

bool WaylandWindowHost::prepareSurfaces(std::string& why) {
    if (!connection_.layerShell()) {
        // A window in front of the others is no wallpaper.
        if (wallpaper_) {
            why = "the compositor offers no layer shell (zwlr_layer_shell_v1), which the wallpaper needs";
            return false;
        }
        if (!connection_.windowShell()) {
            why = "the compositor offers neither the layer shell (zwlr_layer_shell_v1) nor xdg_wm_base";
            return false;
        }
        usesWindows_ = true;
    }
    for (auto& output : connection_.outputs()) createSurface(*output);
    for (int i = 0; i < kConfigureRoundTrips; ++i) {
        const auto& outputs = connection_.outputs();
        if (std::all_of(outputs.begin(), outputs.end(),
                        [](const auto& o) { return o->configured || o->closed || !o->surface; }))
            break;
        if (!connection_.roundtrip()) break;
    }
    if (monitors().empty() && !std::any_of(connection_.outputs().begin(), connection_.outputs().end(),
                                           [](const auto& o) { return o->configured; })) {
        why = "the compositor has no output to draw on";
        return false;
    }
    const DisplayModeSettings mode = primaryMode();
    const uint32_t rate = mode.refreshRate >= 10 && mode.refreshRate <= 500 ? mode.refreshRate : 60;
    framePeriod_ = std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(1000000 / rate));
    displayOff_ = !anyShowing();
    return true;
}

void WaylandWindowHost::createSurface(WaylandOutput& output) {
    if (windowed_ || output.surface || output.closed || !output.described) return;
    if (!connection_.layerShell() && !(usesWindows_ && connection_.windowShell())) return;
    output.surface = wl_compositor_create_surface(connection_.compositor());
    if (wallpaper_) {
        // Input goes through to whatever is under: the wallpaper takes none.
        wl_region* none = wl_compositor_create_region(connection_.compositor());
        wl_surface_set_input_region(output.surface, none);
        wl_region_destroy(none);
    }
    if (usesWindows_)
        giveFullScreenRole(connection_.windowShell(), output, *this);
    else
        giveLayerRole(connection_.layerShell(), output, wallpaper_, *this);
    followFractionalScale(connection_.fractionalScaleManager(), connection_.viewporter(), output, *this);
    // The first commit carries no buffer; the compositor answers with the size.
    wl_surface_commit(output.surface);
}

void WaylandWindowHost::createEglSurface(WaylandOutput& output) {
    output.eglWindow = wl_egl_window_create(output.surface, int(output.bufferWidth()), int(output.bufferHeight()));
    if (!output.eglWindow) {
        fail("cannot make a drawing surface for an output");
        return;
    }
    output.eglSurface = eglCreateWindowSurface(egl_.display(), egl_.windowConfig(),
                                               reinterpret_cast<EGLNativeWindowType>(output.eglWindow), nullptr);
    if (output.eglSurface == EGL_NO_SURFACE) fail("cannot make an EGL surface for an output");
}

void WaylandWindowHost::destroySurface(WaylandOutput& output) {
    if (pointerOutput_ == &output) pointerOutput_ = nullptr;
    if (output.frame) wl_callback_destroy(output.frame);
    output.frame = nullptr;
    if (output.eglSurface != EGL_NO_SURFACE) eglDestroySurface(egl_.display(), output.eglSurface);
    output.eglSurface = EGL_NO_SURFACE;
    if (output.eglWindow) wl_egl_window_destroy(output.eglWindow);
    output.eglWindow = nullptr;
    dropRole(output);
    if (output.surface) wl_surface_destroy(output.surface);
    output.surface = nullptr;
    output.configured = false;
    output.bufferScale = 1;
    output.part = {};
}

void WaylandWindowHost::configured(WaylandOutput& output, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;
    output.width = width;
    output.height = height;
    output.configured = true;
    // The frame is drawn opaque, but its EGL config may have alpha: without an
    // opaque region a compositor would blend the desktop through.
    wl_region* opaque = wl_compositor_create_region(connection_.compositor());
    wl_region_add(opaque, 0, 0, int32_t(width), int32_t(height));
    wl_surface_set_opaque_region(output.surface, opaque);
    wl_region_destroy(opaque);
    if (output.eglWindow)
        wl_egl_window_resize(output.eglWindow, int(output.bufferWidth()), int(output.bufferHeight()), 0, 0);
    else
        createEglSurface(output);
    outputsChanged_ = true;
}

void WaylandWindowHost::surfaceClosed(WaylandOutput& output) {
    // A window is asked to close by the user (or the desktop): that ends the
    // saver, as closing its X window would. A layer surface goes, and is made
    // again a moment later if its output is still there.
    if (output.toplevel) {
        windowCloseAsked_ = true;
        return;
    }
    destroySurface(output);
    output.closed = true;
    outputsChanged_ = true;
    reopenAt_ = Clock::now() + kReopenClosedAfter;
}

void WaylandWindowHost::scaleChanged(WaylandOutput& output) {
    if (output.eglWindow)
        wl_egl_window_resize(output.eglWindow, int(output.bufferWidth()), int(output.bufferHeight()), 0, 0);
    outputsChanged_ = true;
}

const wl_surface_listener WaylandWindowHost::kWindowSurfaceListener{
    [](void* host, wl_surface*, wl_output* output) {
        static_cast<WaylandWindowHost*>(host)->windowEnteredOutput(output, true);
    },
    [](void* host, wl_surface*, wl_output* output) {
        static_cast<WaylandWindowHost*>(host)->windowEnteredOutput(output, false);
    },
};

void WaylandWindowHost::windowEnteredOutput(wl_output* output, bool entered) {
    std::erase(windowOutputs_, output);
    if (entered) windowOutputs_.push_back(output);
    followWindowScale();
}

void WaylandWindowHost::followWindowScale() {
    if (!ownWindow_) return;
    int32_t scale = 1;
    for (const auto& output : connection_.outputs())
        if (std::find(windowOutputs_.begin(), windowOutputs_.end(), output->output) != windowOutputs_.end())
            scale = std::max(scale, output->scale);
    if (scale == ownWindow_->scale) return;
    ownWindow_->scale = scale;
    scaleChanged(*ownWindow_);
}

void WaylandWindowHost::outputsChanged() {
    // An output's scale may have changed under the ordinary window.
    followWindowScale();
    for (auto& output : connection_.outputs()) {
        createSurface(*output);
        // A new scale is a new buffer size.
        if (output->eglWindow)
            wl_egl_window_resize(output->eglWindow, int(output->bufferWidth()), int(output->bufferHeight()), 0, 0);
    }
    outputsChanged_ = true;
}

void WaylandWindowHost::outputRemoving(WaylandOutput& output) {
    destroySurface(output);
    std::erase(windowOutputs_, output.output);
    followWindowScale();
}

std::vector<MonitorRect> WaylandWindowHost::plannedLayout() const {
    std::vector<PartSize> sizes;
    forEachSurface([&](const WaylandOutput& surface) {
        if (surface.showing()) sizes.push_back({surface.bufferWidth(), surface.bufferHeight()});
    });
    return layOutFrame(sizes, egl_.largestFrameSide());
}

std::vector<MonitorRect> WaylandWindowHost::monitors() {
    // The parts are laid out here, so the frame's layout and what is copied
    // from it change together: when the shell reads the monitors again.
    reported_ = plannedLayout();
    size_t next = 0;
    forEachSurface(
        [&](WaylandOutput& surface) { surface.part = surface.showing() ? reported_[next++] : MonitorRect{}; });
    return reported_;
}

DisplayModeSettings WaylandWindowHost::primaryMode() const {
    for (const auto& output : connection_.outputs()) {
        if (!output->configured) continue;
        return {output->bufferWidth(), output->bufferHeight(), 32, (output->refreshMilliHz + 500) / 1000};
    }
    return {};
}

bool WaylandWindowHost::anyShowing() const {
    bool any = false;
    forEachSurface([&](const WaylandOutput& surface) { any = any || surface.showing(); });
    return any;
}

bool WaylandWindowHost::frameWanted() const {
    bool wanted = false;
    forEachSurface([&](const WaylandOutput& surface) {
        wanted = wanted || (surface.showing() && surface.part.width > 0 && surface.frame == nullptr);
    });
    return wanted;
}

void WaylandWindowHost::wantDueParts() {
    // Outputs still showing their last picture (covered by a full-screen
    // window, or just slow) get nothing drawn for them this frame.
    wanted_.clear();
    forEachSurface([this](WaylandOutput& surface) {
        const MonitorRect& part = surface.part;
        surface.wanted = surface.showing() && !surface.frame && part.width > 0;
        if (!surface.wanted) return;
        // The views are in OpenGL's window coordinates, y up.
        wanted_.push_back({part.x, int32_t(int64_t(size_.height) - part.y - int64_t(part.height)), part.width,
                           part.height});
    });
    setWantedParts(wanted_);
    onlyWanted_ = true;
}

void WaylandWindowHost::fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
}

uintptr_t WaylandWindowHost::createChildWindow(uintptr_t parent, int32_t, int32_t, uint32_t width, uint32_t height,
                                               WindowProcedure& procedure) {
    // Windows inside other windows are an X11 matter.
    if (!windowed_ || parent != 0) {
        fail("a preview inside a window needs an X display");
        return 0;
    }
    if (window_ != 0 || !connection_.windowShell()) {
        fail("the compositor offers no xdg_wm_base for a window");
        return 0;
    }
    ownWindow_ = std::make_unique<WaylandOutput>();
    WaylandOutput& surface = *ownWindow_;
    // Its size until the compositor asks for another.
    surface.width = std::max(width, 1u);
    surface.height = std::max(height, 1u);
    surface.surface = wl_compositor_create_surface(connection_.compositor());
    giveWindowRole(connection_.windowShell(), surface, "vantolux-view", "vantolux-view", *this);
    wl_surface_add_listener(surface.surface, &kWindowSurfaceListener, this);
    followFractionalScale(connection_.fractionalScaleManager(), connection_.viewporter(), surface, *this);
    wl_surface_commit(surface.surface);
    for (int i = 0; i < kConfigureRoundTrips && !surface.configured; ++i)
        if (!connection_.roundtrip()) break;
    if (!surface.showing()) {
        fail("the compositor did not show the window");
        return 0;
    }
    monitors();
    outputsChanged_ = false;
    return createFullScreenWindow(0, surface.bufferWidth(), surface.bufferHeight(), procedure);
}

void WaylandWindowHost::setTitle(uintptr_t window, const std::string& title) {
    if (window == window_ && window_ != 0 && ownWindow_) setWindowTitle(*ownWindow_, title.c_str());
}

void WaylandWindowHost::toggleFullScreen(uintptr_t window) {
    if (window != window_ || window_ == 0 || !ownWindow_) return;
    fullScreen_ = !fullScreen_;
    setWindowFullScreen(*ownWindow_, fullScreen_);
    wl_display_flush(connection_.display());
}

uintptr_t WaylandWindowHost::createFullScreenWindow(uintptr_t, uint32_t width, uint32_t height,
                                                    WindowProcedure& procedure) {
    if (window_ != 0) return 0;
    procedure_ = &procedure;
    window_ = kWindow;
    size_ = {width, height};
    egl_.resizeFrame(width, height);
    procedure.windowHandler(kWindow, kWmCreate, 0, 0);
    // Without a context the saver would draw into nothing for ever.
    if (!OpenGL::hasContext() || !egl_.hasContext()) {
        fail("cannot set up OpenGL for a frame of " + std::to_string(width) + "x" + std::to_string(height));
        return kWindow;
    }
    procedure.windowHandler(kWindow, kWmSize, 0, makePointParam(width, height));
    // The context tells the largest frame only once it exists: a layout made
    // for a larger one is made again.
    if (!windowed_ && plannedLayout() != reported_) outputsChanged_ = true;
    return kWindow;
}

void WaylandWindowHost::resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) {
    if (window != window_ || window_ == 0) return;
    size_ = {width, height};
    if (!egl_.resizeFrame(width, height))
        fail("cannot draw a frame of " + std::to_string(width) + "x" + std::to_string(height));
    procedure_->windowHandler(window_, kWmSize, 0, makePointParam(width, height));
}

void WaylandWindowHost::destroyWindow(uintptr_t window) {
    if (window != window_ || window_ == 0) return;
    procedure_->windowHandler(window_, kWmDestroy, 0, 0);
    window_ = 0;
    procedure_ = nullptr;
    timer_ = false;
    invalid_ = false;
    forEachSurface([this](WaylandOutput& surface) { destroySurface(surface); });
    ownWindow_.reset();
    wl_display_flush(connection_.display());
}

intptr_t WaylandWindowHost::sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (window == 0 || window != window_ || !procedure_) return 0;
    return procedure_->windowHandler(window, message, wParam, lParam);
}

void WaylandWindowHost::startTimer(uintptr_t window, uint32_t, uint32_t) {
    if (window != window_) return;
    timer_ = true;
    nextFrame_ = Clock::now();
}

void WaylandWindowHost::stopTimer(uintptr_t window, uint32_t) {
    if (window == window_) timer_ = false;
}

void WaylandWindowHost::invalidate(uintptr_t window) {
    if (window == window_ && window_ != 0) invalid_ = true;
}

void WaylandWindowHost::swapBuffers(uintptr_t window) {
    if (window != window_ || window_ == 0) return;
    forEachSurface([this](WaylandOutput& output) {
        const MonitorRect& part = output.part;
        // An output still showing the last picture, or not laid out yet, or
        // not drawn in this frame, waits.
        if (!output.showing() || output.frame || part.width == 0 || (onlyWanted_ && !output.wanted) ||
            int64_t(part.x) + part.width > size_.width || int64_t(part.y) + part.height > size_.height)
            return;
        applyBufferScale(output);
        output.frame = wl_surface_frame(output.surface);
        wl_callback_add_listener(output.frame, &kFrameListener, &output);
        if (!egl_.present(output.eglSurface, part, output.bufferWidth(), output.bufferHeight()))
            fail("cannot show a frame on an output");
    });
    // A paint the loop did not start (a resize, a display change) draws every view.
    onlyWanted_ = false;
    wanted_.clear();
    setWantedParts(wanted_);
}

ClientSize WaylandWindowHost::clientSize(uintptr_t window) { return window == window_ ? size_ : ClientSize{}; }

bool WaylandWindowHost::closeAll(uint32_t& message) {
    message = kWmClose;
    sendMessage(window_, kWmClose, 0, 0);
    // A saver that did not destroy its window on WM_CLOSE still loses it.
    if (window_ != 0) destroyWindow(window_);
    return true;
}

bool WaylandWindowHost::dispatchNextMessage(uint32_t& message, uintptr_t& wParam) {
    message = kWmNull;
    wParam = 0;
    if (!failure_.empty()) {
        // A window that could not be set up (or lost its compositor) ends the run.
        if (window_ != 0) return closeAll(message);
        message = kWmQuit;
        return true;
    }
    if ((closeRequested || windowCloseAsked_) && !closing_ && window_ != 0) {
        closing_ = true;
        message = kWmClose;
        sendMessage(window_, kWmClose, 0, 0);
        return true;
    }
    if (!connection_.readEvents()) {
        fail("the connection to the Wayland compositor was lost");
        return true;
    }
    if (!queued_.empty()) {
        const Queued next = queued_.front();
        queued_.pop_front();
        message = next.message;
        sendMessage(window_, next.message, next.wParam, next.lParam);
        return true;
    }
    if (outputsChanged_ && window_ != 0 && windowed_) {
        // The user (or the compositor) resized the window.
        outputsChanged_ = false;
        if (plannedLayout() != reported_ && !plannedLayout().empty()) {
            monitors();
            message = kWmSize;
            resizeFullScreenWindow(window_, ownWindow_->bufferWidth(), ownWindow_->bufferHeight());
        }
        return true;
    }
    if (outputsChanged_ && window_ != 0) {
        outputsChanged_ = false;
        const bool off = !anyShowing();
        if (off != displayOff_) {
            // Told as Windows tells a window registered for the display's state.
            displayOff_ = off;
            PowerBroadcastSetting setting = displayStateSetting(off);
            message = kWmPowerBroadcast;
            sendMessage(window_, kWmPowerBroadcast, kPbtPowerSettingChange, reinterpret_cast<intptr_t>(&setting));
        }
        // With every output off the views stay as they were until one is
        // back; compositors repeat sizes and descriptions that did not change.
        if (!off && plannedLayout() != reported_) {
            message = kWmDisplayChange;
            sendMessage(window_, kWmDisplayChange, 32, makePointParam(size_.width, size_.height));
        }
        return true;
    }
    if (quitPending_) {
        quitPending_ = false;
        message = kWmQuit;
        wParam = uintptr_t(quitCode_);
        return true;
    }
    if (invalid_ && window_ != 0) {
        invalid_ = false;
        wantDueParts();
        message = kWmPaint;
        sendMessage(window_, kWmPaint, 0, 0);
        return true;
    }
    const Clock::time_point now = Clock::now();
    if (reopenAt_ != Clock::time_point{} && now >= reopenAt_ && window_ != 0) {
        reopenAt_ = {};
        for (auto& output : connection_.outputs()) {
            if (!output->closed) continue;
            output->closed = false;
            createSurface(*output);
        }
        return true;
    }
    if (timer_ && window_ != 0 && now >= nextFrame_ && frameWanted()) {
        // A late frame starts a new beat instead of bunching up to catch up.
        nextFrame_ = std::max(nextFrame_ + framePeriod_, now);
        wantDueParts();
        message = kWmTimer;
        sendMessage(window_, kWmTimer, 101, 0);
        return true;
    }
    return false;
}

void WaylandWindowHost::idle(uint32_t milliseconds) {
    auto wait = std::chrono::milliseconds(milliseconds);
    if (timer_ && window_ != 0) {
        if (frameWanted()) {
            const auto untilFrame = std::chrono::ceil<std::chrono::milliseconds>(nextFrame_ - Clock::now());
            wait = std::clamp(untilFrame, std::chrono::milliseconds(0), wait);
        } else {
            // Outputs still showing their last picture (or nobody's) wake no
            // one: a frame callback, like any event, ends the wait. A
            // compositor with its outputs off sends none for a long time.
            wait = std::max(wait, kAwaitingFrameWait);
        }
    }
    connection_.wait(int(wait.count()));
}

void WaylandWindowHost::postQuit(int exitCode) {
    quitPending_ = true;
    quitCode_ = exitCode;
}

} // namespace vantolux
