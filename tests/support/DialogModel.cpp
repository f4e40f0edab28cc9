/*
 * Holds each control's state in a map keyed by item number and takes the place of the installed
 * dialog seam while the object lives. Seam calls pass through reach, which finds or creates the
 * control and notes a wrong handle; the setters then change that state and the getters read it
 * back.
 */
#include "support/DialogModel.h"

#include <algorithm>

namespace vantolux::test {

// The earlier seam is saved before being replaced, so nested models must be destroyed in reverse
// order of construction.
DialogModel::DialogModel() : previous_(installedDialogSeam()) { installDialogSeam(this); }
DialogModel::~DialogModel() { installDialogSeam(previous_); }

DialogModel::Control& DialogModel::reach(uintptr_t dialog, int item) {
    // The flag is never cleared, and the call still takes effect on the control.
    if (dialog != kHandle) foreignHandle_ = true;
    return controls_[item];
}

void DialogModel::setItemText(uintptr_t dialog, int item, const std::string& text) { reach(dialog, item).text = text; }
void DialogModel::enableItem(uintptr_t dialog, int item, bool enabled) { reach(dialog, item).enabled = enabled; }
void DialogModel::setCheck(uintptr_t dialog, int item, bool checked) { reach(dialog, item).checked = checked; }

uint32_t DialogModel::buttonState(uintptr_t dialog, int item) {
    // Bit 0 is the tick; the focus bit (8) rides along as on a clicked button,
    // so a procedure that compares the whole state instead of bit 0 fails.
    return (reach(dialog, item).checked ? 1u : 0u) | 0x8u;
}

// Like the trackbar control, a position is kept inside the range.
void DialogModel::setTrackbarRangeMin(uintptr_t dialog, int item, int32_t minimum) {
    Control& c = reach(dialog, item);
    c.rangeMin = minimum;
    c.position = std::max(c.position, minimum);
}
void DialogModel::setTrackbarRangeMax(uintptr_t dialog, int item, int32_t maximum) {
    Control& c = reach(dialog, item);
    c.rangeMax = maximum;
    c.position = std::min(c.position, maximum);
}
void DialogModel::setTrackbarPosition(uintptr_t dialog, int item, int32_t position) {
    Control& c = reach(dialog, item);
    // The inner max keeps the bounds ordered, as std::clamp requires. With rangeMin 200 and
    // rangeMax still 100, position 150 becomes 200.
    c.position = std::clamp(position, c.rangeMin, std::max(c.rangeMin, c.rangeMax));
}
int32_t DialogModel::trackbarPosition(uintptr_t dialog, int item) { return reach(dialog, item).position; }

void DialogModel::addComboString(uintptr_t dialog, int item, const std::string& text) {
    reach(dialog, item).items.push_back(text);
}
void DialogModel::selectComboItem(uintptr_t dialog, int item, int32_t index) {
    Control& c = reach(dialog, item);
    // With three items, index 2 is kept, while 3 or -1 clears the selection to -1.
    c.selection = index >= 0 && size_t(index) < c.items.size() ? index : -1;
}
int32_t DialogModel::selectedComboItem(uintptr_t dialog, int item) { return reach(dialog, item).selection; }

void DialogModel::endDialog(uintptr_t dialog, intptr_t result) {
    // Called for its handle check; it also creates control 0, so has(0) is true afterwards.
    reach(dialog, 0);
    ended_ = true;
    endResult_ = result;
}

} // namespace vantolux::test
