// Extension detection against scripted extension strings and entry points,
// and the user's switches under OpenGL/Extensions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/GLExtensions.h"
#include "render/OpenGL.h"
#include "support/ScriptedPixelFormatDriver.h"

namespace vantolux {
namespace {

using test::pixelFormat;
using test::ScriptedPlatform;

// Apart from the token cases, which call extensionListHas() alone, the tests run
// OpenGL::Initialise on a scripted platform and check supported(), enabled() and entryPoints(). An
// extension is supported when its whole name is in the driver's string and its entry points all
// load. It is enabled when, in addition, its switch under OpenGL/Extensions does not read as 0.
// Switches are read, and absent ones created, during initialisation, so a test writes its settings
// before calling initialise().
struct TokenCase {
    const char* list;
    const char* name;
    bool found;
};

class ExtensionTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(ExtensionTokens, MatchOnlyWholeTokens) {
    const TokenCase& c = GetParam();
    // One case has a null list, and streaming a null const char* is undefined, so the message
    // prints a placeholder for it.
    EXPECT_EQ(extensionListHas(c.list, c.name), c.found) << '"' << (c.list ? c.list : "(null)") << "\" / " << c.name;
}

// A plain substring search would accept several of the false cases, such as GL_NV_depth_clamp
// inside GL_XGL_NV_depth_clamp_X. Doubled and trailing spaces are allowed and case matters. An
// empty name is not found even in " ", where splitting at the space would yield empty tokens.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExtensionTokens,
    testing::Values(TokenCase{"GL_ARB_texture_env_add", "GL_ARB_texture_env_add", true},
                    TokenCase{"GL_A GL_ARB_texture_env_add GL_B", "GL_ARB_texture_env_add", true},
                    TokenCase{"GL_A GL_ARB_texture_env_add", "GL_ARB_texture_env_add", true},
                    TokenCase{"GL_A  GL_B ", "GL_B", true},
                    // A prefix of the token, the token a prefix of the name, or inside another.
                    TokenCase{"GL_ARB_texture_env_combine", "GL_ARB_texture_env", false},
                    TokenCase{"GL_ARB_texture_env", "GL_ARB_texture_env_add", false},
                    TokenCase{"GL_XGL_NV_depth_clamp_X", "GL_NV_depth_clamp", false},
                    TokenCase{"GL_ARB_multitexture", "GL_ARB_multitextur", false},
                    TokenCase{"gl_arb_multitexture", "GL_ARB_multitexture", false},
                    TokenCase{"", "GL_ARB_multitexture", false},
                    TokenCase{" ", "", false},
                    TokenCase{nullptr, "GL_ARB_multitexture", false}));

// A scripted driver with one hardware format whose contexts offer `extensions`.
struct OfferedExtensions : ScriptedPlatform {
    // Sets up the script and detects nothing yet, so a test can still write settings or change the
    // loader before initialise(). By default no entry point is missing.
    explicit OfferedExtensions(std::string extensions, std::set<std::string> missing = {}) {
        driver.formats = {pixelFormat(32, 8, 24, 8)};
        loader.extensions = std::move(extensions);
        loader.missing = std::move(missing);
    }
    bool initialise() { return OpenGL::Initialise(kWindow); }
};

// Adds the GL_ prefix that the table's names lack. The space left at the end does no harm, since
// the token match accepts trailing spaces.
std::string allExtensionStrings() {
    std::string all;
    for (const GLExtensionInfo& extension : glExtensions()) all += std::string("GL_") + extension.name + " ";
    return all;
}

TEST(OpenGLExtensions, NoPrefixOrSubstringMakesAnExtensionSupported) {
    // The first two names are decoys: one shares a long beginning with ARB_texture_env_add, the
    // other continues past EXT_secondary_color. The third is an exact match.
    OfferedExtensions context("GL_ARB_texture_env_combine GL_EXT_secondary_color_x GL_NV_depth_clamp");
    ASSERT_TRUE(context.initialise());
    const GLCapabilities& supported = OpenGL::supported();
    EXPECT_TRUE(supported.ARB_texture_env_combine);
    EXPECT_FALSE(supported.ARB_texture_env_add);
    EXPECT_FALSE(supported.EXT_secondary_color);
    EXPECT_TRUE(supported.NV_depth_clamp);
    // hasExtension() takes the driver's full spelling with GL_, unlike the names in the table and
    // in the settings.
    EXPECT_TRUE(OpenGL::hasExtension("GL_NV_depth_clamp"));
    EXPECT_FALSE(OpenGL::hasExtension("GL_NV_depth"));
}

TEST(OpenGLExtensions, EveryExtensionIsFoundByItsOwnString) {
    for (const GLExtensionInfo& extension : glExtensions()) {
        // The platform lives for one turn of the loop and offers a single extension, so any other
        // flag left set from an earlier turn would show up below.
        OfferedExtensions context(std::string("GL_") + extension.name);
        ASSERT_TRUE(context.initialise());
        const GLCapabilities& supported = OpenGL::supported();
        // Comparing addresses relies on glExtensions() handing out the same elements on both
        // calls, not copies.
        for (const GLExtensionInfo& other : glExtensions())
            EXPECT_EQ(supported.*other.flag, &other == &extension) << extension.name << " offered, " << other.name;
        // No switch was written, so the extension is enabled by the default of 1.
        EXPECT_EQ(OpenGL::enabled().*extension.flag, true) << extension.name;
    }
}

TEST(OpenGLExtensions, SupportedEntryPointsAreLoadedInOrderAndKept) {
    OfferedExtensions context(allExtensionStrings());
    ASSERT_TRUE(context.initialise());
    const std::vector<std::string>& requested = context.loader.requested;
    // The groups are multitexture (34), texture compression (7), vertex buffers (11) and compiled
    // vertex arrays (2), 54 names in all. They start at indexes 0, 34, 41 and 52. The other
    // offered extensions request nothing.
    ASSERT_EQ(requested.size(), 34u + 7u + 11u + 2u);
    // The first and last names of the four groups are pinned, so a missing, extra or misplaced
    // group shows at its borders.
    EXPECT_EQ(requested[0], "glMultiTexCoord1dARB");
    EXPECT_EQ(requested[1], "glMultiTexCoord1dvARB");
    EXPECT_EQ(requested[31], "glMultiTexCoord4svARB");
    EXPECT_EQ(requested[32], "glActiveTextureARB");
    EXPECT_EQ(requested[33], "glClientActiveTextureARB");
    EXPECT_EQ(requested[34], "glCompressedTexImage3DARB");
    EXPECT_EQ(requested[40], "glGetCompressedTexImageARB");
    EXPECT_EQ(requested[41], "glBindBufferARB");
    EXPECT_EQ(requested[51], "glGetBufferPointervARB");
    EXPECT_EQ(requested[52], "glLockArraysEXT");
    EXPECT_EQ(requested[53], "glUnlockArraysEXT");

    const GLEntryPoints& entry = OpenGL::entryPoints();
    EXPECT_NE(entry.ActiveTextureARB, nullptr);
    EXPECT_NE(entry.ClientActiveTextureARB, nullptr);
    EXPECT_NE(entry.BindBufferARB, nullptr);
    EXPECT_NE(entry.GetBufferPointervARB, nullptr);
    EXPECT_NE(entry.LockArraysEXT, nullptr);
    EXPECT_NE(entry.UnlockArraysEXT, nullptr);
    for (const GLExtensionInfo& extension : glExtensions())
        EXPECT_TRUE(OpenGL::supported().*extension.flag) << extension.name;
}

TEST(OpenGLExtensions, AbsentStringLoadsNoEntryPoints) {
    OfferedExtensions context("GL_ARB_texture_env_add");
    ASSERT_TRUE(context.initialise());
    // ARB_texture_env_add has no entry points of its own, so an empty list proves that the loader
    // is not asked about extensions absent from the string.
    EXPECT_TRUE(context.loader.requested.empty());
    EXPECT_EQ(OpenGL::entryPoints().BindBufferARB, nullptr);
    // Without ARB_multitexture the unit count stays 0, not 1.
    EXPECT_EQ(OpenGL::supported().textureUnits, 0u);
}

// Pairs an entry point that fails to load with the flag of the extension it belongs to.
struct MissingCase {
    const char* missing;
    bool GLCapabilities::*flag;
};

class OpenGLMissingEntryPoint : public testing::TestWithParam<MissingCase> {};

TEST_P(OpenGLMissingEntryPoint, MakesOnlyItsExtensionUnsupported) {
    const MissingCase& c = GetParam();
    // The string offers every extension in the table, so the missing entry point is the one
    // possible reason for a flag to be false.
    OfferedExtensions context(allExtensionStrings(), {c.missing});
    ASSERT_TRUE(context.initialise());
    for (const GLExtensionInfo& extension : glExtensions()) {
        EXPECT_EQ(OpenGL::supported().*extension.flag, extension.flag != c.flag) << extension.name;
        EXPECT_EQ(OpenGL::enabled().*extension.flag, extension.flag != c.flag) << extension.name;
    }
    // A group is kept or dropped whole. With glGetBufferPointervARB missing, the last of its
    // eleven, BindBufferARB could be loaded but must still end up null.
    const GLEntryPoints& entry = OpenGL::entryPoints();
    const bool buffers = c.flag != &GLCapabilities::ARB_vertex_buffer_object;
    const bool arrays = c.flag != &GLCapabilities::EXT_compiled_vertex_array;
    const bool multitexture = c.flag != &GLCapabilities::ARB_multitexture;
    EXPECT_EQ(entry.BindBufferARB != nullptr, buffers);
    EXPECT_EQ(entry.GenBuffersARB != nullptr, buffers);
    EXPECT_EQ(entry.LockArraysEXT != nullptr, arrays);
    EXPECT_EQ(entry.ActiveTextureARB != nullptr, multitexture);
    // The switch of an unsupported extension is not even created.
    const SettingsNode& extensions = context.settings.path("OpenGL/Extensions");
    for (const GLExtensionInfo& extension : glExtensions())
        EXPECT_EQ(extensions.find(extension.name) != nullptr, extension.flag != c.flag) << extension.name;
}

// Multitexture and vertex buffers are tried with both the first and the last name of their group
// missing, so testing just one end of a group would not be enough to pass.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, OpenGLMissingEntryPoint,
    testing::Values(MissingCase{"glMultiTexCoord1dARB", &GLCapabilities::ARB_multitexture},
                    MissingCase{"glClientActiveTextureARB", &GLCapabilities::ARB_multitexture},
                    MissingCase{"glGetCompressedTexImageARB", &GLCapabilities::ARB_texture_compression},
                    MissingCase{"glBindBufferARB", &GLCapabilities::ARB_vertex_buffer_object},
                    MissingCase{"glGetBufferPointervARB", &GLCapabilities::ARB_vertex_buffer_object},
                    MissingCase{"glUnlockArraysEXT", &GLCapabilities::EXT_compiled_vertex_array}));

