#pragma once
#include <cstdint>
#include <string>

namespace vantolux {

// Receives a dialog's messages with the Windows numeric values as plain data.
class DialogProcedure {
public:
    virtual intptr_t dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

protected:
    ~DialogProcedure() = default;
};

// What the configuration dialog asks of the windowing system beyond its
// controls (those go through the dialog seam): user32 and shell32 on Windows,
// a recorder in tests.
class ConfigurationDialogHost {
public:
    virtual ~ConfigurationDialogHost() = default;

    // DialogBoxParamA: runs the modal dialog of template `templateId` owned by
    // `owner` until the procedure ends it; returns the end result.
    virtual intptr_t runModalDialog(uint16_t templateId, uintptr_t owner, DialogProcedure& procedure) = 0;
    // Centres the window on the screen (the work area on Windows).
    virtual void centreWindow(uintptr_t window) = 0;
    // SetWindowTextA on the dialog itself.
    virtual void setCaption(uintptr_t dialog, const std::string& caption) = 0;
    // ShellExecute "open": hands a web address to the user's browser.
    virtual void openInShell(uintptr_t owner, const std::string& address) = 0;
};

} // namespace vantolux
