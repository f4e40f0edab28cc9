// The primary monitor's mode changed alone through the per-output RandR
// calls, on a scripted screen: the other monitors stay lit where they are,
// the screen grows first where the mode needs it, and everything comes back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platforms/x11/PrimaryModeChange.h"

namespace vantolux {
namespace {

// A screen that checks what a server checks: a CRTC must fit in the screen,
// and the screen must hold every lit CRTC.
class ScriptedOutputs final : public RandROutputControl {
public:
    // Returning false plays a server without the per-output calls; the caller's layout is then
    // left untouched. Otherwise the caller gets a copy of the screen as it stands now, including
    // edits a test made directly to its fields.
    bool readLayout(ScreenLayout& layout) override {
        if (!perOutput) return false;
        layout = screen;
        return true;
    }
    // The call is logged before the check, so a refused request shows up in calls too. Dark CRTCs
    // (mode 0) are skipped; a lit one reaching past the new edge refuses the size and leaves the
    // screen as it was. That is why a shrink can only succeed after the CRTCs have gone back.
    bool setScreenSize(uint32_t width, uint32_t height, uint32_t widthMm, uint32_t heightMm) override {
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
        for (const CrtcLayout& crtc : screen.crtcs)
            if (crtc.mode && (crtc.x + int32_t(crtc.width) > int32_t(width) ||
                              crtc.y + int32_t(crtc.height) > int32_t(height)))
                return false;
        screen.width = width;
        screen.height = height;
        screen.widthMm = widthMm;
        screen.heightMm = heightMm;
        return true;
    }
    // The width and height passed in are ignored: the size comes from the mode, as on a real
    // server. A mode missing from sizes makes at() throw, and a CRTC id not on the screen returns
    // true without changing anything.
    bool setCrtc(const CrtcLayout& crtc) override {
        calls.push_back("crtc " + std::to_string(crtc.crtc) + " mode " + std::to_string(crtc.mode) + " at " +
                        std::to_string(crtc.x) + "," + std::to_string(crtc.y));
        if (refuseCrtc) return false;
        const Size size = sizes.at(crtc.mode);
        // RandR's rotation bits 2 and 8 are the quarter turns (90 and 270 degrees), which swap
        // width and height: 1024x768 then covers 768 by 1024.
        const bool turned = crtc.rotation & (2 | 8);
        CrtcLayout placed = crtc;
        placed.width = turned ? size.height : size.width;
        placed.height = turned ? size.width : size.height;
        // Measured against the screen's present size, so a mode that needs more room is refused
        // unless setScreenSize() ran first.
        if (placed.x + int32_t(placed.width) > int32_t(screen.width) ||
            placed.y + int32_t(placed.height) > int32_t(screen.height))
            return false;
        for (CrtcLayout& existing : screen.crtcs)
            if (existing.crtc == crtc.crtc) existing = placed;
        return true;
    }

