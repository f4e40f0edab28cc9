#pragma once
#include <cstddef>
#include <vector>

#include "seams/DisplayModes.h"

namespace vantolux {

// Which monitor list to believe: XRandR's when it names several, else
// Xinerama's when that does (several X screens joined), else the one monitor
// either names, where it really is (a lone monitor need not sit at 0,0 when
// another output is off). Neither names any: the whole screen of `screen`.
std::vector<MonitorRect> chooseMonitors(std::vector<MonitorRect> randr, std::vector<MonitorRect> xinerama,
                                        const DisplayModeSettings& screen);

// XRandR's whole-screen mode change lights one output and switches the others
// off, and its undo brings back only that one: with more than one monitor no
// mode of the saver's own is set. The refusal is logged once a process.
class WholeScreenModeRule {
public:
    static constexpr const char* kRefusal =
        "Display mode not changed: on more than one monitor it would switch all but one of them off";

    bool allows(size_t monitors);

private:
    bool told_ = false;
};

} // namespace vantolux
