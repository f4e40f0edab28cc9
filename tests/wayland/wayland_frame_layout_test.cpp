// The frame the outputs' pictures are drawn in fits the context's largest
// renderbuffer: one row while that fits, else rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platforms/wayland/WaylandFrameLayout.h"

namespace vantolux {
namespace {

// Runs a table of output sizes through layOutFrame and compares the rectangles one by one, in the
// order the outputs were given. Each expected rectangle keeps its output's size; only its place in
// the frame depends on the limit.
struct LayoutCase {
    const char* name;
    std::vector<PartSize> sizes;
    uint32_t largest;
    std::vector<MonitorRect> parts;
};

TEST(WaylandFrameLayoutTest, OutputsGoInOneRowWhileItFitsElseInTheFewestRows) {
    // With a limit of 8192 two of these fit side by side (7680) and a third would reach 11520;
    // with 16384 four fit (15360) and the fifth starts a row at y 2160. In the 2000 case two
    // widths of 1000 meet the limit exactly and still share a row.
    const PartSize uhd{3840, 2160};
    const LayoutCase cases[] = {
        {"nothing", {}, 8192, {}},
        {"two side by side", {{800, 600}, {640, 480}}, 8192, {{0, 0, 800, 600}, {800, 0, 640, 480}}},
        {"five 4K outputs in rows of two",
         {uhd, uhd, uhd, uhd, uhd},
         8192,
         {{0, 0, 3840, 2160}, {3840, 0, 3840, 2160}, {0, 2160, 3840, 2160}, {3840, 2160, 3840, 2160},
          {0, 4320, 3840, 2160}}},
        {"five 4K outputs where 16384 fits", {uhd, uhd, uhd, uhd, uhd}, 16384,
         {{0, 0, 3840, 2160}, {3840, 0, 3840, 2160}, {7680, 0, 3840, 2160}, {11520, 0, 3840, 2160},
          {0, 2160, 3840, 2160}}},
        {"a row as tall as its tallest", {{1000, 500}, {1000, 900}, {1000, 300}}, 2000,
         {{0, 0, 1000, 500}, {1000, 0, 1000, 900}, {0, 900, 1000, 300}}},
        // An output larger than the limit by itself cannot fit: one row.
        {"one output past the limit", {{9000, 100}, {100, 100}}, 8192, {{0, 0, 9000, 100}, {9000, 0, 100, 100}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MonitorRect> parts = layOutFrame(c.sizes, c.largest);
        // A differing count ends the test here, before the loop could index past the shorter list.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].x, c.parts[i].x) << i;
            EXPECT_EQ(parts[i].y, c.parts[i].y) << i;
            EXPECT_EQ(parts[i].width, c.parts[i].width) << i;
            EXPECT_EQ(parts[i].height, c.parts[i].height) << i;
        }
    }
}

} // namespace
} // namespace vantolux
