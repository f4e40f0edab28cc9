#include "shell/FramePacer.h"

#include <algorithm>

#include "seams/Clock.h"

namespace vantolux {

uint32_t FramePacer::usableRefreshRate(uint32_t refreshRate) {
    return refreshRate >= 10 && refreshRate <= 500 ? refreshRate : 60;
}

void FramePacer::startAtDisplayPace(uint32_t refreshRate) {
    start(0);
    displayRefreshRate_ = installedClock() ? usableRefreshRate(refreshRate) : 0;
}

void FramePacer::startAtRefreshRate(uint32_t refreshRate) { start(int32_t(usableRefreshRate(refreshRate))); }

void FramePacer::start(int32_t maxFps) {
    started_ = false;
    displayRefreshRate_ = 0;
    fastFrames_ = 0;
    periodMicroseconds_ = maxFps > 0 && installedClock() ? 1000000 / int64_t(maxFps) : 0;
    // A quarter period, and at least the clock's own step of 1 ms.
    earlyMicroseconds_ = std::min<int64_t>(std::max<int64_t>(periodMicroseconds_ / 4, 1000), periodMicroseconds_);
    lastReading_ = clockMilliseconds();
    widened_ = 0;
}

int64_t FramePacer::nowMicroseconds() const {
    const uint32_t reading = clockMilliseconds();
    widened_ += uint32_t(reading - lastReading_);
    lastReading_ = reading;
    return widened_ * 1000;
}

bool FramePacer::frameDue() {
    if (!capped()) {
        if (displayRefreshRate_ != 0) watchDisplayPace();
        return true;
    }
    const int64_t now = nowMicroseconds();
    if (!started_) {
        started_ = true;
        nextDue_ = now;
    }
    if (now + earlyMicroseconds_ < nextDue_) return false;
    nextDue_ += periodMicroseconds_;
    if (nextDue_ <= now) nextDue_ = now + periodMicroseconds_;
    return true;
}

void FramePacer::watchDisplayPace() {
    const int64_t now = nowMicroseconds();
    if (started_) {
        const bool tooSoon = (now - lastFrame_) * int64_t(displayRefreshRate_) * 2 < 1000000;
        fastFrames_ = tooSoon ? fastFrames_ + 1 : 0;
    }
    started_ = true;
    lastFrame_ = now;
    if (fastFrames_ < kFastFrames) return;
    // This frame still goes out; the cap's beat starts with it.
    start(int32_t(displayRefreshRate_));
    started_ = true;
    nextDue_ = nowMicroseconds() + periodMicroseconds_;
}

namespace {

uint32_t wholeMilliseconds(int64_t microseconds) {
    if (microseconds <= 0) return 0;
    return uint32_t(std::min<int64_t>((microseconds + 999) / 1000, UINT32_MAX));
}

} // namespace

uint32_t FramePacer::millisecondsToNextFrame() const {
    if (!capped() || !started_) return 0;
    return wholeMilliseconds(nextDue_ - earlyMicroseconds_ - nowMicroseconds());
}

uint32_t FramePacer::millisecondsToBeat() const {
    if (!capped() || !started_) return 0;
    return wholeMilliseconds(nextDue_ - nowMicroseconds());
}

} // namespace vantolux
