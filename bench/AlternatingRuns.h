#pragma once
// Timing two ways of doing the same work on a machine shared with other work:
// the two run in turn, so a slowdown hits both alike, and medians keep a
// stray slow run out. Each run must finish its work (glFinish for OpenGL).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstddef>
#include <functional>
#include <vector>

namespace vantolux::bench {

struct MedianSeconds {
    double first;
    double second;
    size_t runs;  // of each
};

// Seconds on a clock: the wall clock, or the CPU time of the whole process
// (every thread). Runs that span many time slices on a busy machine wait for
// a core in proportion to their length, so sizes far apart compare fairly
// only by the CPU time they take.
using Seconds = double (*)();

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double processCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double secondsOf(const std::function<void()>& run, Seconds now = wallSeconds) {
    const double start = now();
    run();
    return now() - start;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// At least minRuns of each, then more while the time budget lasts.
inline MedianSeconds alternate(const std::function<void()>& first, const std::function<void()>& second,
                               size_t minRuns = 15, std::chrono::seconds budget = std::chrono::seconds(4),
                               size_t maxRuns = 200, Seconds now = wallSeconds) {
    std::vector<double> firstTimes, secondTimes;
    const auto start = std::chrono::steady_clock::now();
    while (firstTimes.size() < minRuns ||
           (std::chrono::steady_clock::now() - start < budget && firstTimes.size() < maxRuns)) {
        firstTimes.push_back(secondsOf(first, now));
        secondTimes.push_back(secondsOf(second, now));
    }
    return {median(firstTimes), median(secondTimes), firstTimes.size()};
}

} // namespace vantolux::bench
