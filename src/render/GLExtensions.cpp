/*
 * Works out which OpenGL extensions can be used and which of those the settings leave on. The
 * kExtensions table drives both passes through member pointers into GLCapabilities.
 * detectExtensions matches each name against the driver's list, then loads the entry points that
 * kEntryPointSets gives for it and keeps them only if the whole set resolved.
 * applyExtensionSettings takes those results, so it has to run after detection. Detection also
 * queries OpenGL directly and therefore needs a current context.
 */
#include "render/GLExtensions.h"

#include <array>
#include <string>

#include "seams/GLLoader.h"
#include "settings/SettingsNode.h"

namespace vantolux {
namespace {

// The order here is the order of detection and of creating settings. Each name serves twice: with
// "GL_" in front it is looked up in the driver's list, and as it stands it ends the settings path.
constexpr GLExtensionInfo kExtensions[] = {
    {"ARB_multitexture", &GLCapabilities::ARB_multitexture},
    {"ARB_texture_env_add", &GLCapabilities::ARB_texture_env_add},
    {"ARB_texture_compression", &GLCapabilities::ARB_texture_compression},
    {"ARB_vertex_buffer_object", &GLCapabilities::ARB_vertex_buffer_object},
    {"ARB_texture_cube_map", &GLCapabilities::ARB_texture_cube_map},
    {"ARB_texture_env_combine", &GLCapabilities::ARB_texture_env_combine},
    {"ARB_texture_env_crossbar", &GLCapabilities::ARB_texture_env_crossbar},
    {"ARB_texture_env_dot3", &GLCapabilities::ARB_texture_env_dot3},
    {"ARB_fragment_program", &GLCapabilities::ARB_fragment_program},
    {"ARB_vertex_program", &GLCapabilities::ARB_vertex_program},
    {"EXT_compiled_vertex_array", &GLCapabilities::EXT_compiled_vertex_array},
    {"EXT_separate_specular_color", &GLCapabilities::EXT_separate_specular_color},
    {"EXT_depth_bounds_test", &GLCapabilities::EXT_depth_bounds_test},
    {"EXT_secondary_color", &GLCapabilities::EXT_secondary_color},
    {"EXT_stencil_two_side", &GLCapabilities::EXT_stencil_two_side},
    {"NV_depth_clamp", &GLCapabilities::NV_depth_clamp},
};

// The keep functions in kEntryPointSets pick procs by position, so reordering a list means
// changing the indices there. Here eight rows of four names fill 0 to 31, which puts
// glActiveTextureARB at 32 and glClientActiveTextureARB at 33.
constexpr const char* kMultitextureEntryPoints[] = {
    "glMultiTexCoord1dARB", "glMultiTexCoord1dvARB", "glMultiTexCoord1fARB", "glMultiTexCoord1fvARB",
    "glMultiTexCoord1iARB", "glMultiTexCoord1ivARB", "glMultiTexCoord1sARB", "glMultiTexCoord1svARB",
    "glMultiTexCoord2dARB", "glMultiTexCoord2dvARB", "glMultiTexCoord2fARB", "glMultiTexCoord2fvARB",
    "glMultiTexCoord2iARB", "glMultiTexCoord2ivARB", "glMultiTexCoord2sARB", "glMultiTexCoord2svARB",
    "glMultiTexCoord3dARB", "glMultiTexCoord3dvARB", "glMultiTexCoord3fARB", "glMultiTexCoord3fvARB",
    "glMultiTexCoord3iARB", "glMultiTexCoord3ivARB", "glMultiTexCoord3sARB", "glMultiTexCoord3svARB",
    "glMultiTexCoord4dARB", "glMultiTexCoord4dvARB", "glMultiTexCoord4fARB", "glMultiTexCoord4fvARB",
    "glMultiTexCoord4iARB", "glMultiTexCoord4ivARB", "glMultiTexCoord4sARB", "glMultiTexCoord4svARB",
    "glActiveTextureARB", "glClientActiveTextureARB",
};

constexpr const char* kCompressionEntryPoints[] = {
    "glCompressedTexImage3DARB",    "glCompressedTexImage2DARB",    "glCompressedTexImage1DARB",
    "glCompressedTexSubImage3DARB", "glCompressedTexSubImage2DARB", "glCompressedTexSubImage1DARB",
    "glGetCompressedTexImageARB",
};

constexpr const char* kBufferObjectEntryPoints[] = {
    "glBindBufferARB",    "glDeleteBuffersARB",  "glGenBuffersARB",           "glIsBufferARB",
    "glBufferDataARB",    "glBufferSubDataARB",  "glGetBufferSubDataARB",     "glMapBufferARB",
    "glUnmapBufferARB",   "glGetBufferParameterivARB", "glGetBufferPointervARB",
};

constexpr const char* kCompiledArrayEntryPoints[] = {"glLockArraysEXT", "glUnlockArraysEXT"};

// The multitexture list is the longest, with 34 names against 11, 7 and 2, so one buffer of this
// size holds any set. loadAll does not check bounds: a longer list added later must raise this
// size.
constexpr size_t kMostEntryPoints = std::size(kMultitextureEntryPoints);
using LoadedProcs = std::array<GLProc, kMostEntryPoints>;

template <class Prototype>
void bind(Prototype& slot, GLProc proc) {
    slot = reinterpret_cast<Prototype>(proc);
}

// An extension with entry points: their names and what is kept of them once
// they all resolved.
struct EntryPointSet {
    // The member pointer doubles as the key that entryPointsOf searches by.
    bool GLCapabilities::*flag;
    std::span<const char* const> names;
    // Called only after every name resolved, with procs in the order of names. A plain function
    // pointer is enough because the lambdas capture nothing.
    void (*keep)(const LoadedProcs& procs, GLCapabilities& supported, GLEntryPoints& entryPoints);
};

const EntryPointSet kEntryPointSets[] = {
    {&GLCapabilities::ARB_multitexture, kMultitextureEntryPoints,
     [](const LoadedProcs& procs, GLCapabilities& supported, GLEntryPoints& entryPoints) {
         bind(entryPoints.ActiveTextureARB, procs[32]);
         bind(entryPoints.ClientActiveTextureARB, procs[33]);
         GLint units = 0;
         // Asked only once multitexture has resolved; otherwise textureUnits keeps the value it
         // has in a fresh GLCapabilities.
         glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
         supported.textureUnits = units > 0 ? uint32_t(units) : 0;
     }},
    // Textures only ask for compressed internal formats; the functions just
    // have to be there.
    {&GLCapabilities::ARB_texture_compression, kCompressionEntryPoints,
     [](const LoadedProcs&, GLCapabilities&, GLEntryPoints&) {}},
    {&GLCapabilities::ARB_vertex_buffer_object, kBufferObjectEntryPoints,
     [](const LoadedProcs& procs, GLCapabilities&, GLEntryPoints& entryPoints) {
         bind(entryPoints.BindBufferARB, procs[0]);
         bind(entryPoints.DeleteBuffersARB, procs[1]);
         bind(entryPoints.GenBuffersARB, procs[2]);
         bind(entryPoints.IsBufferARB, procs[3]);
         bind(entryPoints.BufferDataARB, procs[4]);
         bind(entryPoints.BufferSubDataARB, procs[5]);
         bind(entryPoints.GetBufferSubDataARB, procs[6]);
         bind(entryPoints.MapBufferARB, procs[7]);
         bind(entryPoints.UnmapBufferARB, procs[8]);
         bind(entryPoints.GetBufferParameterivARB, procs[9]);
         bind(entryPoints.GetBufferPointervARB, procs[10]);
     }},
    {&GLCapabilities::EXT_compiled_vertex_array, kCompiledArrayEntryPoints,
     [](const LoadedProcs& procs, GLCapabilities&, GLEntryPoints& entryPoints) {
         bind(entryPoints.LockArraysEXT, procs[0]);
         bind(entryPoints.UnlockArraysEXT, procs[1]);
     }},
};

// Null means the extension has no functions to load, so its name in the driver's list is enough.
const EntryPointSet* entryPointsOf(bool GLCapabilities::*flag) {
    for (const EntryPointSet& set : kEntryPointSets)
        if (set.flag == flag) return &set;
    return nullptr;
}

// Loads every named entry point into `procs`; true when all resolved.
bool loadAll(GLLoader& loader, std::span<const char* const> names, LoadedProcs& procs) {
    bool all = true;
    for (size_t i = 0; i < names.size(); ++i) {
        procs[i] = loader.getProcAddress(names[i]);
        // The loop goes on after a miss, so every slot of this set is overwritten and none keeps a
        // pointer from an earlier set.
        all = all && procs[i] != nullptr;
    }
    return all;
}

} // namespace

std::span<const GLExtensionInfo> glExtensions() { return kExtensions; }

// Compares whole tokens, because one extension name can be the start of another. With the list
// "GL_A GL_AB" and the name "GL_AB", the token at 0 to 4 is "GL_A" and fails, then start becomes
// 5, no blank follows, and the rest matches. Doubled blanks give empty tokens, which match nothing
// as an empty name is refused first.
bool extensionListHas(const char* list, std::string_view name) {
    if (!list || name.empty()) return false;
    const std::string_view all(list);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(' ', start);
        if (end == std::string_view::npos) end = all.size();
        if (all.substr(start, end - start) == name) return true;
        start = end + 1;
    }
    return false;
}

