#pragma once
#include <string>

struct wl_display;

namespace vantolux::test {

// What another client of the compositor (an idle daemon's "switch the
// screens off" command) gets when it asks for the power of every output.
struct OutputPowerResult {
    int outputs = 0;
    int taken = 0;   // power objects that told the output's mode
    int failed = 0;  // power objects the compositor refused
    bool offered = false;  // the compositor has the output power manager
    std::string said() const;
};

// Asks for a power object for every output of `display`, then switches the
// first output off and on again when `switchOff`; the objects are released
// at the end.
OutputPowerResult takeOutputPower(wl_display* display, bool switchOff);

} // namespace vantolux::test