TEST(OpenGLExtensionSettings, AbsentSwitchesAreCreatedOnlyForSupportedExtensions) {
    OfferedExtensions context("GL_ARB_multitexture GL_EXT_stencil_two_side GL_NV_depth_clamp");
    ASSERT_TRUE(context.initialise());
    const SettingsNode& extensions = context.settings.path("OpenGL/Extensions");
    // With the three lookups below, the count shows that no switch was created for an extension
    // the driver does not offer.
    ASSERT_EQ(extensions.children().size(), 3u);
    for (const char* name : {"ARB_multitexture", "EXT_stencil_two_side", "NV_depth_clamp"}) {
        const SettingsNode* node = extensions.find(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->kind(), SettingsNode::kInteger) << name;
        EXPECT_EQ(node->integer(), 1) << name;
    }
    EXPECT_TRUE(OpenGL::enabled().EXT_stencil_two_side);
    EXPECT_FALSE(OpenGL::enabled().ARB_vertex_buffer_object);
}

TEST(OpenGLExtensionSettings, ZeroSwitchLeavesTheExtensionSupportedButNotEnabled) {
    OfferedExtensions platform("GL_NV_depth_clamp GL_EXT_compiled_vertex_array");
    // The 0 has to be there before initialise(). It turns the extension off and, as the last check
    // shows, is not replaced by the default of 1.
    writeSetting(platform.settings, "OpenGL/Extensions/NV_depth_clamp", 0);
    ASSERT_TRUE(platform.initialise());

    EXPECT_TRUE(OpenGL::supported().NV_depth_clamp);
    EXPECT_FALSE(OpenGL::enabled().NV_depth_clamp);
    EXPECT_TRUE(OpenGL::enabled().EXT_compiled_vertex_array);
    EXPECT_EQ(readSetting(platform.settings, "OpenGL/Extensions/NV_depth_clamp"), 0);
}

