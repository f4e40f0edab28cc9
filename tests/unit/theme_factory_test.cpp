// The theme factory and the current theme: which theme a selector makes, what
// each tells the configuration dialog, the defaults its constructor writes and
// the package bytes it leaves for the playback block.
#include <gtest/gtest.h>

#include "io/MemoryInputStream.h"
#include "io/OutputStream.h"
#include "io/StreamFields.h"
#include "scene/PackageReader.h"
#include "settings/SettingsNode.h"
#include "support/TestSupport.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

// Releases the program's theme before and after a test.
struct ThemeGuard {
    ThemeGuard() { releaseTheme(); }
    ~ThemeGuard() { releaseTheme(); }
};

// The selector followed by what the package holds next (the playback block's
// first field, frames per second).
std::vector<uint8_t> selectorThenPlayback(uint32_t selector, uint32_t framesPerSecond = 0xA5A5A5A5u) {
    VectorOutputStream out;
    writeU32(out, selector);
    writeU32(out, framesPerSecond);
    return out.take();
}

struct ThemeFacts {
    uint32_t selector;
    uint16_t dialog;
    int32_t previewWidth;
    int32_t previewHeight;
};

class ThemeFactoryFacts : public ::testing::TestWithParam<ThemeFacts> {
protected:
    ThemeGuard guard;
};

TEST_P(ThemeFactoryFacts, SelectorMakesTheThemeWithItsDialogPreviewAndSelector) {
    const ThemeFacts& facts = GetParam();
    const std::vector<uint8_t> bytes = selectorThenPlayback(facts.selector);
    MemoryInputStream stream(bytes);
    readThemeSelector(stream);

    Theme* theme = currentTheme();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->dialogTemplate(), facts.dialog);
    EXPECT_EQ(theme->previewWidth(), facts.previewWidth);
    EXPECT_EQ(theme->previewHeight(), facts.previewHeight);
    EXPECT_EQ(theme->previewLeft(), 12);
    EXPECT_EQ(theme->previewTop(), 12);

    // readData takes nothing: the playback block follows the selector directly.
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_EQ(readU32(stream), 0xA5A5A5A5u);

    VectorOutputStream written;
    theme->writeSelector(written);
    EXPECT_EQ(written.bytes(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4));
}

INSTANTIATE_TEST_SUITE_P(Selectors, ThemeFactoryFacts,
                         ::testing::Values(ThemeFacts{kThemeDynamics, 347, 260, 260},
                                           ThemeFacts{kThemeMovie, 346, 320, 260},
                                           ThemeFacts{kThemeLogo, 348, 260, 260}));

TEST(ThemeFactory, UnknownSelectorReleasesTheCurrentThemeAndMakesNone) {
    ThemeGuard guard;
    const std::vector<uint8_t> logo = selectorThenPlayback(kThemeLogo);
    MemoryInputStream first(logo);
    readThemeSelector(first);
    ASSERT_NE(currentTheme(), nullptr);

    for (uint32_t selector : {3u, 0xFFFFFFFFu}) {
        const std::vector<uint8_t> bytes = selectorThenPlayback(selector);
        MemoryInputStream stream(bytes);
        readThemeSelector(stream);
        EXPECT_EQ(currentTheme(), nullptr) << "selector " << selector;
        EXPECT_EQ(stream.position(), 4u);
    }
}

TEST(ThemeFactory, EachReadReplacesTheThemeObject) {
    ThemeGuard guard;
    MemoryInputStream none({});
    readTheme(kThemeMovie, none);
    ASSERT_NE(currentTheme(), nullptr);
    EXPECT_EQ(currentTheme()->dialogTemplate(), 346);
    readTheme(kThemeLogo, none);
    ASSERT_NE(currentTheme(), nullptr);
    EXPECT_EQ(currentTheme()->dialogTemplate(), 348);
    releaseTheme();
    EXPECT_EQ(currentTheme(), nullptr);
    releaseTheme();  // releasing nothing is harmless
}

struct DefaultCase {
    uint32_t selector;
    const char* path;
    int32_t value;
};

class ThemeDefaults : public ::testing::TestWithParam<DefaultCase> {
protected:
    ThemeGuard guard;
};

TEST_P(ThemeDefaults, ConstructorWritesTheSettingDefaultOverWhatWasThere) {
    const DefaultCase& c = GetParam();
    writeSetting(settingsRoot(), c.path, 777);
    MemoryInputStream none({});
    readTheme(c.selector, none);
    const SettingsNode& node = settingsRoot().path(c.path);
    EXPECT_EQ(node.kind(), SettingsNode::kInteger);
    EXPECT_EQ(node.integer(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Keys, ThemeDefaults,
                         ::testing::Values(DefaultCase{kThemeDynamics, "Theme/Dynamics/Objects", 500},
                                           DefaultCase{kThemeDynamics, "Theme/Dynamics/Speed", 500},
                                           DefaultCase{kThemeDynamics, "Theme/Dynamics/Size", 0},
                                           DefaultCase{kThemeDynamics, "Theme/Dynamics/Type", 1},
                                           DefaultCase{kThemeMovie, "Theme/Movie/Camera", 0},
                                           DefaultCase{kThemeLogo, "Theme/Logo/Rotation", 500},
                                           DefaultCase{kThemeLogo, "Theme/Logo/Speed", 500},
                                           DefaultCase{kThemeLogo, "Theme/Logo/Size", 500}));

// Through the package reader, as the loader thread reads it: the theme's
// defaults come first, then the package's settings block overrides them.
TEST(ThemeFactory, PackageSettingsOverrideTheThemeDefaults) {
    ThemeGuard guard;
    test::SceneGuard scene;
    test::PackageParts parts;
    test::fillMinimal(parts);
    parts.themeSelector = kThemeLogo;
    writeSetting(parts.settings, "Theme/Logo/Speed", 120);
    const std::vector<uint8_t> bytes = parts.write();

    MemoryInputStream stream(bytes);
    PackageReadOptions options;
    options.readTheme = readTheme;
    // The theme writes its defaults into the program's settings root; the
    // package block is read into the same tree.
    const PackageLayout layout = readPackage(stream, settingsRoot(), options);
    ASSERT_NE(currentTheme(), nullptr);
    EXPECT_EQ(currentTheme()->dialogTemplate(), 348);
    EXPECT_EQ(layout.playback, layout.theme + 4) << "the theme read no data of its own";
    EXPECT_EQ(readSetting(settingsRoot(), "Theme/Logo/Speed"), 120);
    EXPECT_EQ(readSetting(settingsRoot(), "Theme/Logo/Rotation"), 500);
}

} // namespace
} // namespace vantolux
