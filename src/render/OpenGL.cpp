/*
 * Brings up and tears down the program's single OpenGL context by way of a driver, a loader and a
 * message box handed in from outside. Everything lives in one static record, which the accessors
 * expose by reference. setPlatform has to come before Initialise, which negotiates a pixel format,
 * creates the context, detects extensions and then sets the default states; Finalise gives the
 * handles back in reverse.
 */
#include "render/OpenGL.h"

#include "seams/GLLoader.h"
#include "seams/MessageBoxSeam.h"
#include "seams/PixelFormatDriver.h"
#include "render/GLExtensions.h"
#include "render/GLPixelFormatLadder.h"
#include "settings/SettingsNode.h"
#include "base/Log.h"

namespace vantolux {
namespace {

// The program-wide context state; main thread only.
struct ContextState {
    // These four are borrowed: nothing here deletes them, so they must outlive their use.
    PixelFormatDriver* driver = nullptr;
    GLLoader* loader = nullptr;
    MessageBoxSeam* messageBox = nullptr;
    SettingsNode* settings = nullptr;

    // Zero means not held; Finalise tests the device and context against it before giving them
    // back.
    uintptr_t window = 0;
    uintptr_t device = 0;
    uintptr_t context = 0;
    // True only once makeCurrent has succeeded; the direct GL calls in this namespace depend on
    // it.
    bool current = false;

    // Survives Finalise: the next Initialise starts from the reductions the
    // last negotiation made.
    PixelFormatDescriptor request = initialPixelFormatRequest();
    PixelFormatDescriptor described;
    GLCapabilities supported;
    GLCapabilities enabled;
    GLEntryPoints entryPoints;
};

// Built on the first call, so it does not depend on the order in which static objects of different
// source files are initialised.
ContextState& state() {
    static ContextState instance;
    return instance;
}

void logFormatClass(const PixelFormatDescriptor& format) {
    // Generic alone means software, generic with accelerated means MCD, and a format without the
    // generic flag counts as ICD whatever the other flag says.
    const bool generic = (format.flags & kPfdGenericFormat) != 0;
    const bool accelerated = (format.flags & kPfdGenericAccelerated) != 0;
    if (generic && !accelerated)
        Log::message("Generic software implementation without acceleration");
    else if (generic)
        Log::message("Generic with acceleration MCD");
    else
        Log::message("Hardware accelerated ICD");
    if (format.alphaBits == 0) Log::message("Destination alpha is not supported");
    if (format.stencilBits == 0) Log::message("Stencil buffer is not supported");
}

void setDefaultStates() {
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    // Rescales normals to unit length after the modelview transform, so scaled models are still
    // lit evenly.
    glEnable(GL_NORMALIZE);
    // Equal depth passes, so a further pass over the same geometry is not rejected as it would be
    // under OpenGL's default, GL_LESS.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Nothing was negotiated: readers must see no extensions and no stencil.
void forgetCapabilities(ContextState& s) {
    s.described = PixelFormatDescriptor{};
    s.supported = GLCapabilities{};
    s.enabled = GLCapabilities{};
    s.entryPoints = GLEntryPoints{};
}

} // namespace

void OpenGL::setPlatform(PixelFormatDriver* driver, GLLoader* loader, MessageBoxSeam* messageBox) {
    ContextState& s = state();
    s.driver = driver;
    s.loader = loader;
    s.messageBox = messageBox;
}

void OpenGL::useSettings(SettingsNode* root) { state().settings = root; }

bool OpenGL::Initialise(uintptr_t windowHandle) {
    LogScope scope("OpenGL::Initialise(%u)", unsigned(windowHandle));
    ContextState& s = state();
    if (!s.driver || !s.loader || !s.messageBox) {
        Log::message("No OpenGL platform is set; the window has no OpenGL context");
        forgetCapabilities(s);
        return false;
    }

    // Recorded before anything can fail below, so that Finalise can release the device even when
    // no format is found.
    s.window = windowHandle;
    s.device = s.driver->deviceForWindow(windowHandle);

    const int format = negotiatePixelFormat(*s.driver, *s.messageBox, s.device, s.request, s.described);
    if (format == 0) {
        Log::message("No pixel format could be found; the window has no OpenGL context");
        forgetCapabilities(s);
        return false;
    }
    // A refusal is reported but does not end the setup: context creation is still tried, and its
    // outcome decides the return value.
    if (!s.driver->setPixelFormat(s.device, format, s.described)) {
        Log::message("SetPixelFormat failed");
        showSeriousError(*s.messageBox);
    }
    logFormatClass(s.described);

    s.context = s.driver->createContext(s.device);
    // A zero context is never made current. If makeCurrent fails, the context handle stays
    // recorded for Finalise to delete.
    s.current = s.context != 0 && s.driver->makeCurrent(s.device, s.context);

    Log::message("Initialising OpenGL extensions");
    // Has to follow makeCurrent, because OpenGL reports extensions for the current context.
    detectExtensions(*s.loader, s.supported, s.entryPoints);
    // The settings work on a copy, so supported keeps what detection found while enabled may
    // differ from it.
    s.enabled = s.supported;
    applyExtensionSettings(s.supported, s.enabled, s.settings ? *s.settings : settingsRoot());

    Log::message("Setting default states");
    if (s.current) setDefaultStates();
    return s.current;
}

void OpenGL::Finalise() {
    LogScope scope("OpenGL::Finalise()");
    ContextState& s = state();
    Log::message("Destroying OpenGL context");
    // The context is released from the thread before it is deleted, and the device goes last
    // because the context was made on it. Zeroing the handles afterwards makes a second call skip
    // all three steps.
    if (s.driver) {
        if (s.current) s.driver->makeNoneCurrent();
        if (s.context) s.driver->deleteContext(s.context);
        if (s.device) s.driver->releaseDevice(s.window, s.device);
    }
    s.current = false;
    s.context = 0;
    s.device = 0;
    s.window = 0;
    Log::message("OpenGL context destroyed");
}

void OpenGL::Resize(uint32_t width, uint32_t height) {
    LogScope scope("OpenGL::Resize(%u, %u)", width, height);
    if (!state().current) return;
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    // Set before the clear, since an enabled scissor test would limit the clear to the old
    // rectangle.
    glScissor(0, 0, GLsizei(width), GLsizei(height));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Asks the loader for the list on each call instead of using the detected capabilities, so
// settings have no effect on the answer. A null name or an unset loader gives false.
bool OpenGL::hasExtension(const char* name) {
    GLLoader* loader = state().loader;
    return name && loader && extensionListHas(loader->extensionString(), name);
}

bool OpenGL::hasContext() { return state().current; }
const GLCapabilities& OpenGL::supported() { return state().supported; }
// Writable on purpose: a change takes effect at the next read, as in Mesh::draw, which picks its
// path anew for each sub-mesh.
GLCapabilities& OpenGL::enabled() { return state().enabled; }
const GLEntryPoints& OpenGL::entryPoints() { return state().entryPoints; }
const PixelFormatDescriptor& OpenGL::describedPixelFormat() { return state().described; }
const PixelFormatDescriptor& OpenGL::pixelFormatRequest() { return state().request; }
// Touches neither the live context nor the described format; the fresh request counts from the
// next Initialise.
void OpenGL::resetRequest() { state().request = initialPixelFormatRequest(); }

} // namespace vantolux
