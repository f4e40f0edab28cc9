// The Dynamics theme over its own sample scene with the package's settings:
// through 500 frames the body count stays the one the sliders give and every
// body keeps a position that is a number. (Every theme on every sample,
// checked for OpenGL errors and leaks, is the theme samples test.)
#include <gtest/gtest.h>

#include <cmath>

#include "io/MemoryInputStream.h"
#include "scene/PackageReader.h"
#include "settings/SettingsNode.h"
#include "support/DynamicsStage.h"
#include "support/PackTesting.h"

namespace vantolux {
namespace {

TEST(DynamicsSample, BodiesStayWholeForFiveHundredFrames) {
    test::QuietLog quiet;
    test::SceneGuard guard;
    test::InstalledScriptedClock clock;
    Theme_Dynamics theme;  // its defaults first, the package's settings over them
    const std::vector<uint8_t> bytes = test::readBytes(test::samplePath("dynamics", ".pkg"));
    ASSERT_FALSE(bytes.empty());
    MemoryInputStream stream(bytes);
    readPackage(stream, settingsRoot());
    buildRenderableModels();

    test::HeadlessContext context(64, 48);
    ASSERT_TRUE(context.initialised());
    for (auto& geometry : scene().geometries) geometry->cache();
    for (auto& texture : scene().textures) texture->bind();

    theme.initialise();
    const size_t count = theme.bodies().size();
    EXPECT_EQ(count, dynamicsBodyCount(sliderFraction(readSetting(settingsRoot(), Theme_Dynamics::kObjectsSetting)),
                                       sliderFraction(readSetting(settingsRoot(), Theme_Dynamics::kSizeSetting))));
    EXPECT_GT(count, 1u);
    for (int frame = 0; frame < 500; ++frame) {
        clock.advance(40);
        theme.frame();
        ASSERT_EQ(theme.bodies().size(), count);
        for (const PhysicsBody& body : theme.bodies()) {
            const Vec3 p = test::boxPosition(body);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << frame;
        }
    }
    theme.finalise();
    for (auto& texture : scene().textures) texture->uncache();
    for (auto& geometry : scene().geometries) geometry->uncache();
}

} // namespace
} // namespace vantolux