TEST(OpenGLExtensionSettings, OnlyValuelessSwitchesGetTheDefault) {
    OfferedExtensions platform("GL_ARB_texture_cube_map GL_ARB_texture_env_dot3 GL_EXT_secondary_color");
    // A path-only node has no value yet; a string node has one (reading as 0).
    platform.settings.path("OpenGL/Extensions/ARB_texture_cube_map");
    platform.settings.path("OpenGL/Extensions/ARB_texture_env_dot3").setString("off");
    // Any value other than 0 should not be needed to be 1: the 5 enables the extension and is kept
    // as it is.
    writeSetting(platform.settings, "OpenGL/Extensions/EXT_secondary_color", 5);
    ASSERT_TRUE(platform.initialise());

    EXPECT_EQ(readSetting(platform.settings, "OpenGL/Extensions/ARB_texture_cube_map"), 1);
    EXPECT_TRUE(OpenGL::enabled().ARB_texture_cube_map);
    EXPECT_EQ(platform.settings.path("OpenGL/Extensions/ARB_texture_env_dot3").kind(), SettingsNode::kString);
    // The string node keeps its kind and reads as 0, so the extension stays off although it is
    // supported.
    EXPECT_FALSE(OpenGL::enabled().ARB_texture_env_dot3);
    EXPECT_EQ(readSetting(platform.settings, "OpenGL/Extensions/EXT_secondary_color"), 5);
    EXPECT_TRUE(OpenGL::enabled().EXT_secondary_color);
}

