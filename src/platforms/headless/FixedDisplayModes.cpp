/*
 * Answers display-mode requests from a fixed list and keeps every change in memory. Applying a
 * mode goes through the same check as testing it, so one refusal rule covers both, and a restore
 * goes back to the mode given at construction.
 */
#include "platforms/headless/FixedDisplayModes.h"

#include <algorithm>

namespace vantolux {

bool FixedDisplayModes::modeAt(uint32_t index, DisplayModeSettings& mode) {
    if (index >= modes_.size()) return false;
    mode = modes_[index];
    return true;
}

bool FixedDisplayModes::testMode(const DisplayModeSettings& mode) {
    ++tests_;
    return !refuseAll_ && std::find(modes_.begin(), modes_.end(), mode) != modes_.end();
}

bool FixedDisplayModes::applyMode(const DisplayModeSettings& mode) {
    if (!testMode(mode)) return false;
    --tests_;  // applying is not a test the caller asked for
    applied_.push_back(mode);
    current_ = mode;
    return true;
}

void FixedDisplayModes::restoreMode() {
    ++restores_;
    current_ = desktop_;
    // Runs last, so a notice that asks for the current mode already sees the desktop one.
    if (onRestore_) onRestore_();
}

std::vector<MonitorRect> FixedDisplayModes::monitors() {
    if (!monitors_.empty()) return monitors_;
    return {{0, 0, current_.width, current_.height}};
}

} // namespace vantolux
