/*
 * Maps numbered pixel formats onto GLX framebuffer configurations and makes OpenGL contexts from
 * them. A format number taken from choosePixelFormat is looked up again in a freshly fetched list
 * by describePixelFormat and setPixelFormat. setPixelFormat stores the configuration together with
 * its window, and createContext works only for that stored pair, so it has to come later. The swap
 * interval and the loader at the end concern a context that has been made current.
 */
#include "platforms/x11/GlxPixelFormatDriver.h"

#include <GL/glx.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace vantolux {

namespace {

// Owns the array for one call. XFree releases the array alone and not the configurations it points
// to, which is why setPixelFormat may keep one after this object is gone.
struct Configs {
    GLXFBConfig* list = nullptr;
    int count = 0;
    Configs(Display* display) { list = glXGetFBConfigs(display, DefaultScreen(display), &count); }
    ~Configs() {
        if (list) XFree(list);
    }
    // Turns the 1-based number into an index: format 1 is list[0]. Zero, negative and too large
    // numbers give null, as does an empty list, whose count stays 0.
    GLXFBConfig at(int format) const { return format >= 1 && format <= count ? list[format - 1] : nullptr; }
};

int attribute(Display* display, GLXFBConfig config, int name) {
    // Starts at 0 so that a query which writes nothing reads as an absent feature.
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

// Gives 0 when the window's attributes cannot be read; choosePixelFormat takes that as no format.
VisualID windowVisual(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return 0;
    return XVisualIDFromVisual(attributes.visual);
}

} // namespace

// The caller owns the result and releases it with XFree.
XVisualInfo* GlxPixelFormatDriver::preferredVisual() const {
    // Pairs of attribute and value, ended by None. The sizes are minimums, and glXChooseFBConfig
    // returns its matches sorted with the best first.
    const int wanted[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                          GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                          GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), wanted, &count);
    XVisualInfo* visual = nullptr;
    for (int i = 0; i < count && !visual; ++i) {
        // Depth 24 visuals are what an X window can have without an alpha channel surprise.
        XVisualInfo* candidate = glXGetVisualFromFBConfig(display_, configs[i]);
        if (candidate && candidate->depth == 24)
            visual = candidate;
        else if (candidate)
            XFree(candidate);
    }
    // No match had a 24-bit visual: settle for the first one at whatever depth it has.
    if (!visual && count > 0) visual = glXGetVisualFromFBConfig(display_, configs[0]);
    if (configs) XFree(configs);
    return visual;
}

uintptr_t GlxPixelFormatDriver::deviceForWindow(uintptr_t window) { return window; }

