#pragma once
#include "seams/LoadingDisplay.h"

#include <windows.h>

namespace vantolux {

// Moves a window so it is centred on the desktop, keeping its size and Z order.
void centreWindow(HWND window);

// The modal loading dialog (resource 358): its WM_INITDIALOG starts the loader
// thread, which runs the load, feeds the progress bar and posts WM_APP as its
// last act; WM_APP ends the dialog. run() returns once both have finished.
class WinLoadingDialog final : public LoadingDisplay {
public:
    void run(const std::function<void(LoadingProgress& progress)>& load) override;
};

} // namespace vantolux
