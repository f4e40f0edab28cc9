#pragma once
// The ~/.xscreensaver that the install tests edit.
#include <string>

namespace vantolux::test {

// A preferences file as XScreenSaver writes it: a long list continued over
// many lines with tabs, disabled entries, visuals and a label.
inline const std::string kXScreenSaverPreferences =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "  \"Qix (solid)\" \t\tqix -root -solid -segments 100\t    \\n\\\n"
    "\t\t\t\txflame -root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

} // namespace vantolux::test