int GlxPixelFormatDriver::choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) {
    const VisualID visual = windowVisual(display_, Window(device));
    if (visual == 0) return 0;
    const Configs configs(display_);
    const bool doubleBuffer = (request.flags & kPfdDoubleBuffer) != 0;
    int best = 0;
    long bestScore = LONG_MAX;
    for (int i = 0; i < configs.count; ++i) {
        GLXFBConfig c = configs.list[i];
        // A context can be made current on a window only if their visuals agree, so other
        // configurations are passed over however well they score.
        if (uint32_t(attribute(display_, c, GLX_VISUAL_ID)) != visual) continue;
        if (!(attribute(display_, c, GLX_RENDER_TYPE) & GLX_RGBA_BIT)) continue;
        if (!(attribute(display_, c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT)) continue;
        if (bool(attribute(display_, c, GLX_DOUBLEBUFFER)) != doubleBuffer) continue;
        const int alpha = attribute(display_, c, GLX_ALPHA_SIZE);
        const int depth = attribute(display_, c, GLX_DEPTH_SIZE);
        const int stencil = attribute(display_, c, GLX_STENCIL_SIZE);
        // Like ChoosePixelFormat: at least what was asked for, as close as possible.
        if (depth < request.depthBits || stencil < request.stencilBits || alpha < request.alphaBits) continue;
        // The lowest score wins. For a request of depth 24, stencil 8, alpha 0, an exact match
        // scores 0, one with 8 alpha bits 8, and one of depth 32 scores 32. Multisampling adds
        // 1000, so it is taken when nothing plainer fits.
        const long score = (depth - request.depthBits) * 4 + (stencil - request.stencilBits) * 2 +
                           (alpha - request.alphaBits) + (attribute(display_, c, GLX_SAMPLES) > 0 ? 1000 : 0);
        // The strict comparison keeps the earlier configuration on a tie.
        if (score < bestScore) {
            bestScore = score;
            best = i + 1;
        }
    }
    return best;
}

bool GlxPixelFormatDriver::describePixelFormat(uintptr_t, int format, PixelFormatDescriptor& described) {
    const Configs configs(display_);
    GLXFBConfig c = configs.at(format);
    if (!c) return false;
    described.flags = kPfdDrawToWindow | kPfdSupportOpenGL;
    if (attribute(display_, c, GLX_DOUBLEBUFFER)) described.flags |= kPfdDoubleBuffer;
    // A slow configuration is the driver's software fallback.
    if (attribute(display_, c, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG) described.flags |= kPfdGenericFormat;
    described.pixelType = 0;
    described.colourBits = uint8_t(attribute(display_, c, GLX_BUFFER_SIZE));
    described.alphaBits = uint8_t(attribute(display_, c, GLX_ALPHA_SIZE));
    described.depthBits = uint8_t(attribute(display_, c, GLX_DEPTH_SIZE));
    described.stencilBits = uint8_t(attribute(display_, c, GLX_STENCIL_SIZE));
    return true;
}

bool GlxPixelFormatDriver::setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor&) {
    const Configs configs(display_);
    GLXFBConfig c = configs.at(format);
    // The number may have come from elsewhere than choosePixelFormat, so the visual is compared
    // again.
    if (!c || uint32_t(attribute(display_, c, GLX_VISUAL_ID)) != windowVisual(display_, Window(device))) return false;
    // One pair is held at a time: setting a format on a second window replaces the first.
    chosenConfig_ = c;
    chosenWindow_ = device;
    return true;
}

uintptr_t GlxPixelFormatDriver::createContext(uintptr_t device) {
    // Zero here means that setPixelFormat has not succeeded for this window, or that releaseDevice
    // has since forgotten it.
    if (device != chosenWindow_ || !chosenConfig_) return 0;
    GLXContext context =
        glXCreateNewContext(display_, GLXFBConfig(chosenConfig_), GLX_RGBA_TYPE, nullptr, True);
    return reinterpret_cast<uintptr_t>(context);
}

bool GlxPixelFormatDriver::makeCurrent(uintptr_t device, uintptr_t context) {
    return glXMakeCurrent(display_, Window(device), reinterpret_cast<GLXContext>(context));
}

void GlxPixelFormatDriver::makeNoneCurrent() { glXMakeCurrent(display_, None, nullptr); }

void GlxPixelFormatDriver::deleteContext(uintptr_t context) {
    glXDestroyContext(display_, reinterpret_cast<GLXContext>(context));
}

void GlxPixelFormatDriver::releaseDevice(uintptr_t window, uintptr_t) {
    if (window == chosenWindow_) {
        chosenWindow_ = 0;
        chosenConfig_ = nullptr;
    }
}

bool GlxPixelFormatDriver::enableSwapInterval(uintptr_t window) {
    using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
    using SwapIntervalMesa = int (*)(unsigned int);
    // glXGetProcAddressARB may return a pointer even for functions the driver lacks, so the
    // extension string is asked first.
    const char* extensions = glXQueryExtensionsString(display_, DefaultScreen(display_));
    if (extensions && std::strstr(extensions, "GLX_EXT_swap_control")) {
        auto set = reinterpret_cast<SwapIntervalExt>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        // This call returns nothing, so success is reported once the function is found.
        if (set) {
            set(display_, Window(window), 1);
            return true;
        }
    }
    if (extensions && std::strstr(extensions, "GLX_MESA_swap_control")) {
        auto set = reinterpret_cast<SwapIntervalMesa>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        // The MESA function takes no window and acts on the current context, so one must be
        // current by now; it returns 0 on success.
        if (set) return set(1) == 0;
    }
    return false;
}

// Needs a current context, since OpenGL strings belong to one.
const char* GlxGLLoader::extensionString() { return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)); }

GLProc GlxGLLoader::getProcAddress(const char* name) {
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

} // namespace vantolux
