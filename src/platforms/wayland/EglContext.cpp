/*
 * Runs desktop OpenGL through EGL with no window surface of its own: drawing goes into an
 * off-screen frame, and an output's surface is current just long enough to receive its part and be
 * swapped. open must succeed before createContext, and makeCurrent must have got through its first
 * call before present does anything, since that call loads the frame's entry points. The wanted
 * frame size is kept apart from the frame itself, so resizeFrame may come before there is a
 * context.
 */
#include "platforms/wayland/EglContext.h"

#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <wayland-client.h>

#include <vector>

namespace vantolux {

namespace {

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

} // namespace

EglContext::EglContext(wl_display* connection) : connection_(connection) {}

EglContext::~EglContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    // Deleting the frame's OpenGL objects needs a working display, so the context goes before
    // eglTerminate.
    if (context_ != EGL_NO_CONTEXT) deleteContext(reinterpret_cast<uintptr_t>(context_));
    eglTerminate(display_);
}

bool EglContext::open(std::string& why) {
    display_ = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, connection_, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
        // Back to no display, so that the destructor and createContext leave a display that never
        // started alone. The failures further down keep display_ set, and the destructor
        // terminates it.
        display_ = EGL_NO_DISPLAY;
        why = "EGL cannot be initialised on the Wayland connection";
        return false;
    }
    const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
    // makeCurrent binds the context without a surface, which EGL allows only with this extension.
    if (!extensions || std::string(extensions).find("EGL_KHR_surfaceless_context") == std::string::npos) {
        why = "EGL offers no surfaceless contexts";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        why = "EGL offers no desktop OpenGL";
        return false;
    }
    // The sizes are minimums and EGL sorts deeper colours first, so a 10-bit configuration can
    // come before an 8-bit one; the loop below therefore tests for exactly 8.
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE,     8,              EGL_GREEN_SIZE,      8,
                             EGL_BLUE_SIZE,    8,              EGL_NONE};
    EGLint count = 0;
    eglChooseConfig(display_, wanted, nullptr, 0, &count);
    std::vector<EGLConfig> configs(size_t(count > 0 ? count : 0));
    if (count > 0) eglChooseConfig(display_, wanted, configs.data(), count, &count);
    // The surfaces only receive copies of the frame: no depth is needed
    // there, and no alpha, which the compositor would blend with what is under.
    for (EGLConfig config : configs)
        if (attribute(display_, config, EGL_ALPHA_SIZE) == 0 && attribute(display_, config, EGL_RED_SIZE) == 8) {
            config_ = config;
            break;
        }
    if (!config_ && !configs.empty()) config_ = configs.front();
    if (!config_) {
        why = "EGL offers no window configuration with desktop OpenGL";
        return false;
    }
    return true;
}

int EglContext::choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) {
    // The frame has one format; a request for more than it has gets none.
    if (!device || request.depthBits > 24 || request.stencilBits > 8 || request.alphaBits > 8) return 0;
    return kFormat;
}

bool EglContext::describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) {
    if (!device || format != kFormat) return false;
    described.flags = kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer;
    described.pixelType = 0;
    described.colourBits = 32;
    described.alphaBits = 8;
    described.depthBits = 24;
    described.stencilBits = 8;
    return true;
}

bool EglContext::setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor&) {
    return device && format == kFormat && display_ != EGL_NO_DISPLAY;
}

uintptr_t EglContext::createContext(uintptr_t device) {
    if (!device || display_ == EGL_NO_DISPLAY || context_ != EGL_NO_CONTEXT) return 0;
    // The bound API is state of the calling thread, and eglCreateContext goes by it, so it is set
    // again here in case open ran on another thread or something else changed it.
    eglBindAPI(EGL_OPENGL_API);
    context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, nullptr);
    return reinterpret_cast<uintptr_t>(context_);
}

bool EglContext::makeCurrent(uintptr_t, uintptr_t context) {
    if (context == 0 || reinterpret_cast<EGLContext>(context) != context_) return false;
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
    // current_ tells that this context's entry points are loaded, not that it is current now:
    // makeNoneCurrent leaves it set, and deleteContext clears it.
    if (!current_) {
        if (!frame_.load()) return false;
        current_ = true;
        GLint largest = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
        largestSide_ = largest > 0 ? uint32_t(largest) : 0;
    }
    return frame_.bind(frameWidth_, frameHeight_);
}

void EglContext::makeNoneCurrent() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void EglContext::deleteContext(uintptr_t context) {
    if (context == 0 || reinterpret_cast<EGLContext>(context) != context_) return;
    // The frame's objects belong to the context, so it has to be current while they are deleted.
    // It is then unbound, because EGL puts off destroying a context that is still current.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) frame_.release();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
    current_ = false;
}

bool EglContext::resizeFrame(uint32_t width, uint32_t height) {
    frameWidth_ = width;
    frameHeight_ = height;
    // The size is already stored, so the next makeCurrent applies it; putting it off counts as
    // success.
    if (!current_ || eglGetCurrentContext() != context_) return true;
    return frame_.bind(width, height);
}

bool EglContext::present(EGLSurface surface, const MonitorRect& part, uint32_t width, uint32_t height) {
    if (!current_ || !eglMakeCurrent(display_, surface, surface, context_)) return false;
    // Pacing comes from the surfaces' frame callbacks: a swap must not wait.
    eglSwapInterval(display_, 0);
    frame_.copyTo(part, width, height);
    const bool swapped = eglSwapBuffers(display_, surface);
    // Leaves the surface before the frame is bound again, so later drawing does not depend on a
    // surface that may be destroyed.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    frame_.bind(frameWidth_, frameHeight_);
    return swapped;
}

const char* EglGLLoader::extensionString() { return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)); }

GLProc EglGLLoader::getProcAddress(const char* name) { return eglGetProcAddress(name); }

} // namespace vantolux
