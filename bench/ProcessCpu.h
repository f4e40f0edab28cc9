#pragma once
// What both sides of the idle-cpu ratio measure: the CPU seconds of the whole
// process (every thread, user and system), after the same warm-up.
#include <sys/resource.h>

namespace vantolux::bench {

// Frames not counted on either side: loading and the first scene frames.
constexpr unsigned kIdleCpuWarmUpFrames = 30;

inline double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace vantolux::bench