TEST(OpenGLExtensionSettings, UnsupportedExtensionIgnoresItsSwitch) {
    OfferedExtensions platform("GL_ARB_texture_env_add");
    // A switch can turn a supported extension off but cannot turn on one the driver does not
    // offer.
    writeSetting(platform.settings, "OpenGL/Extensions/NV_depth_clamp", 1);
    ASSERT_TRUE(platform.initialise());
    EXPECT_FALSE(OpenGL::supported().NV_depth_clamp);
    EXPECT_FALSE(OpenGL::enabled().NV_depth_clamp);
}

TEST(OpenGLExtensions, EachInitialisationDetectsAfresh) {
    OfferedExtensions platform("GL_ARB_vertex_buffer_object GL_EXT_depth_bounds_test");
    ASSERT_TRUE(platform.initialise());
    ASSERT_TRUE(OpenGL::enabled().ARB_vertex_buffer_object);
    OpenGL::Finalise();

    // The same platform now offers less than before. Flags or pointers carried over from the first
    // context would show up in the checks below.
    platform.loader.extensions = "GL_EXT_depth_bounds_test";
    ASSERT_TRUE(platform.initialise());
    EXPECT_FALSE(OpenGL::supported().ARB_vertex_buffer_object);
    EXPECT_FALSE(OpenGL::enabled().ARB_vertex_buffer_object);
    EXPECT_EQ(OpenGL::entryPoints().BindBufferARB, nullptr);
    EXPECT_TRUE(OpenGL::enabled().EXT_depth_bounds_test);
}

TEST(OpenGLExtensions, WithoutAPlatformNothingIsCurrentOrSupported) {
    test::LogCapture log;
    // With the platform taken away, Initialise() has nothing to ask and must return false, and the
    // queries below must answer false.
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
    EXPECT_FALSE(OpenGL::Initialise(3));
    EXPECT_FALSE(OpenGL::hasContext());
    EXPECT_FALSE(OpenGL::hasExtension("GL_ARB_multitexture"));
    EXPECT_FALSE(OpenGL::supported().ARB_multitexture);
    // No expectation follows these two calls. The test passes if they return without a context to
    // work on.
    OpenGL::Resize(10, 10);
    OpenGL::Finalise();
}

} // namespace
} // namespace vantolux
