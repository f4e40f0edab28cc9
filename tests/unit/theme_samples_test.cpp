// Every theme plays every sample scene for 500 frames on the headless context
// as a screen-saver window would: caching, initialise, frames on a clock that
// moves 40 ms per frame, finalise. OpenGL must report no error on any frame;
// the sanitizer build checks memory and leaks on the same runs.
#include <gtest/gtest.h>

#include "io/MemoryInputStream.h"
#include "render/GLHeaders.h"
#include "scene/PackageReader.h"
#include "settings/SettingsNode.h"
#include "support/HeadlessContext.h"
#include "support/PackTesting.h"
#include "support/ScriptedClock.h"
#include "support/TestSupport.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

constexpr uint32_t kFrames = 500;
constexpr uint32_t kStepMilliseconds = 40;

struct SampleRun {
    const char* sample;
    uint32_t theme;
};

std::string runName(const ::testing::TestParamInfo<SampleRun>& info) {
    static const char* const kThemes[] = {"Dynamics", "Movie", "Logo"};
    return std::string(info.param.sample) + "_" + kThemes[info.param.theme];
}

std::vector<SampleRun> allRuns() {
    std::vector<SampleRun> runs;
    for (const char* sample : test::kSampleNames)
        for (uint32_t theme : {kThemeDynamics, kThemeMovie, kThemeLogo}) runs.push_back({sample, theme});
    return runs;
}

class ThemeOnSample : public ::testing::TestWithParam<SampleRun> {
protected:
    test::SceneGuard guard;
    ~ThemeOnSample() override { releaseTheme(); }

    // Reads the sample with the wanted theme in place of its own, so the
    // package's settings override that theme's defaults as they would its own.
    void load() {
        const std::vector<uint8_t> bytes = test::readBytes(test::samplePath(GetParam().sample, ".pkg"));
        ASSERT_FALSE(bytes.empty()) << "the samples are built with the tests";
        MemoryInputStream stream(bytes);
        PackageReadOptions options;
        const uint32_t wanted = GetParam().theme;
        options.readTheme = [wanted](uint32_t, InputStream& s) { readTheme(wanted, s); };
        readPackage(stream, settingsRoot(), options);
        buildRenderableModels();
        ASSERT_NE(currentTheme(), nullptr);
    }
};

TEST_P(ThemeOnSample, PlaysFiveHundredFramesWithoutAnError) {
    load();
    test::HeadlessContext context(48, 36);
    ASSERT_TRUE(context.initialised());
    for (auto& geometry : scene().geometries) geometry->cache();
    for (auto& texture : scene().textures) texture->bind();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "caching";

    test::InstalledScriptedClock clock(0);
    test::LogCapture quiet;  // a Dynamics run logs every recycled body
    Theme& theme = *currentTheme();
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        clock.advance(kStepMilliseconds);
        if (frame == 0) theme.initialise();
        theme.frame();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << frame;
    }
    theme.finalise();
    for (auto& texture : scene().textures) texture->uncache();
    for (auto& geometry : scene().geometries) geometry->uncache();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "teardown";
}

INSTANTIATE_TEST_SUITE_P(Samples, ThemeOnSample, ::testing::ValuesIn(allRuns()), runName);

} // namespace
} // namespace vantolux
