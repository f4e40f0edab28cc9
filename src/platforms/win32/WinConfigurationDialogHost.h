#pragma once
#include "seams/ConfigurationDialogHost.h"

namespace vantolux {

// Modal dialogs from the program's resources, the window placement and the
// shell's "open" verb on Windows. The procedure of a running dialog lives in
// its user data (GWLP_USERDATA), set from the creation parameter.
class WinConfigurationDialogHost final : public ConfigurationDialogHost {
public:
    intptr_t runModalDialog(uint16_t templateId, uintptr_t owner, DialogProcedure& procedure) override;
    void centreWindow(uintptr_t window) override;
    void setCaption(uintptr_t dialog, const std::string& caption) override;
    void openInShell(uintptr_t owner, const std::string& address) override;
};

} // namespace vantolux
