/*
 * Picks by count: a list of several beats a single monitor, and XRandR goes first when both
 * qualify.
 */
#include "platforms/x11/MonitorChoice.h"

#include "base/Log.h"

namespace vantolux {

std::vector<MonitorRect> chooseMonitors(std::vector<MonitorRect> randr, std::vector<MonitorRect> xinerama,
                                        const DisplayModeSettings& screen) {
    if (randr.size() >= 2) return randr;
    if (xinerama.size() >= 2) return xinerama;
    if (!randr.empty()) return randr;
    if (!xinerama.empty()) return xinerama;
    return {{0, 0, screen.width, screen.height}};
}

// Zero monitors pass like one; later refusals by the same object are silent.
bool WholeScreenModeRule::allows(size_t monitors) {
    if (monitors <= 1) return true;
    if (!told_) Log::message("%s", kRefusal);
    told_ = true;
    return false;
}

} // namespace vantolux
