// Work split over the cores: every item is visited exactly once, whatever the
// split, and small work stays on the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "render/ParallelParts.h"

namespace vantolux {
namespace {

struct RangeCase {
    size_t count;
    size_t minimumPerPart;
};

class ForRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ForRanges, VisitEveryItemOnce) {
    const RangeCase c = GetParam();
    std::vector<std::atomic<int>> visits(c.count);
    std::atomic<uint32_t> calls{0};
    auto body = [&](uint32_t part, size_t first, size_t last) {
        EXPECT_LT(part, kMostParallelParts);
        EXPECT_LE(first, last);
        for (size_t i = first; i < last; ++i) ++visits[i];
        ++calls;
    };
    forRanges(c.count, c.minimumPerPart, body);
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(visits[i].load(), 1) << "item " << i;
    const size_t fullParts = c.minimumPerPart == 0 ? c.count : c.count / c.minimumPerPart;
    if (fullParts <= 1) {
        EXPECT_EQ(calls.load(), 1u);
    }
    EXPECT_LE(calls.load(), parallelPartCount());
}

INSTANTIATE_TEST_SUITE_P(Counts, ForRanges,
                         ::testing::Values(RangeCase{0, 16}, RangeCase{1, 16}, RangeCase{15, 16}, RangeCase{16, 16},
                                           RangeCase{33, 16}, RangeCase{1000, 7}, RangeCase{100003, 1000},
                                           RangeCase{5, 0}));

TEST(ParallelParts, SmallWorkStaysOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ran;
    auto body = [&](uint32_t, size_t, size_t) { ran = std::this_thread::get_id(); };
    forRanges(100, 1000, body);
    EXPECT_EQ(ran, caller);
}

TEST(ParallelParts, EveryPartRunsOnceInEachOfManyJobs) {
    // Jobs follow one another quickly, as sub-meshes do within a frame: no
    // part may be lost or run twice between them.
    for (int job = 0; job < 200; ++job) {
        std::atomic<uint32_t> seen{0};
        const uint32_t parts = parallelPartCount();
        runParts(parts, [](void* context, uint32_t part, uint32_t) {
            static_cast<std::atomic<uint32_t>*>(context)->fetch_add(1u << part);
        }, &seen);
        ASSERT_EQ(seen.load(), (1u << parts) - 1) << "job " << job;
    }
}

TEST(ParallelParts, JobsFromTwoThreadsTakeTurns) {
    std::atomic<uint64_t> total{0};
    auto many = [&] {
        for (int job = 0; job < 100; ++job) {
            auto body = [&](uint32_t, size_t first, size_t last) { total += last - first; };
            forRanges(4000, 10, body);
        }
    };
    std::thread other(many);
    many();
    other.join();
    EXPECT_EQ(total.load(), 2u * 100u * 4000u);
}

} // namespace
} // namespace vantolux
