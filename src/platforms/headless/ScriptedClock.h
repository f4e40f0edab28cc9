#pragma once
#include <cstdint>

#include "seams/Clock.h"

namespace vantolux {

// A clock that moves only when told to: offscreen rendering and tests step it
// by a fixed amount per frame, so every run sees the same times. Both
// counters read the same value.
class ScriptedClock final : public Clock {
public:
    explicit ScriptedClock(uint32_t start = 0) : now_(start) {}

    uint32_t milliseconds() override { return now_; }
    uint32_t tickCount() override { return now_; }

    void set(uint32_t now) { now_ = now; }
    void advance(uint32_t milliseconds) { now_ += milliseconds; }
    uint32_t now() const { return now_; }

private:
    uint32_t now_;
};

} // namespace vantolux
