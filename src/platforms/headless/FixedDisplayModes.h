#pragma once
#include <functional>
#include <vector>

#include "seams/DisplayModes.h"

namespace vantolux {

// A display with a fixed list of modes. Every listed mode passes the test
// unless refused; the modes applied and the restores are recorded. Its
// monitors are one, or the ones a test sets.
class FixedDisplayModes : public DisplayModes {
public:
    FixedDisplayModes(std::vector<DisplayModeSettings> modes, DisplayModeSettings current)
        : modes_(std::move(modes)), current_(current), desktop_(current) {}

    bool modeAt(uint32_t index, DisplayModeSettings& mode) override;
    DisplayModeSettings currentMode() override { return current_; }
    bool testMode(const DisplayModeSettings& mode) override;
    bool applyMode(const DisplayModeSettings& mode) override;
    void restoreMode() override;
    // The monitors set, else one: the whole screen in the current mode.
    std::vector<MonitorRect> monitors() override;

    void setMonitors(std::vector<MonitorRect> monitors) { monitors_ = std::move(monitors); }
    void refuseAll() { refuseAll_ = true; }
    // Runs after each restore, as the system then tells every window of the change.
    void onRestore(std::function<void()> notice) { onRestore_ = std::move(notice); }
    const std::vector<DisplayModeSettings>& applied() const { return applied_; }
    uint32_t tests() const { return tests_; }
    uint32_t restores() const { return restores_; }

private:
    std::vector<DisplayModeSettings> modes_;
    DisplayModeSettings current_;
    DisplayModeSettings desktop_;
    std::vector<DisplayModeSettings> applied_;
    std::vector<MonitorRect> monitors_;
    uint32_t tests_ = 0;
    uint32_t restores_ = 0;
    bool refuseAll_ = false;
    std::function<void()> onRestore_;
};

} // namespace vantolux
