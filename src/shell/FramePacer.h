#pragma once
#include <cstdint>

namespace vantolux {

// Spaces frames at most `maxFps` a second on the installed clock (the Clock
// seam's multimedia timer). The schedule keeps its own beat, so a frame that
// comes a little early or late does not shift the ones after it, and the
// average never passes the cap; a frame later than a whole period starts a
// new beat instead of bunching up to catch up (after a pause, say).
class FramePacer {
public:
    // 0 (or less) leaves the pace to the display; so does a process without
    // a clock, where time stands still and a cap would stop at one frame.
    void start(int32_t maxFps);
    // Renderer/MaxFps=0 where each swap waits for the display: every tick is
    // a frame, while the frames keep at least half a refresh period apart.
    // After kFastFrames in a row closer than that, the swaps are taken not to
    // wait after all (a driver that accepts a swap interval and ignores it),
    // and frames are capped at `refreshRate` from then on.
    void startAtDisplayPace(uint32_t refreshRate);
    // Renderer/MaxFps=0 where nothing makes the swaps wait: a cap at the
    // display's refresh rate.
    void startAtRefreshRate(uint32_t refreshRate);

    static constexpr int kFastFrames = 8;
    // What a refresh rate outside 10–500 Hz (0: the system names none) counts as.
    static uint32_t usableRefreshRate(uint32_t refreshRate);

    // Called on a timer tick: true when a frame is due now (and counts it).
    bool frameDue();
    // Milliseconds until the next frame is due, at least 1; 0 when there is
    // no cap (every tick is a frame) or the frame is due already, so the
    // caller waits its own way for the next tick.
    uint32_t millisecondsToNextFrame() const;
    // Milliseconds until the frame's own time on the beat, at least 1; 0
    // without a cap or when that time has come. A loop woken by its host's
    // ticks sleeps this long: a tick in the early quarter still takes the
    // frame, and the loop does not wake before it only to wait again.
    uint32_t millisecondsToBeat() const;

    bool capped() const { return periodMicroseconds_ != 0; }

private:
    int64_t nowMicroseconds() const;
    void watchDisplayPace();

    int64_t periodMicroseconds_ = 0;
    // Ticks that come this soon before the due time take the frame: timers
    // beat on their own and the clock counts whole milliseconds.
    int64_t earlyMicroseconds_ = 0;
    int64_t nextDue_ = 0;
    // Display pace only: the rate to fall back to, the last frame's time and
    // the frames in a row that came too soon after theirs.
    uint32_t displayRefreshRate_ = 0;
    int64_t lastFrame_ = 0;
    int fastFrames_ = 0;
    bool started_ = false;
    // The clock wraps at 2^32 ms; its readings are widened by the difference.
    mutable uint32_t lastReading_ = 0;
    mutable int64_t widened_ = 0;
};

} // namespace vantolux
