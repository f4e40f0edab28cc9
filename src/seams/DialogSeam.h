#pragma once
#include <cstdint>
#include <string>

namespace vantolux {

// What the dialog procedures ask of a dialog's controls. A dialog is named by
// its window handle as plain data, a control by its identifier; each
// operation stands for one control message (noted beside it), so the same
// procedure code drives user32 dialogs and the control model of the tests.
class DialogSeam {
public:
    virtual ~DialogSeam() = default;

    virtual void setItemText(uintptr_t dialog, int item, const std::string& text) = 0;  // SetDlgItemTextA
    virtual void enableItem(uintptr_t dialog, int item, bool enabled) = 0;              // EnableWindow

    virtual void setCheck(uintptr_t dialog, int item, bool checked) = 0;  // BM_SETCHECK
    virtual uint32_t buttonState(uintptr_t dialog, int item) = 0;         // BM_GETSTATE; bit 0 = checked

    virtual void setTrackbarRangeMin(uintptr_t dialog, int item, int32_t minimum) = 0;  // TBM_SETRANGEMIN, redraw
    virtual void setTrackbarRangeMax(uintptr_t dialog, int item, int32_t maximum) = 0;  // TBM_SETRANGEMAX, redraw
    virtual void setTrackbarPosition(uintptr_t dialog, int item, int32_t position) = 0; // TBM_SETPOS, redraw
    virtual int32_t trackbarPosition(uintptr_t dialog, int item) = 0;                   // TBM_GETPOS

    virtual void addComboString(uintptr_t dialog, int item, const std::string& text) = 0;  // CB_ADDSTRING
    // CB_SETCURSEL; an index outside the list (such as -1) selects nothing.
    virtual void selectComboItem(uintptr_t dialog, int item, int32_t index) = 0;
    virtual int32_t selectedComboItem(uintptr_t dialog, int item) = 0;  // CB_GETCURSEL; -1 for none

    virtual void endDialog(uintptr_t dialog, intptr_t result) = 0;  // EndDialog
};

// Installs the dialog implementation the procedures talk to (null uninstalls
// it); the caller keeps it alive while installed.
void installDialogSeam(DialogSeam* seam);
DialogSeam* installedDialogSeam();

} // namespace vantolux
