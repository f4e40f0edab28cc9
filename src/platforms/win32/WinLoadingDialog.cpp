#include "platforms/win32/WinLoadingDialog.h"

#include <commctrl.h>

#include <thread>

#include "platforms/win32/ResourceIds.h"
#include "base/Log.h"

namespace vantolux {

namespace {

// The loader's progress, shown on the dialog's bar. The messages are sent
// from the loader thread and handled by the main thread, which waits in the
// dialog's message loop meanwhile.
class ProgressBar final : public LoadingProgress {
public:
    HWND bar = nullptr;

    // The 32-bit range message: the inflated size is usually above 65535,
    // the limit of the 16-bit one.
    void setRange(uint32_t maximum) override {
        if (bar) SendMessageA(bar, PBM_SETRANGE32, 0, LPARAM(maximum));
    }
    void setPosition(uint32_t position) override {
        if (bar) SendMessageA(bar, PBM_SETPOS, WPARAM(position), 0);
    }
};

struct LoadingContext {
    ProgressBar progress;
    HWND dialog = nullptr;
    const std::function<void(LoadingProgress&)>* load = nullptr;
    std::thread loader;
};

void loaderThread(LoadingContext* context) {
    // The main thread runs at idle priority; loading should not.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    (*context->load)(context->progress);
    PostMessageA(context->dialog, WM_APP, 0, 0);
}

INT_PTR CALLBACK loadingDialogProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* context = reinterpret_cast<LoadingContext*>(lParam);
        centreWindow(dialog);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, LONG_PTR(context));
        context->progress.bar = GetDlgItem(dialog, VANTOLUX_IDC_LOADING_PROGRESS);
        context->dialog = dialog;
        context->loader = std::thread(loaderThread, context);
        return TRUE;
    }
    case WM_DISPLAYCHANGE:
        centreWindow(dialog);
        return TRUE;
    case WM_APP:
        EndDialog(dialog, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void centreWindow(HWND window) {
    RECT desktop{};
    RECT own{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &own);
    const LONG left = desktop.left + ((desktop.right - desktop.left) - (own.right - own.left)) / 2;
    const LONG top = desktop.top + ((desktop.bottom - desktop.top) - (own.bottom - own.top)) / 2;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void WinLoadingDialog::run(const std::function<void(LoadingProgress& progress)>& load) {
    LoadingContext context;
    context.load = &load;
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(VANTOLUX_IDD_LOADING),
                                           nullptr, loadingDialogProcedure, LPARAM(&context));
    if (context.loader.joinable()) {
        context.loader.join();
        return;
    }
    // The dialog could not be shown (no resource, no desktop): load without it
    // rather than not at all.
    Log::message("The loading dialog could not be shown (result %lld, error %lu)", (long long)result,
                 GetLastError());
    ProgressBar none;
    load(none);
}

} // namespace vantolux
