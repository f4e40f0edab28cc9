#pragma once
#include <chrono>
#include <cstdint>

namespace vantolux {

// The frame timer of the X11 host: one tick per refresh of the display. A
// tick more than a whole period late starts a new beat a period later, so a
// slow frame is never followed by one at once.
class FrameBeat {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameBeat(uint32_t refreshRate) { setRefreshRate(refreshRate); }

    // Rates outside 10–500 Hz (0: the server names none) beat at 60 Hz. The
    // next tick keeps its time.
    void setRefreshRate(uint32_t refreshRate);
    Clock::duration period() const { return period_; }

    // The next tick is due at `now`.
    void restart(Clock::time_point now) { next_ = now; }
    Clock::time_point next() const { return next_; }
    // True when a tick is due at `now`; the next one is then scheduled.
    bool tick(Clock::time_point now);

private:
    Clock::duration period_{};
    Clock::time_point next_{};
};

} // namespace vantolux
