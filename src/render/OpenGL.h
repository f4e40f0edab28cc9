#pragma once
// The one rendering context of the program, the outcome of extension
// detection, and the extension entry points. Program-wide state: every other
// rendering file reads the enabled capabilities from here.
#include <cstdint>

#include "render/GLHeaders.h"
#include "seams/PixelFormat.h"

namespace vantolux {

class PixelFormatDriver;
class GLLoader;
class MessageBoxSeam;
class SettingsNode;

struct GLCapabilities {
    uint32_t textureUnits = 0;
    bool ARB_multitexture = false;
    bool ARB_texture_env_add = false;
    bool ARB_texture_compression = false;
    bool ARB_vertex_buffer_object = false;
    bool ARB_texture_cube_map = false;
    bool ARB_texture_env_combine = false;
    bool ARB_texture_env_crossbar = false;
    bool ARB_texture_env_dot3 = false;
    bool ARB_fragment_program = false;
    bool ARB_vertex_program = false;
    bool EXT_compiled_vertex_array = false;
    bool EXT_separate_specular_color = false;
    bool EXT_depth_bounds_test = false;
    bool EXT_secondary_color = false;
    bool EXT_stencil_two_side = false;
    bool NV_depth_clamp = false;
};

// Entry points of the extensions that have them; valid while the extension
// is supported.
struct GLEntryPoints {
    PFNGLACTIVETEXTUREARBPROC ActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTextureARB = nullptr;
    PFNGLBINDBUFFERARBPROC BindBufferARB = nullptr;
    PFNGLDELETEBUFFERSARBPROC DeleteBuffersARB = nullptr;
    PFNGLGENBUFFERSARBPROC GenBuffersARB = nullptr;
    PFNGLISBUFFERARBPROC IsBufferARB = nullptr;
    PFNGLBUFFERDATAARBPROC BufferDataARB = nullptr;
    PFNGLBUFFERSUBDATAARBPROC BufferSubDataARB = nullptr;
    PFNGLGETBUFFERSUBDATAARBPROC GetBufferSubDataARB = nullptr;
    PFNGLMAPBUFFERARBPROC MapBufferARB = nullptr;
    PFNGLUNMAPBUFFERARBPROC UnmapBufferARB = nullptr;
    PFNGLGETBUFFERPARAMETERIVARBPROC GetBufferParameterivARB = nullptr;
    PFNGLGETBUFFERPOINTERVARBPROC GetBufferPointervARB = nullptr;
    PFNGLLOCKARRAYSEXTPROC LockArraysEXT = nullptr;
    PFNGLUNLOCKARRAYSEXTPROC UnlockArraysEXT = nullptr;
    // The other entry points (multitexture coordinates, compressed texture
    // functions) are loaded only to decide support; nothing calls them.
};

class OpenGL {
public:
    // The platform pieces the context logic runs on; set once by the platform
    // before the first Initialise.
    static void setPlatform(PixelFormatDriver* driver, GLLoader* loader, MessageBoxSeam* messageBox);
    // The settings tree holding the OpenGL/Extensions switches; null (the
    // default) means the program-wide settings root.
    static void useSettings(SettingsNode* root);

    // Returns whether a context is current afterwards. When no pixel format
    // can be had at all the window is left without a context: capabilities
    // are all off and Resize and Finalise touch no GL.
    static bool Initialise(uintptr_t windowHandle);
    static void Finalise();
    static void Resize(uint32_t width, uint32_t height);
    static bool hasExtension(const char* name);

    static bool hasContext();
    static const GLCapabilities& supported();
    static GLCapabilities& enabled();  // the driver dialog writes it
    static const GLEntryPoints& entryPoints();
    static const PixelFormatDescriptor& describedPixelFormat();
    static const PixelFormatDescriptor& pixelFormatRequest();
    // Back to the request a new process starts with (tests).
    static void resetRequest();
};

} // namespace vantolux
