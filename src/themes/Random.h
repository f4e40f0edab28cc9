#pragma once
#include <cstdint>

namespace vantolux {

// The program's pseudo-random numbers: a linear congruential generator that
// starts at 1 and is never reseeded, so every run repeats the same choices.
class RandomGenerator {
public:
    static constexpr uint32_t kMaximum = 0x7FFF;

    // The next integer, 0 to 32767.
    uint32_t next() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & kMaximum;
    }
    uint32_t state() const { return state_; }

private:
    uint32_t state_ = 1;
};

// The calling thread's generator: every thread has its own sequence.
RandomGenerator& threadRandom();
inline uint32_t nextRandom() { return threadRandom().next(); }

} // namespace vantolux
