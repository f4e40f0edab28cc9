// vantolux-render: its arguments, and whole runs on small packages: frames
// written as PNG files, damaged and invalid packages refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "io/MemoryInputStream.h"
#include "render/ImageDecoder.h"
#include "render/RenderCommand.h"
#include "scene/PackageWriter.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using render::FrameRange;
using render::parseRenderArguments;
using render::RenderOptions;
using render::runRender;

// The name becomes the suffix of the generated test's name, so it must be unique in the list and
// made of letters and digits.
struct BadArguments {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;  // a part of the message
};

class RenderToolUsage : public ::testing::TestWithParam<BadArguments> {};

// The same arguments go through the parser alone and then through the whole command. The fixture
// writes no a.vtx, so the usage exit code also shows that bad arguments are refused before the
// package matters.
TEST_P(RenderToolUsage, BadArgumentsAreAUsageErrorThatSaysWhy) {
    std::string error;
    EXPECT_FALSE(parseRenderArguments(GetParam().arguments, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;

    // The usage text is expected on the error stream, so out is kept apart and not mixed into the
    // check.
    std::ostringstream out, err;
    EXPECT_EQ(runRender(GetParam().arguments, out, err), render::kExitUsage);
    EXPECT_NE(err.str().find("usage: vantolux-render"), std::string::npos);
}

// Each row has one fault, so the expected text can't come from another complaint. "0x240" means
// width 0 and height 240, not a hexadecimal number, and "5:2" fails because the first frame lies
// after the last.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderToolUsage,
    ::testing::Values(BadArguments{"NoFile", {"--out", "d"}, "no FILE"},
                      BadArguments{"NoOut", {"a.vtx"}, "no --out"},
                      BadArguments{"OutWithoutFolder", {"a.vtx", "--out"}, "--out needs"},
                      BadArguments{"SizeWithoutX", {"a.vtx", "--out", "d", "--size", "320"}, "--size 320"},
                      BadArguments{"ZeroSize", {"a.vtx", "--out", "d", "--size", "0x240"}, "--size 0x240"},
                      BadArguments{"HugeSize", {"a.vtx", "--out", "d", "--size", "9000x10"}, "--size 9000x10"},
                      BadArguments{"BackwardsFrames", {"a.vtx", "--out", "d", "--frames", "5:2"}, "--frames 5:2"},
                      BadArguments{"ZeroStep", {"a.vtx", "--out", "d", "--frames", "1:4:0"}, "--frames 1:4:0"},
                      BadArguments{"NegativeFrame", {"a.vtx", "--out", "d", "--frames", "-1:4"}, "--frames -1:4"},
                      BadArguments{"CameraNotANumber", {"a.vtx", "--out", "d", "--camera", "one"}, "--camera one"},
                      BadArguments{"SettingWithoutValue", {"a.vtx", "--out", "d", "--set", "Debug/Log"}, "--set"},
                      BadArguments{"SettingNotAnInteger", {"a.vtx", "--out", "d", "--set", "Debug/Log=yes"}, "--set"},
                      BadArguments{"SettingWithoutPath", {"a.vtx", "--out", "d", "--set", "=1"}, "--set =1"},
                      BadArguments{"UnknownOption", {"a.vtx", "--out", "d", "--fast"}, "--fast"},
                      BadArguments{"TwoFiles", {"a.vtx", "b.vtx", "--out", "d"}, "b.vtx"}),
    [](const auto& info) { return std::string(info.param.name); });

// The values all differ from the defaults checked in the next test, so an option that was parsed
// but not stored would show up here.
TEST(RenderToolArguments, EveryOptionIsRead) {
    std::string error;
    const auto options =
        parseRenderArguments({"saver.scr", "--out", "frames", "--size", "64x48", "--frames", "3:9:2", "--camera", "2",
                              "--set", "Renderer/Shadows=1", "--set", "OpenGL/Extensions/NV_depth_clamp=0"},
                             error);
    // This must be an ASSERT: the lines below dereference the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->package, "saver.scr");
    EXPECT_EQ(options->outputDirectory, "frames");
    EXPECT_EQ(options->width, 64u);
    EXPECT_EQ(options->height, 48u);
    ASSERT_TRUE(options->frames);
    EXPECT_EQ(options->frames->first, 3u);
    EXPECT_EQ(options->frames->last, 9u);
    EXPECT_EQ(options->frames->step, 2u);
    EXPECT_EQ(options->camera, 2);
    // Repeated --set options add up in command line order. The path is what stands before the
    // equals sign, slashes included, and the value after it is an integer.
    const std::vector<std::pair<std::string, int32_t>> settings = {{"Renderer/Shadows", 1},
                                                                   {"OpenGL/Extensions/NV_depth_clamp", 0}};
    EXPECT_EQ(options->settings, settings);
}

TEST(RenderToolArguments, DefaultsAreTheWholePlaybackAt320By240) {
    std::string error;
    const auto options = parseRenderArguments({"saver.scr", "--out", "frames"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->width, 320u);
    EXPECT_EQ(options->height, 240u);
    // No --frames was given, so the range comes from the frame count. The last frame is inclusive,
    // hence 49 for a playback of 50.
    const FrameRange all = render::framesToRender(*options, 50);
    EXPECT_EQ(all.first, 0u);
    EXPECT_EQ(all.last, 49u);
    EXPECT_EQ(all.step, 1u);
    RenderOptions single = *options;
    // A given range takes precedence over the whole playback; first and last being equal means a
    // single frame.
    single.frames = FrameRange{7, 7, 1};
    EXPECT_EQ(render::framesToRender(single, 50).first, 7u);
}

// Padding with zeros keeps the alphabetical order of the files equal to the frame order up to
// frame 99999.
TEST(RenderToolArguments, FramesAreNamedByTheirSceneFrameInFiveDigits) {
    EXPECT_EQ(render::frameFileName("out", 7), (std::filesystem::path("out") / "frame-00007.png").string());
    EXPECT_EQ(render::frameFileName("out", 12345), (std::filesystem::path("out") / "frame-12345.png").string());
}

// A folder with a small packaged scene in it, and a folder for frames.
class RenderToolRun : public ::testing::Test {
protected:
    test::SceneGuard guard;
    test::TempFile package{"scene.vtx"};
    // Members are initialised in declaration order and this one reads package.path(), so package
    // has to stay above it.
    std::filesystem::path frames = std::filesystem::path(package.path()).parent_path() / "frames";
    std::ostringstream out, err;

    // The change is applied before the parts are serialised and compressed. A test can therefore
    // make the contents invalid while the compressed data around them stays intact.
    void writeScene(const std::function<void(test::PackageParts&)>& change = {}) {
        test::PackageParts parts;
        test::fillSmallScene(parts);
        // Calling an empty std::function throws std::bad_function_call, and the default argument
        // is an empty one.
        if (change) change(parts);
        package.write(compressPackage(parts.write()));
    }

    // The package and output folder come first and the extra options after them. Both streams keep
    // their text between calls, so a second run in one test would append to the first one's
    // output.
    int run(std::vector<std::string> extra) {
        std::vector<std::string> arguments{package.path(), "--out", frames.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runRender(arguments, out, err);
    }

    // Read back through the runtime's own decoder.
    Image readFrame(uint32_t frame) const {
        // Binary mode keeps the PNG bytes unchanged on platforms that translate line endings.
        std::ifstream in(render::frameFileName(frames.string(), frame), std::ios::binary);
        // The extra parentheses stop this from being parsed as a function declaration. A file that
        // can't be opened gives an empty vector here, not an exception.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        MemoryInputStream stream(bytes);
        Image image;
        std::string failure;
        // ASSERT can't be used in a function that returns a value, so a failed decode is recorded
        // and the image is returned anyway. Callers check its size before they touch pixels.
        EXPECT_TRUE(decodePng(stream, image, &failure)) << failure;
        return image;
    }
};

// The range 2:8:3 gives frames 2, 5 and 8. The last one counts because the end is inclusive.
TEST_F(RenderToolRun, WritesOnePngPerRequestedFrameShowingTheScene) {
    writeScene();
    test::LogCapture log;
    ASSERT_EQ(run({"--size", "40x30", "--frames", "2:8:3"}), render::kExitOk) << err.str();
    EXPECT_NE(out.str().find("Rendered 3 frames into"), std::string::npos) << out.str();
    EXPECT_NE(log.text().find("OpenGL::Initialise("), std::string::npos);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) names.push_back(entry.path().filename());
    // directory_iterator returns entries in no specified order. Comparing the whole sorted list
    // also catches files that should not be there.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-00002.png", "frame-00005.png", "frame-00008.png"}));

    const Image image = readFrame(5);
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 30u);
    ASSERT_EQ(image.format, kRGB);
    // The scene's background colour (0.1, 0.2, 0.3) in the corner.
    EXPECT_NEAR(image.pixels[0], 26, 2);
    // The bytes are the colour times 255: 25.5, 51 and 76.5. The tolerance of 2 absorbs rounding
    // in the renderer.
    EXPECT_NEAR(image.pixels[1], 51, 2);
    EXPECT_NEAR(image.pixels[2], 77, 2);
}

TEST_F(RenderToolRun, SettingsGiveWayToTheCommandLine) {
    writeScene();
    ASSERT_EQ(run({"--size", "8x8", "--frames", "0:0", "--set", "Theme/Dynamics/Objects=5", "--camera", "4"}),
              render::kExitOk)
        << err.str();
    // Read from the shared settings tree after the run, so the value given with --set must have
    // outlasted the loading of the package.
    EXPECT_EQ(readSetting(settingsRoot(), "Theme/Dynamics/Objects"), 5);
    EXPECT_TRUE(std::filesystem::exists(render::frameFileName(frames.string(), 0)));
}

TEST_F(RenderToolRun, DamagedPackageIsReportedAndNothingIsDrawn) {
    writeScene();
    std::vector<uint8_t> bytes = package.read();
    // Half of the compressed file is missing, so the failure lies in the data itself and the
    // message can name an offset.
    bytes.resize(bytes.size() / 2);
    package.write(bytes);
    EXPECT_EQ(run({"--frames", "0:0"}), render::kExitFailed);
    EXPECT_NE(err.str().find("damaged package: offset "), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(render::frameFileName(frames.string(), 0)));
}

TEST_F(RenderToolRun, InvalidPackageIsReportedWithItsProblems) {
    // This package unpacks properly; it is refused for what it holds. The message must repeat the
    // index 7 so that the bad reference can be found.
    writeScene([](test::PackageParts& parts) { parts.tables.models[1]->geometry = 7; });
    EXPECT_EQ(run({"--frames", "0:0"}), render::kExitFailed);
    EXPECT_NE(err.str().find("invalid package"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("geometry 7"), std::string::npos) << err.str();
}

// writeScene is left out on purpose, so no package has been written at that path.
TEST_F(RenderToolRun, MissingFileIsReported) {
    EXPECT_EQ(run({"--frames", "0:0"}), render::kExitFailed);
    EXPECT_NE(err.str().find(package.path()), std::string::npos) << err.str();
}

TEST_F(RenderToolRun, UnwritableOutputIsReported) {
    writeScene();
    // A path below a regular file can't become a folder, whatever rights the user running the
    // tests has. run() reads frames at each call, so the new value takes effect.
    frames = std::filesystem::path(package.path()) / "inside-a-file";
    EXPECT_EQ(run({"--frames", "0:0"}), render::kExitFailed);
    EXPECT_NE(err.str().find("cannot create"), std::string::npos) << err.str();
}

} // namespace
} // namespace vantolux
