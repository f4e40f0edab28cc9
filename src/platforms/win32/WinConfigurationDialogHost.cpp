#include "platforms/win32/WinConfigurationDialogHost.h"

#include <windows.h>
#include <shellapi.h>

#include "base/Utf16.h"
#include "platforms/win32/WinLoadingDialog.h"

namespace vantolux {
namespace {

INT_PTR CALLBACK forwardToProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, GWLP_USERDATA, LONG_PTR(lParam));
    auto* procedure = reinterpret_cast<DialogProcedure*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    // Messages before WM_INITDIALOG (WM_SETFONT) have no procedure to go to.
    if (!procedure) return FALSE;
    return INT_PTR(procedure->dialogProcedure(reinterpret_cast<uintptr_t>(dialog), message, wParam, lParam));
}

} // namespace

intptr_t WinConfigurationDialogHost::runModalDialog(uint16_t templateId, uintptr_t owner,
                                                    DialogProcedure& procedure) {
    return intptr_t(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId),
                                    reinterpret_cast<HWND>(owner), forwardToProcedure,
                                    reinterpret_cast<LPARAM>(&procedure)));
}

void WinConfigurationDialogHost::centreWindow(uintptr_t window) {
    vantolux::centreWindow(reinterpret_cast<HWND>(window));
}

void WinConfigurationDialogHost::setCaption(uintptr_t dialog, const std::string& caption) {
    SetWindowTextA(reinterpret_cast<HWND>(dialog), caption.c_str());
}

void WinConfigurationDialogHost::openInShell(uintptr_t owner, const std::string& address) {
    // UTF-16: an address may hold characters the ANSI code page lacks.
    ShellExecuteW(reinterpret_cast<HWND>(owner), L"open", wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace vantolux