    struct Size {
        uint32_t width, height;
    };
    // Mode 0 has an entry so that switching a CRTC off finds a size instead of throwing.
    std::map<uint64_t, Size> sizes{{0, {0, 0}}};
    ScreenLayout screen;
    bool perOutput = true;
    bool refuseCrtc = false;
    std::vector<std::string> calls;
};

// Two monitors side by side: the primary (CRTC 10, output 100) on the left
// in mode 1, the other (CRTC 11, output 101) to its right in mode 4.
ScriptedOutputs twoMonitors(uint32_t primaryWidth, uint32_t primaryHeight, uint16_t rotation = 1) {
    ScriptedOutputs outputs;
    outputs.sizes[1] = {primaryWidth, primaryHeight};
    outputs.sizes[2] = {1280, 720};
    outputs.sizes[3] = {1024, 768};
    outputs.sizes[4] = {640, 480};
    const bool turned = rotation & 2;
    const uint32_t width = turned ? primaryHeight : primaryWidth, height = turned ? primaryWidth : primaryHeight;
    // The screen is just big enough for both monitors: a primary of 800x600 gives 1440x600. The
    // millimetres below are a quarter of the pixels, so a test can tell whether the density was
    // kept.
    outputs.screen.width = width + 640;
    outputs.screen.height = std::max(height, 480u);
    outputs.screen.widthMm = outputs.screen.width / 4;
    outputs.screen.heightMm = outputs.screen.height / 4;
    outputs.screen.crtcs = {{10, 1, 0, 0, width, height, rotation, {100}},
                            {11, 4, int32_t(width), 0, 640, 480, 1, {101}},
                            {12, 0, 0, 0, 0, 0, 1, {}}};
    outputs.screen.primary = 0;
    // Mode 4 is known to the server but not offered for the primary. Each size has a single rate,
    // which lets a test ask for a size at a rate that doesn't exist.
    outputs.screen.primaryModes = {{1, primaryWidth, primaryHeight, 60}, {2, 1280, 720, 60}, {3, 1024, 768, 75}};
    return outputs;
}

// 1280x720 fits in the 2560x1080 screen, so one CRTC call is all that is expected and the size is
// never touched. After restore() the change counts as undone, and calling it again must not reach
// the server.
TEST(PrimaryModeChange, ASmallerModeChangesThePrimaryAloneAndComesBack) {
    ScriptedOutputs outputs = twoMonitors(1920, 1080);
    const ScreenLayout before = outputs.screen;
    PrimaryModeChange change(outputs);
    ASSERT_TRUE(change.apply({1280, 720, 24, 60}));
    EXPECT_EQ(outputs.calls, std::vector<std::string>{"crtc 10 mode 2 at 0,0"});
    EXPECT_EQ(outputs.screen.crtcs[0].mode, 2u);
    EXPECT_TRUE(outputs.screen.crtcs[1].sameShowing(before.crtcs[1])) << "the other monitor stays lit";
    EXPECT_EQ(outputs.screen.width, before.width);
    change.restore();
    EXPECT_EQ(outputs.calls.back(), "crtc 10 mode 1 at 0,0");
    for (size_t i = 0; i < before.crtcs.size(); ++i) EXPECT_TRUE(outputs.screen.crtcs[i].sameShowing(before.crtcs[i]));
    EXPECT_FALSE(change.changed());
    change.restore();
    EXPECT_EQ(outputs.calls.size(), 2u) << "a second restore does nothing";
}

// The screen starts at 1440x600. Mode 3 is 768 high, so it is refused until the height grows; the
// width stays because 1024 is less than 1440. On the way back the server refuses 600 while the
// primary still reaches 768, so the size call has to come last. The rate of 0 still finds mode 3,
// which is listed at 75.
TEST(PrimaryModeChange, ALargerModeGrowsTheScreenFirstAndShrinksItLast) {
    ScriptedOutputs outputs = twoMonitors(800, 600);
    PrimaryModeChange change(outputs);
    ASSERT_TRUE(change.apply({1024, 768, 24, 0}));
    EXPECT_EQ(outputs.calls, (std::vector<std::string>{"size 1440x768", "crtc 10 mode 3 at 0,0"}));
    EXPECT_EQ(outputs.screen.widthMm, 1440u / 4) << "the same pixels per millimetre";
    change.restore();
    EXPECT_EQ(outputs.calls,
              (std::vector<std::string>{"size 1440x768", "crtc 10 mode 3 at 0,0", "crtc 10 mode 1 at 0,0",
                                        "size 1440x600"}));
    EXPECT_EQ(outputs.screen.height, 600u);
}

// Turned, mode 3 covers 768 by 1024, so the 1240x800 screen must grow in height to 1024 while its
// width already suffices. Using the unturned size would leave the height at 800 and the CRTC call
// would fail.
TEST(PrimaryModeChange, ATurnedPrimaryTakesTheModeTurned) {
    ScriptedOutputs outputs = twoMonitors(800, 600, 2);  // 600 wide, 800 high
    PrimaryModeChange change(outputs);
    ASSERT_TRUE(change.apply({1024, 768, 24, 75}));
    EXPECT_EQ(outputs.calls.front(), "size 1240x1024");
    EXPECT_EQ(outputs.screen.crtcs[0].width, 768u);
    change.restore();
    EXPECT_EQ(outputs.screen.width, 1240u);
}

TEST(PrimaryModeChange, EveryCrtcMovedMeanwhileIsPutBack) {
    ScriptedOutputs outputs = twoMonitors(800, 600);
    PrimaryModeChange change(outputs);
    ASSERT_TRUE(change.apply({1024, 768, 24, 0}));
    // Something moved the other monitor down while the mode stood.
    outputs.screen.crtcs[1].y = 200;
    // The moved monitor now ends at 200 + 480 = 680, which a 600 high screen can't hold. It has to
    // be put back before the final shrink, or that shrink would be refused.
    change.restore();
    EXPECT_EQ(outputs.screen.crtcs[1].y, 0);
    EXPECT_EQ(outputs.screen.height, 600u);
    EXPECT_EQ(outputs.calls.back(), "size 1440x600");
}

TEST(PrimaryModeChange, ALayoutRememberedComesBackAfterAWholeScreenChangeShrankTheScreen) {
    // What the mode guardian does: it remembers the layout, the saver's
    // whole-screen change shrinks the screen under the primary's old mode,
    // and the guardian puts it back, growing the screen first.
    ScriptedOutputs outputs = twoMonitors(1920, 1080);
    const ScreenLayout before = outputs.screen;
    PrimaryModeChange guardian(outputs);
    ASSERT_TRUE(guardian.remember());
    // These edits go straight to the fields, past the scripted checks and the call log, so the
    // first logged call is the guardian's own.
    outputs.screen.crtcs[0].mode = 4;
    outputs.screen.crtcs[0].width = 640;
    outputs.screen.crtcs[0].height = 480;
    outputs.screen.crtcs[1].x = 640;
    outputs.screen.width = 1280;
    outputs.screen.height = 480;
    guardian.restore();
    // A CRTC 1920 wide doesn't fit in the 1280x480 screen, so the remembered 1920 + 640 = 2560 by
    // 1080 has to be set before any CRTC is placed.
    EXPECT_EQ(outputs.calls.front(), "size 2560x1080");
    for (size_t i = 0; i < before.crtcs.size(); ++i) EXPECT_TRUE(outputs.screen.crtcs[i].sameShowing(before.crtcs[i]));
    EXPECT_EQ(outputs.screen.width, before.width);
    EXPECT_EQ(outputs.screen.height, before.height);
    EXPECT_EQ(outputs.screen.widthMm, before.widthMm);

    // A layout that never changed is left alone.
    outputs.calls.clear();
    ASSERT_TRUE(guardian.remember());
    guardian.restore();
    EXPECT_TRUE(outputs.calls.empty());
    outputs.perOutput = false;
    EXPECT_FALSE(guardian.remember()) << "without RandR 1.2 there is nothing to remember";
}

struct RefusedCase {
    const char* name;
    DisplayModeSettings mode;
    bool perOutput;
    bool refuseCrtc;
    std::vector<std::string> calls;
};

class PrimaryModeRefused : public ::testing::TestWithParam<RefusedCase> {};

// The list of calls is compared in full, so the refusals that can be known beforehand must reach
// the server with no call at all.
TEST_P(PrimaryModeRefused, NothingStaysChanged) {
    const RefusedCase& c = GetParam();
    ScriptedOutputs outputs = twoMonitors(800, 600);
    outputs.perOutput = c.perOutput;
    outputs.refuseCrtc = c.refuseCrtc;
    const ScreenLayout before = outputs.screen;
    PrimaryModeChange change(outputs);
    // In this table refuseCrtc is true in just the one case whose mode is really offered, so it
    // doubles as the expected answer of offers().
    EXPECT_EQ(change.offers(c.mode), c.refuseCrtc) << "only a refused CRTC had the mode on offer";
    EXPECT_FALSE(change.apply(c.mode));
    EXPECT_FALSE(change.changed());
    EXPECT_EQ(outputs.calls, c.calls);
    EXPECT_EQ(outputs.screen.width, before.width);
    EXPECT_EQ(outputs.screen.height, before.height);
}

// 1280x720 is listed at 60 only, so 75 is no match. NoPerOutputCalls asks for a mode that is
// listed, but the layout can't be read.
INSTANTIATE_TEST_SUITE_P(
    Ways, PrimaryModeRefused,
    ::testing::Values(RefusedCase{"NotOffered", {1600, 1200, 24, 60}, true, false, {}},
                      RefusedCase{"OtherRate", {1280, 720, 24, 75}, true, false, {}},
                      RefusedCase{"NoPerOutputCalls", {1280, 720, 24, 60}, false, false, {}},
                      // The screen grown for the mode shrinks back; the CRTC
                      // the server refused to change is left alone.
                      RefusedCase{"CrtcRefused",
                                  {1024, 768, 24, 75},
                                  true,
                                  true,
                                  {"size 1440x768", "crtc 10 mode 3 at 0,0", "size 1440x600"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Mode 7 differs from mode 2 only in its id, so the list shows that size and rate once, in the
// order of the primary's modes. The 24 passed in becomes the depth of each entry.
TEST(PrimaryModeChange, ModesAreThePrimarysOnce) {
    ScriptedOutputs outputs = twoMonitors(800, 600);
    outputs.screen.primaryModes.push_back({7, 1280, 720, 60});  // the same mode twice (another timing)
    PrimaryModeChange change(outputs);
    EXPECT_EQ(change.modes(24), (std::vector<DisplayModeSettings>{
                                    {800, 600, 24, 60}, {1280, 720, 24, 60}, {1024, 768, 24, 75}}));
    outputs.perOutput = false;
    EXPECT_TRUE(change.modes(24).empty());
}

} // namespace
} // namespace vantolux
