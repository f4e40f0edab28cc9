// A window over several outputs draws only the views whose outputs want a
// picture this frame; the viewport between frames stays the primary's.
#include <gtest/gtest.h>

#include <vector>

#include "render/GLHeaders.h"
#include "render/Views.h"
#include "support/HeadlessContext.h"

namespace vantolux {
namespace {

struct WantedCase {
    const char* name;
    std::vector<ViewRect> wanted;
    std::vector<bool> drawn;  // left (the primary), right
    bool lastOnPrimary;       // the last view drawn is the primary
};

TEST(WantedViewsTest, OnlyTheViewsOfWantedPartsAreDrawn) {
    test::HeadlessContext context(64, 32);
    ASSERT_TRUE(context.initialised());
    const ViewRect left{0, 0, 32, 32}, right{32, 0, 32, 32};
    const WantedCase cases[] = {
        {"every part", {}, {true, true}, true},
        {"the other output alone", {right}, {false, true}, false},
        {"the primary alone", {left}, {true, false}, true},
        {"a part across both", {{16, 8, 32, 8}}, {true, true}, true},
        // Nothing wanted that any view meets: every view, as without a list.
        {"nothing that meets a view", {{100, 100, 4, 4}}, {true, true}, true},
    };
    for (const WantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        setViews({left, right}, 64, 32);
        setWantedParts(c.wanted);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        int draws = 0, lastDraws = 0;
        GLint lastViewport[4] = {};
        forEachView([&](bool lastView) {
            ++draws;
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            if (lastView) {
                ++lastDraws;
                glGetIntegerv(GL_VIEWPORT, lastViewport);
            }
        });
        const test::Rgba white{255, 255, 255, 255};
        EXPECT_EQ(context.pixel(8, 16) == white, c.drawn[0]);
        EXPECT_EQ(context.pixel(56, 16) == white, c.drawn[1]);
        EXPECT_EQ(draws, int(c.drawn[0]) + int(c.drawn[1]));
        EXPECT_EQ(lastDraws, 1) << "once-per-frame work has one last view";
        EXPECT_EQ(lastViewport[0] == 0, c.lastOnPrimary);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0) << "the primary's viewport between frames";
        EXPECT_EQ(viewport[2], 32);
    }
    setWantedParts({});
    setViews({}, 64, 32);
}

} // namespace
} // namespace vantolux
