// vantolux-render --theme: the package's theme drawing frames on a scripted
// clock, as the screen saver would, with its log on standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "render/RenderCommand.h"
#include "scene/PackageWriter.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

using render::parseRenderArguments;
using render::runRender;

// Tests the render command's theme mode, first its argument rules and then whole runs. The
// argument cases append options to a small valid command line and expect either success or a given
// part of the error text. The runs call runRender on a package with a fresh folder as output, then
// check the exit status, the PNG names and the captured log. The current theme is global, so the
// fixture releases it after each test, even one that stopped early.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;  // a part of the message; null when the arguments are fine
};

class ThemeModeArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ThemeModeArguments, AreCheckedTogether) {
    std::string error;
    // The input and --out are already valid, so only the case's own arguments decide the result.
    std::vector<std::string> arguments{"saver.vtx", "--out", "frames"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const auto options = parseRenderArguments(arguments, error);
    if (!GetParam().error) {
        ASSERT_TRUE(options) << error;
        return;
    }
    EXPECT_FALSE(options);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// --frames has two forms: a range such as 0:9:3 for a scene and a plain count for a theme. Which
// one is right depends on --theme, which may come later on the line, as in ThemeWithCountAndStep.
// A step of 0 is accepted, a count of 0 is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemeModeArguments,
    ::testing::Values(ArgumentCase{"ThemeAlone", {"--theme"}, nullptr},
                      ArgumentCase{"ThemeWithCountAndStep", {"--frames", "12", "--step-ms", "0", "--theme"}, nullptr},
                      ArgumentCase{"SceneRangeStillWorks", {"--frames", "0:9:3"}, nullptr},
                      ArgumentCase{"RangeWithTheme", {"--theme", "--frames", "0:9"}, "with --theme give a count"},
                      ArgumentCase{"CountWithoutTheme", {"--frames", "12"}, "--frames N needs --theme"},
                      ArgumentCase{"StepWithoutTheme", {"--step-ms", "40"}, "--step-ms needs --theme"},
                      ArgumentCase{"CameraWithTheme", {"--theme", "--camera", "1"}, "the theme picks its camera"},
                      ArgumentCase{"ZeroFrames", {"--theme", "--frames", "0"}, "a frame count of at least 1"},
                      ArgumentCase{"NegativeStep", {"--theme", "--step-ms", "-40"}, "whole number of milliseconds"},
                      ArgumentCase{"StepMissing", {"--theme", "--step-ms"}, "--step-ms needs milliseconds"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST derives from testing::Test, not from the parameterised class of the same name.
TEST(ThemeModeArguments, CountAndStepAreKept) {
    std::string error;
    const auto options =
        parseRenderArguments({"saver.vtx", "--out", "d", "--theme", "--frames", "7", "--step-ms", "125"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->theme);
    EXPECT_EQ(options->themeFrames, 7u);
    EXPECT_EQ(options->stepMilliseconds, 125u);
    // The count goes to themeFrames; the scene range stays empty.
    EXPECT_FALSE(options->frames);
}

class ThemeModeRun : public ::testing::Test {
protected:
    test::SceneGuard guard;
    test::TempFile output{"marker"};  // its fresh folder receives the frames
    // Must be declared after output, because members are initialised in that order and this one
    // reads its path.
    std::filesystem::path directory = std::filesystem::path(output.path()).parent_path();

    // The body runs before the members are destroyed, so the theme goes while the scene guard
    // still stands.
    ~ThemeModeRun() override { releaseTheme(); }

    std::vector<std::string> frameFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
        // Directory order is unspecified; with zero-padded numbers, name order is frame order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

size_t countLines(const std::vector<std::string>& lines, const std::string& text) {
    // Leading tabs are ignored, so a message matches at any indentation, but the rest must be
    // equal. The npos test comes first because substr would throw on a line that is empty or all
    // tabs.
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find_first_not_of('\t') != std::string::npos && line.substr(line.find_first_not_of('\t')) == text;
    }));
}

TEST_F(ThemeModeRun, LogoSampleWritesOneFilePerDisplayedFrame) {
    test::LogCapture log;
    const test::ToolRun run = test::runTool(runRender, {test::samplePath("logo", ".vtx"), "--out", directory.string(),
                                                        "--theme", "--size", "40x30", "--frames", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(frameFiles(), (std::vector<std::string>{"frame-00000.png", "frame-00001.png", "frame-00002.png"}));
    EXPECT_EQ(countLines(log.lines(), "Theme_Logo::Initialise()"), 1u) << "initialise runs once, on the first frame";
    EXPECT_NE(run.out.find("Rendered 3 frames"), std::string::npos);
    // Checked before the fixture's destructor, which would release the theme anyway.
    EXPECT_EQ(currentTheme(), nullptr) << "the run releases its theme";
}

TEST_F(ThemeModeRun, DynamicsSampleLogsOneResetPerBodyOfTheSetSettings) {
    test::LogCapture log;
    // Objects 100 and Size 0: 0.1 × 100 + 1 = 11 bodies.
    const test::ToolRun run =
        test::runTool(runRender, {test::samplePath("dynamics", ".vtx"), "--out", directory.string(), "--theme",
                                  "--size", "40x30", "--frames", "1", "--set", "Theme/Dynamics/Objects=100", "--set",
                                  "Theme/Dynamics/Size=0"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Counted inside the rebuild: the frame may recycle bodies as well.
    const std::vector<std::string> lines = log.lines();
    const auto first = std::find(lines.begin(), lines.end(), "\t\tReseting models");
    // The search starts at first, so it finds the end marker that follows it. If the opening line
    // is missing, first is already the end and so is last, and the assertion below catches both
    // cases.
    const auto last = std::find(first, lines.end(), "\t\tModels reset");
    ASSERT_NE(last, lines.end());
    EXPECT_EQ(countLines({first, last}, "Theme_Dynamics::resetModel()"), 11u);
    EXPECT_EQ(countLines(log.lines(), "Theme_Dynamics::finalise()"), 1u);
}

TEST_F(ThemeModeRun, PackageWithoutAThemeFails) {
    test::PackageParts parts;
    test::fillMinimal(parts);
    // A selector that stands for no theme, in an otherwise minimal package.
    parts.themeSelector = 3;
    test::TempFile saver("saver.vtx");
    saver.write(compressPackage(parts.write()));
    const test::ToolRun run = test::runTool(runRender, {saver.path(), "--out", directory.string(), "--theme"});
    EXPECT_EQ(run.status, render::kExitFailed);
    EXPECT_NE(run.err.find("names no theme"), std::string::npos) << run.err;
    // The run must fail before it writes a frame.
    EXPECT_TRUE(frameFiles().empty());
}

} // namespace
} // namespace vantolux
