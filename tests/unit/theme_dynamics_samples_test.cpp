// The Dynamics theme over every sample scene, headless: 500 frames each with
// the package's own settings, without an OpenGL error, with every body whole
// and the count the sliders give. The sanitizer build checks for leaks.
#include <gtest/gtest.h>

#include <cmath>

#include "io/MemoryInputStream.h"
#include "render/GLHeaders.h"
#include "scene/PackageReader.h"
#include "settings/SettingsNode.h"
#include "shell/Log.h"
#include "support/DynamicsStage.h"
#include "support/PackTesting.h"

namespace vantolux {
namespace {

class DynamicsSampleTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DynamicsSampleTest, Runs500FramesCleanly) {
    test::SceneGuard guard;
    test::InstalledScriptedClock clock;
    Theme_Dynamics theme;  // its defaults first, the package's settings over them
    const std::vector<uint8_t> bytes = test::readBytes(test::samplePath(GetParam(), ".pkg"));
    ASSERT_FALSE(bytes.empty()) << GetParam();
    MemoryInputStream stream(bytes);
    readPackage(stream, settingsRoot());
    buildRenderableModels();

    test::HeadlessContext context(64, 48);
    ASSERT_TRUE(context.initialised());
    for (auto& geometry : scene().geometries) geometry->cache();
    for (auto& texture : scene().textures) texture->bind();
    Log::setConsole(nullptr);

    theme.initialise();
    const size_t count = theme.bodies().size();
    EXPECT_EQ(count, dynamicsBodyCount(sliderFraction(readSetting(settingsRoot(), Theme_Dynamics::kObjectsSetting)),
                                       sliderFraction(readSetting(settingsRoot(), Theme_Dynamics::kSizeSetting))));
    for (int frame = 0; frame < 500; ++frame) {
        clock.advance(40);
        theme.frame();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << frame;
        ASSERT_EQ(theme.bodies().size(), count);
        for (const PhysicsBody& body : theme.bodies()) {
            const Vec3 p = test::boxPosition(body);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << frame;
        }
    }
    theme.finalise();
    Log::setConsole(stdout);
    for (auto& texture : scene().textures) texture->uncache();
    for (auto& geometry : scene().geometries) geometry->uncache();
}

INSTANTIATE_TEST_SUITE_P(Samples, DynamicsSampleTest, ::testing::ValuesIn(test::kSampleNames),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace vantolux
