#pragma once
#include <EGL/egl.h>

#include <string>

#include "platforms/wayland/OffscreenFrame.h"
#include "seams/GLLoader.h"
#include "seams/PixelFormatDriver.h"

struct wl_display;

namespace vantolux {

// The one OpenGL context of a Wayland run: EGL on the compositor's
// connection, desktop OpenGL (the same fixed-function pipeline as GLX and
// WGL). It draws into an OffscreenFrame while no surface is current, and is
// made current on each output's surface only to copy that output's part.
class EglContext : public PixelFormatDriver {
public:
    explicit EglContext(wl_display* connection);
    ~EglContext() override;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Initialises EGL; false with the reason in `why`.
    bool open(std::string& why);
    EGLDisplay display() const { return display_; }
    EGLConfig windowConfig() const { return config_; }

    // The size of the frame the window's context draws into; applied now
    // when a context is current, else when one becomes current.
    bool resizeFrame(uint32_t width, uint32_t height);
    // The largest side a frame may have: the context's largest renderbuffer,
    // or until there is a context, the size every desktop driver offers.
    uint32_t largestFrameSide() const { return largestSide_ ? largestSide_ : kAssumedLargestSide; }
    // Copies `part` of the frame to `surface` (buffer size `width` × `height`)
    // and swaps it; the frame is current again afterwards.
    bool present(EGLSurface surface, const MonitorRect& part, uint32_t width, uint32_t height);
    bool hasContext() const { return context_ != EGL_NO_CONTEXT; }

    uintptr_t deviceForWindow(uintptr_t window) override { return window; }
    int choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) override;
    bool describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) override;
    bool setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor& described) override;
    uintptr_t createContext(uintptr_t device) override;
    bool makeCurrent(uintptr_t device, uintptr_t context) override;
    void makeNoneCurrent() override;
    void deleteContext(uintptr_t context) override;
    void releaseDevice(uintptr_t, uintptr_t) override {}

private:
    static constexpr int kFormat = 1;
    static constexpr uint32_t kAssumedLargestSide = 8192;

    wl_display* connection_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool current_ = false;
    OffscreenFrame frame_;
    uint32_t frameWidth_ = 1;
    uint32_t frameHeight_ = 1;
    uint32_t largestSide_ = 0;  // 0 until a context told it
};

// Extensions and entry points of the current EGL context.
class EglGLLoader : public GLLoader {
public:
    const char* extensionString() override;
    GLProc getProcAddress(const char* name) override;
};

} // namespace vantolux
