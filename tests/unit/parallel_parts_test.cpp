// Work split over the cores: every item is visited exactly once, whatever the
// split, and small work stays on the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "render/ParallelParts.h"
#include "render/PartHelpers.h"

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

// Parts that wait for a release the test gives a moment later, except one
// that throws at once: the job may end only after every part has finished.
struct ThrowingJob {
    uint32_t thrower;
    std::atomic<bool> released{false};
    std::atomic<uint32_t> finished{0};

    static void work(void* context, uint32_t part, uint32_t) {
        auto& job = *static_cast<ThrowingJob*>(context);
        if (part == job.thrower) throw std::runtime_error("part failed");
        while (!job.released) std::this_thread::yield();
        ++job.finished;
    }
};

TEST(PartHelpers, AThrowingPartIsRethrownOnlyAfterEveryPartHasFinished) {
    PartHelpers pool(3);
    ASSERT_EQ(pool.helperCount(), 3u);
    for (uint32_t thrower = 0; thrower < 4; ++thrower) {
        SCOPED_TRACE(thrower);
        ThrowingJob job;
        job.thrower = thrower;
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            job.released = true;
        });
        EXPECT_THROW(pool.run(4, ThrowingJob::work, &job), std::runtime_error);
        EXPECT_EQ(job.finished.load(), 3u) << "returned while parts still ran on the caller's data";
        release.join();
    }
    // The pool still works after a failed job.
    std::atomic<uint32_t> seen{0};
    pool.run(4, [](void* context, uint32_t part, uint32_t) {
        static_cast<std::atomic<uint32_t>*>(context)->fetch_add(1u << part);
    }, &seen);
    EXPECT_EQ(seen.load(), 15u);
}

TEST(ParallelParts, AThrowingPartReachesTheCallerAfterTheOthersFinish) {
    const uint32_t parts = parallelPartCount();
    for (uint32_t thrower = 0; thrower < parts; ++thrower) {
        SCOPED_TRACE(thrower);
        ThrowingJob job;
        job.thrower = thrower;
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            job.released = true;
        });
        EXPECT_THROW(runParts(parts, ThrowingJob::work, &job), std::runtime_error);
        EXPECT_EQ(job.finished.load(), parts - 1);
        release.join();
    }
}

TEST(PartHelpers, PartsWithoutAHelperRunOnTheCallingThread) {
    for (uint32_t startable : {0u, 1u, 2u}) {
        SCOPED_TRACE(startable);
        uint32_t started = 0;
        PartHelpers pool(3, [&](std::function<void()> body) {
            if (started == startable) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        });
        EXPECT_EQ(pool.helperCount(), startable);
        struct Seen {
            std::atomic<uint32_t> parts{0};
            std::atomic<uint32_t> onCaller{0};
            std::thread::id caller = std::this_thread::get_id();
        } seen;
        pool.run(4, [](void* context, uint32_t part, uint32_t total) {
            auto& s = *static_cast<Seen*>(context);
            EXPECT_EQ(total, 4u);
            s.parts.fetch_add(1u << part);
            if (std::this_thread::get_id() == s.caller) ++s.onCaller;
        }, &seen);
        EXPECT_EQ(seen.parts.load(), 15u);
        // Parts go to whoever asks first, so a started helper may take
        // several; with no helper at all the caller does every one.
        if (startable == 0) {
            EXPECT_EQ(seen.onCaller.load(), 4u);
        }
    }
}

} // namespace
} // namespace vantolux