void detectExtensions(GLLoader& loader, GLCapabilities& supported, GLEntryPoints& entryPoints) {
    // Starting from fresh values means nothing from an earlier detection survives, including
    // pointers of extensions that are now absent.
    supported = GLCapabilities{};
    entryPoints = GLEntryPoints{};
    const char* list = loader.extensionString();
    LoadedProcs procs{};

    for (const GLExtensionInfo& extension : kExtensions) {
        // A reference into supported, so the assignments below store the result directly.
        bool& flag = supported.*extension.flag;
        flag = extensionListHas(list, std::string("GL_") + extension.name);
        const EntryPointSet* set = entryPointsOf(extension.flag);
        if (!flag || !set) continue;
        flag = loadAll(loader, set->names, procs);
        // Entry points are stored only for a complete set; after a partial load the slots in
        // entryPoints stay as they were reset.
        if (flag) set->keep(procs, supported, entryPoints);
    }
}

void applyExtensionSettings(const GLCapabilities& supported, GLCapabilities& enabled, SettingsNode& root) {
    for (const GLExtensionInfo& extension : kExtensions) {
        bool& on = enabled.*extension.flag;
        // The short circuit matters: defaultSetting can create the switch, so it must not run for
        // an unsupported extension. Only the flags in kExtensions are written; other fields of
        // enabled, such as textureUnits, are left alone.
        on = supported.*extension.flag &&
             defaultSetting(root, std::string("OpenGL/Extensions/") + extension.name, 1) != 0;
    }
}

} // namespace vantolux
