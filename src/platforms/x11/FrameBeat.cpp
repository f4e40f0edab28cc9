/*
 * Paces frames from one stored due time.
 */
#include "platforms/x11/FrameBeat.h"

namespace vantolux {

void FrameBeat::setRefreshRate(uint32_t refreshRate) {
    const uint32_t rate = refreshRate >= 10 && refreshRate <= 500 ? refreshRate : 60;
    // At 60 Hz this gives 16666 µs; the range above keeps zero out of the division.
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(1000000 / rate));
}

bool FrameBeat::tick(Clock::time_point now) {
    if (now < next_) return false;
    const Clock::time_point onBeat = next_ + period_;
    next_ = onBeat > now ? onBeat : now + period_;
    return true;
}

} // namespace vantolux
