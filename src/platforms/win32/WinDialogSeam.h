#pragma once
#include "seams/DialogSeam.h"

namespace vantolux {

// The dialog seam over user32 and comctl32: each operation is the control
// message it stands for, sent to the control of a real dialog.
class WinDialogSeam final : public DialogSeam {
public:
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
};

} // namespace vantolux
