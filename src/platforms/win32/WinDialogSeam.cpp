#include "platforms/win32/WinDialogSeam.h"

#include <windows.h>
#include <commctrl.h>

namespace vantolux {
namespace {

HWND asDialog(uintptr_t dialog) { return reinterpret_cast<HWND>(dialog); }

LRESULT sendItem(uintptr_t dialog, int item, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(asDialog(dialog), item, message, wParam, lParam);
}

} // namespace

void WinDialogSeam::setItemText(uintptr_t dialog, int item, const std::string& text) {
    SetDlgItemTextA(asDialog(dialog), item, text.c_str());
}

void WinDialogSeam::enableItem(uintptr_t dialog, int item, bool enabled) {
    EnableWindow(GetDlgItem(asDialog(dialog), item), enabled ? TRUE : FALSE);
}

void WinDialogSeam::setCheck(uintptr_t dialog, int item, bool checked) {
    sendItem(dialog, item, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

uint32_t WinDialogSeam::buttonState(uintptr_t dialog, int item) {
    return uint32_t(sendItem(dialog, item, BM_GETSTATE, 0, 0));
}

void WinDialogSeam::setTrackbarRangeMin(uintptr_t dialog, int item, int32_t minimum) {
    sendItem(dialog, item, TBM_SETRANGEMIN, TRUE, LPARAM(minimum));
}

void WinDialogSeam::setTrackbarRangeMax(uintptr_t dialog, int item, int32_t maximum) {
    sendItem(dialog, item, TBM_SETRANGEMAX, TRUE, LPARAM(maximum));
}

void WinDialogSeam::setTrackbarPosition(uintptr_t dialog, int item, int32_t position) {
    sendItem(dialog, item, TBM_SETPOS, TRUE, LPARAM(position));
}

int32_t WinDialogSeam::trackbarPosition(uintptr_t dialog, int item) {
    return int32_t(sendItem(dialog, item, TBM_GETPOS, 0, 0));
}

void WinDialogSeam::addComboString(uintptr_t dialog, int item, const std::string& text) {
    sendItem(dialog, item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void WinDialogSeam::selectComboItem(uintptr_t dialog, int item, int32_t index) {
    sendItem(dialog, item, CB_SETCURSEL, WPARAM(index), 0);
}

int32_t WinDialogSeam::selectedComboItem(uintptr_t dialog, int item) {
    return int32_t(sendItem(dialog, item, CB_GETCURSEL, 0, 0));
}

void WinDialogSeam::endDialog(uintptr_t dialog, intptr_t result) { EndDialog(asDialog(dialog), result); }

} // namespace vantolux
