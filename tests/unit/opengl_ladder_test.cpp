// Pixel-format negotiation against scripted drivers: which attempts are
// made, what each writes, when software is accepted, and how it stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/OpenGL.h"
#include "support/ScriptedPixelFormatDriver.h"

namespace vantolux {
namespace {

using test::pixelFormat;
using test::ScriptedPlatform;

// Runs OpenGL::Initialise against a scripted driver and compares the log lines, the driver calls
// and the message boxes with what is expected. The tables below hold the line and the request of
// eleven attempts, and the parameterised cases build their expectations from them by index. A
// ScriptedPlatform is set up before OpenGL is called, since its formats and failure switches
// decide how far the ladder goes. OpenGL keeps its request, description and context between calls,
// so the later tests also look at what one Initialise leaves for Finalise or for the next window.
const std::string kIgnoring = "Ignoring pixel format as it is not hardware accelerated";
const std::string kChooseFailed = "ChoosePixelFormat() failed";
const std::string kDescribeFailed = "DescribePixelFormat() failed";
const std::string kNoFormat = "No pixel format could be found; the window has no OpenGL context";
const std::string kSeriousError = "A serious error has occured and this application may become unstable";

// The line written before each attempt, attempts 0 to 10.
const std::vector<std::string> kStepLines = {
    "",
    "Attempting a pixel format without destination alpha",
    "Attempting a pixel format with 16bit colour buffer",
    "Attempting a pixel format without 8bit stencil buffer",
    "Attempting a pixel format with 16bit depth buffer",
    "Giving up on a hardware accelerated pixel format",
    "Attempting a pixel format without destination alpha",
    "Attempting a pixel format with 16bit colour buffer",
    "Attempting a pixel format without 8bit stencil buffer",
    "Attempting a pixel format with 16bit depth buffer",
    "Could not find a suitable pixel format",
};

// The request of each attempt, as colour/alpha/depth/stencil bits.
const std::vector<std::string> kRequests = {
    "32/8/24/8", "32/0/24/8", "16/0/24/8", "16/0/24/0", "16/0/16/0", "32/8/24/8",
    "32/0/24/8", "16/0/24/8", "16/0/24/0", "16/0/16/0", "16/0/16/0",
};

// Every attempt failing with the same line.
std::vector<std::string> allAttemptsFail(const std::string& failure) {
    // Eleven attempts give eleven failures and ten step lines, as attempt 0 has no line of its
    // own. With the closing kNoFormat that makes 22 lines.
    std::vector<std::string> lines;
    for (const std::string& step : kStepLines) {
        if (!step.empty()) lines.push_back(step);
        lines.push_back(failure);
    }
    lines.push_back(kNoFormat);
    return lines;
}

// Attempts count from 0, so a format taken at attempt n means n + 1 requests: firstRequests(3)
// ends with the 16/0/24/8 of attempt 2. The count must not exceed the eleven entries, as the
// iterator is advanced without a check.
std::vector<std::string> firstRequests(size_t count) { return {kRequests.begin(), kRequests.begin() + count}; }

// Picks the requests out of the mixed call record, in order. The prefix with its space is seven
// characters long, so "choose 32/8/24/8" leaves "32/8/24/8", the form kRequests uses.
std::vector<std::string> chosenRequests(const test::ScriptedPixelFormatDriver& driver) {
    std::vector<std::string> bits;
    for (const std::string& call : driver.calls)
        if (call.rfind("choose ", 0) == 0) bits.push_back(call.substr(7));
    return bits;
}

// One driver and what it should lead to. The cases below fill the fields by position, so a new
// field must be added there in the same order.
struct LadderCase {
    const char* name;
    std::vector<PixelFormatDescriptor> formats;
    // Lets choosing succeed and describing fail, so an attempt is lost at its second step.
    bool describeFails;
    // What Initialise writes after its header, without the indentation.
    std::vector<std::string> lines;
    // Compared in full, so one attempt too many fails the case just as a missing one does.
    std::vector<std::string> requests;
    // Expected both as the result of Initialise and from hasContext afterwards; false also means
    // one message box.
    bool context;
};

// Follows once a format was taken and the context exists. The two cases that run out end with
// kNoFormat instead.
const std::vector<std::string> kContextTail = {"Initialising OpenGL extensions", "Setting default states"};

// Takes the list by value, so it appends to its own copy and callers can pass a braced list.
std::vector<std::string> withTail(std::vector<std::string> lines) {
    lines.insert(lines.end(), kContextTail.begin(), kContextTail.end());
    return lines;
}

class OpenGLLadder : public testing::TestWithParam<LadderCase> {};

TEST_P(OpenGLLadder, WritesEachAttemptAndTakesTheExpectedFormat) {
    const LadderCase& c = GetParam();
    ScriptedPlatform platform;
    // The driver has to be scripted first, because Initialise runs the whole negotiation in one
    // call.
    platform.driver.formats = c.formats;
    platform.driver.describeFails = c.describeFails;

    EXPECT_EQ(OpenGL::Initialise(ScriptedPlatform::kWindow), c.context);

    // The header stands at the margin and the lines after it carry a tab. The cases leave the tab
    // out so that they can reuse the tables unchanged.
    std::vector<std::string> expected = {"OpenGL::Initialise(7)"};
    for (const std::string& line : c.lines) expected.push_back("\t" + line);
    EXPECT_EQ(platform.log.lines(), expected);
    EXPECT_EQ(chosenRequests(platform.driver), c.requests);
    EXPECT_EQ(OpenGL::hasContext(), c.context);
    // A box only when the ladder ran out.
    EXPECT_EQ(platform.messageBox.shown().size(), c.context ? 0u : 1u);
}

// A format with more than was asked for still matches: the generic 32/8/24/8 format answers
// attempts 0 to 4 and is ignored five times. Attempt 5 returns to the full request and accepts
// software, so that format is taken after six requests. The generic format without alpha misses
// attempts 0 and 5, which ask for 8 alpha bits, and is taken at attempt 6. A generic format that
// also has the accelerated flag counts as hardware and is taken at once.
INSTANTIATE_TEST_SUITE_P(
    Drivers, OpenGLLadder,
    testing::Values(
        LadderCase{"HardwareFormatAtOnce", {pixelFormat(32, 8, 24, 8)}, false,
                   withTail({"Hardware accelerated ICD"}), firstRequests(1), true},
        LadderCase{"OnlyWithoutDestinationAlpha", {pixelFormat(32, 0, 24, 8)}, false,
                   withTail({kChooseFailed, kStepLines[1], "Hardware accelerated ICD",
                             "Destination alpha is not supported"}),
                   firstRequests(2), true},
        LadderCase{"SixteenBitNoStencilShallowDepth", {pixelFormat(16, 0, 16, 0)}, false,
                   withTail({kChooseFailed, kStepLines[1], kChooseFailed, kStepLines[2], kChooseFailed, kStepLines[3],
                             kChooseFailed, kStepLines[4], "Hardware accelerated ICD",
                             "Destination alpha is not supported", "Stencil buffer is not supported"}),
                   firstRequests(5), true},
        LadderCase{"OnlyGenericSoftware", {pixelFormat(32, 8, 24, 8, kPfdGenericFormat)}, false,
                   withTail({kIgnoring, kStepLines[1], kIgnoring, kStepLines[2], kIgnoring, kStepLines[3], kIgnoring,
                             kStepLines[4], kIgnoring, kStepLines[5],
                             "Generic software implementation without acceleration"}),
                   firstRequests(6), true},
        LadderCase{"GenericWithMiniClientDriver",
                   {pixelFormat(32, 8, 24, 8, kPfdGenericFormat | kPfdGenericAccelerated)}, false,
                   withTail({"Generic with acceleration MCD"}), firstRequests(1), true},
        LadderCase{"SoftwareWithoutAlphaAfterGivingUp",
                   {pixelFormat(32, 0, 24, 8, kPfdGenericFormat)}, false,
                   withTail({kChooseFailed, kStepLines[1], kIgnoring, kStepLines[2], kIgnoring, kStepLines[3],
                             kIgnoring, kStepLines[4], kIgnoring, kStepLines[5], kChooseFailed, kStepLines[6],
                             "Generic software implementation without acceleration",
                             "Destination alpha is not supported"}),
                   firstRequests(7), true},
        LadderCase{"NothingAtAll", {}, false, allAttemptsFail(kChooseFailed), kRequests, false},
        LadderCase{"DescribeAlwaysFails", {pixelFormat(32, 8, 24, 8)}, true, allAttemptsFail(kDescribeFailed),
                   kRequests, false}),
    [](const testing::TestParamInfo<LadderCase>& info) { return std::string(info.param.name); });

TEST(OpenGLLadderStop, NothingAtAllStopsAfterAttemptTenWithoutAContext) {
    ScriptedPlatform platform;
    ASSERT_FALSE(OpenGL::Initialise(ScriptedPlatform::kWindow));

    // Stops the test here if there is no box, since the next checks index the first one.
    ASSERT_EQ(platform.messageBox.shown().size(), 1u);
    EXPECT_EQ(platform.messageBox.shown()[0].text, kSeriousError);
    EXPECT_EQ(platform.messageBox.shown()[0].caption, "Error");
    EXPECT_EQ(platform.driver.requests.size(), 11u);
    // With no format to choose, the driver must not be asked to describe or set one, nor to create
    // a context.
    for (const std::string& call : platform.driver.calls)
        EXPECT_TRUE(call.rfind("choose", 0) == 0 || call.rfind("deviceForWindow", 0) == 0) << call;

    // Nothing negotiated means nothing for the renderer: no extensions, no stencil.
    EXPECT_EQ(OpenGL::describedPixelFormat().stencilBits, 0);
    EXPECT_FALSE(OpenGL::supported().ARB_multitexture);
    EXPECT_FALSE(OpenGL::enabled().NV_depth_clamp);
    EXPECT_EQ(platform.settings.find("OpenGL"), nullptr);

    // Resize and Finalise keep to what exists: only the device is given back.
    platform.driver.calls.clear();
    // Resize makes no driver call without a context, and Finalise skips makeNoneCurrent and
    // deleteContext. The device was obtained although no format was, so it still has to be
    // released.
    OpenGL::Resize(640, 480);
    OpenGL::Finalise();
    EXPECT_EQ(platform.driver.calls, std::vector<std::string>{"releaseDevice 7"});

    // A second window stops the same way instead of trying for ever.
    platform.driver.requests.clear();
    // The requests were cleared, so 11 counts this run alone, while the message boxes add up to
    // two.
    EXPECT_FALSE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    EXPECT_EQ(platform.driver.requests.size(), 11u);
    EXPECT_EQ(platform.messageBox.shown().size(), 2u);
}

TEST(OpenGLLadderStop, WindowWithoutDeviceRunsOutTheSameWay) {
    ScriptedPlatform platform;
    platform.driver.formats = {pixelFormat(32, 8, 24, 8)};
    // The format would be taken at attempt 0 if there were a device, so the missing device is what
    // makes all eleven attempts fail.
    platform.driver.windowHasDevice = false;
    EXPECT_FALSE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    EXPECT_EQ(platform.driver.requests.size(), 11u);
    EXPECT_FALSE(OpenGL::hasContext());
}

// The reduced request outlives the window. This format misses attempt 0 and attempt 1 with its 16
// colour bits and is taken at attempt 2; the next Initialise asks for 16/0/24/8 straight away.
TEST(OpenGLLadderRequest, SecondInitialisationStartsFromTheReducedRequest) {
    ScriptedPlatform platform;
    platform.driver.formats = {pixelFormat(16, 0, 24, 8)};
    ASSERT_TRUE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    OpenGL::Finalise();
    EXPECT_EQ(chosenRequests(platform.driver), firstRequests(3));
    EXPECT_EQ(OpenGL::pixelFormatRequest().colourBits, 16);
    EXPECT_EQ(OpenGL::pixelFormatRequest().alphaBits, 0);

    platform.driver.calls.clear();
    // The log still holds the first run's lines, so the new ones are cut out by position.
    const size_t linesBefore = platform.log.lines().size();
    ASSERT_TRUE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    EXPECT_EQ(chosenRequests(platform.driver), std::vector<std::string>{"16/0/24/8"});
    const std::vector<std::string> lines = platform.log.lines();
    const std::vector<std::string> second(lines.begin() + long(linesBefore), lines.end());
    // No step line appears, as the first attempt succeeds. The missing alpha is still reported,
    // because that line follows from the format taken and not from the steps.
    const std::vector<std::string> expected = {"OpenGL::Initialise(7)", "\tHardware accelerated ICD",
                                               "\tDestination alpha is not supported",
                                               "\tInitialising OpenGL extensions", "\tSetting default states"};
    EXPECT_EQ(second, expected);
}

// Software is taken at attempt 5, just after the request went back to 32/8/24/8. A later window
// therefore starts from the top again and not from the 16/0/16/0 of attempt 4.
TEST(OpenGLLadderRequest, GivingUpRestoresTheFullRequestForLaterWindows) {
    ScriptedPlatform platform;
    platform.driver.formats = {pixelFormat(32, 8, 24, 8, kPfdGenericFormat)};
    ASSERT_TRUE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    const PixelFormatDescriptor& request = OpenGL::pixelFormatRequest();
    EXPECT_EQ(request.colourBits, 32);
    EXPECT_EQ(request.alphaBits, 8);
    EXPECT_EQ(request.depthBits, 24);
    EXPECT_EQ(request.stencilBits, 8);
    // The generic flag belongs to the format that was found, not to the request, so it shows up in
    // the description alone.
    EXPECT_EQ(request.flags, uint32_t(kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer));
    EXPECT_EQ(OpenGL::describedPixelFormat().flags & kPfdGenericFormat, uint32_t(kPfdGenericFormat));
}

// A failed SetPixelFormat is reported but does not cost an attempt: no step line follows, the
// context is still created and Initialise returns true.
TEST(OpenGLContextCalls, SetPixelFormatFailureShowsTheBoxAndCarriesOn) {
    ScriptedPlatform platform;
    platform.driver.formats = {pixelFormat(32, 8, 24, 8)};
    platform.driver.setFails = true;

    EXPECT_TRUE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    const std::vector<std::string> expected = {
        "OpenGL::Initialise(7)",         "\tSetPixelFormat failed", "\tHardware accelerated ICD",
        "\tInitialising OpenGL extensions", "\tSetting default states"};
    EXPECT_EQ(platform.log.lines(), expected);
    ASSERT_EQ(platform.messageBox.shown().size(), 1u);
    EXPECT_EQ(platform.messageBox.shown()[0].text, kSeriousError);
    EXPECT_EQ(platform.messageBox.shown()[0].caption, "Error");
}

TEST(OpenGLContextCalls, InitialiseAndFinaliseDriveTheDriverInOrder) {
    ScriptedPlatform platform;
    // The first format is too small for 32/8/24/8 and the driver counts from 1, so "describe 2"
    // and "set 2" show that the chosen number is passed on.
    platform.driver.formats = {pixelFormat(16, 0, 16, 0), pixelFormat(32, 8, 24, 8)};
    ASSERT_TRUE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    OpenGL::Resize(320, 200);
    OpenGL::Finalise();

    // The format must be set before the context is created, and the context is released from the
    // thread before it is deleted. The device goes last. Resize adds no driver call.
    const std::vector<std::string> calls = {"deviceForWindow 7", "choose 32/8/24/8", "describe 2", "set 2",
                                            "createContext",     "makeCurrent",      "makeNoneCurrent",
                                            "deleteContext",     "releaseDevice 7"};
    EXPECT_EQ(platform.driver.calls, calls);
    EXPECT_EQ(OpenGL::describedPixelFormat().colourBits, 32);

    const std::vector<std::string> tail = {"OpenGL::Resize(320, 200)", "OpenGL::Finalise()",
                                           "\tDestroying OpenGL context", "\tOpenGL context destroyed"};
    const std::vector<std::string> lines = platform.log.lines();
    // Without four lines the iterator below would start before the beginning of the log.
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(tail.size()), lines.end()), tail);
    EXPECT_FALSE(OpenGL::hasContext());
}

TEST(OpenGLContextCalls, ContextThatCannotBeCreatedLeavesEveryExtensionOff) {
    ScriptedPlatform platform;
    platform.driver.formats = {pixelFormat(32, 8, 24, 8)};
    platform.driver.createContextFails = true;
    // Both extensions are on offer, so the false values below come from the missing context and
    // not from the loader.
    platform.loader.extensions = "GL_ARB_multitexture GL_NV_depth_clamp";

    EXPECT_FALSE(OpenGL::Initialise(ScriptedPlatform::kWindow));
    EXPECT_FALSE(OpenGL::hasContext());
    EXPECT_FALSE(OpenGL::supported().ARB_multitexture);
    EXPECT_FALSE(OpenGL::supported().NV_depth_clamp);
    EXPECT_EQ(platform.settings.find("OpenGL"), nullptr);

    platform.driver.calls.clear();
    // With no context to delete, Finalise gives back the device and nothing more.
    OpenGL::Finalise();
    EXPECT_EQ(platform.driver.calls, std::vector<std::string>{"releaseDevice 7"});
}

} // namespace
} // namespace vantolux
