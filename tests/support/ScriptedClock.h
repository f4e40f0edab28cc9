#pragma once
#include <cstdint>

#include "seams/Clock.h"
#include "platforms/headless/ScriptedClock.h"

namespace vantolux::test {

// A scripted clock installed as the program's clock for the object's life;
// the clock that was installed before comes back afterwards.
class InstalledScriptedClock {
public:
    explicit InstalledScriptedClock(uint32_t start = 0) : clock_(start), previous_(installedClock()) {
        installClock(&clock_);
    }
    ~InstalledScriptedClock() { installClock(previous_); }
    InstalledScriptedClock(const InstalledScriptedClock&) = delete;
    InstalledScriptedClock& operator=(const InstalledScriptedClock&) = delete;

    void set(uint32_t now) { clock_.set(now); }
    void advance(uint32_t milliseconds) { clock_.advance(milliseconds); }
    uint32_t now() const { return clock_.now(); }
    ScriptedClock& clock() { return clock_; }

private:
    ScriptedClock clock_;
    Clock* previous_;
};

} // namespace vantolux::test
