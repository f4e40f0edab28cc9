#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "seams/DialogSeam.h"

namespace vantolux::test {

// The controls of one dialog as plain state, behind the dialog seam: the
// dialog procedures run against it as they would against user32, and a test
// reads what they did to each control or sets a control as the user would.
class DialogModel final : public DialogSeam {
public:
    // Everything a control can hold; a control comes to life with its first use.
    struct Control {
        std::string text;
        bool enabled = true;
        bool checked = false;
        int32_t rangeMin = 0;
        int32_t rangeMax = 100;  // a fresh trackbar's range
        int32_t position = 0;
        std::vector<std::string> items;
        int32_t selection = -1;
    };

    // Installs itself as the program's dialog seam for its life.
    DialogModel();
    ~DialogModel() override;
    DialogModel(const DialogModel&) = delete;
    DialogModel& operator=(const DialogModel&) = delete;

    // The handle the procedures are given.
    static constexpr uintptr_t kHandle = 0x346;

    Control& control(int item) { return controls_[item]; }
    bool has(int item) const { return controls_.count(item) != 0; }
    bool ended() const { return ended_; }
    intptr_t endResult() const { return endResult_; }
    // A handle other than kHandle reached the seam.
    bool sawForeignHandle() const { return foreignHandle_; }

    void setItemText(uintptr_t dialog, int item, const std::string& text) override;
    void enableItem(uintptr_t dialog, int item, bool enabled) override;
    void setCheck(uintptr_t dialog, int item, bool checked) override;
    uint32_t buttonState(uintptr_t dialog, int item) override;
    void setTrackbarRangeMin(uintptr_t dialog, int item, int32_t minimum) override;
    void setTrackbarRangeMax(uintptr_t dialog, int item, int32_t maximum) override;
    void setTrackbarPosition(uintptr_t dialog, int item, int32_t position) override;
    int32_t trackbarPosition(uintptr_t dialog, int item) override;
    void addComboString(uintptr_t dialog, int item, const std::string& text) override;
    void selectComboItem(uintptr_t dialog, int item, int32_t index) override;
    int32_t selectedComboItem(uintptr_t dialog, int item) override;
    void endDialog(uintptr_t dialog, intptr_t result) override;

private:
    Control& reach(uintptr_t dialog, int item);

    std::map<int, Control> controls_;
    DialogSeam* previous_;
    bool ended_ = false;
    intptr_t endResult_ = 0;
    bool foreignHandle_ = false;
};

} // namespace vantolux::test
