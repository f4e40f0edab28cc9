// A stand-in for the Display control panel: makes a host window, starts the
// screen saver given on its command line with "/p <host window>", checks
// that a "Vantolux" child fills the host's client area, then destroys the
// host and checks that the saver ends by itself.
//
// Usage: preview_host.exe SAVER.scr [SECONDS_SHOWN]
// The host waits up to two minutes for the child window (loading can be slow
// on a busy machine), then keeps it up for SECONDS_SHOWN (default 5).
// Exit code 0 when all checks pass; the reason for a failure on stderr.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Keeps the host window responsive (the saver sends it messages) while waiting.
bool pumpUntil(HANDLE process, DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    while (true) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const DWORD now = GetTickCount();
        if (int32_t(end - now) <= 0) return false;
        const DWORD result = MsgWaitForMultipleObjects(process ? 1 : 0, process ? &process : nullptr, FALSE,
                                                       end - now, QS_ALLINPUT);
        if (process && result == WAIT_OBJECT_0) return true;
    }
}

int fail(const char* why) {
    std::fprintf(stderr, "preview_host: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: preview_host.exe SAVER.scr [SECONDS_SHOWN]");
    const DWORD shown = argc > 2 ? DWORD(std::atoi(argv[2])) * 1000 : 5000;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = hostProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "VantoluxPreviewHost";
    RegisterClassA(&windowClass);
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // Clipping its children keeps the host's background off the saver's drawing.
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE;
    HWND host = CreateWindowExA(0, windowClass.lpszClassName, "Preview host", style, 40, 40, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!host) return fail("could not create the host window");

    // The saver's path from the UTF-16 command line, as the Display control
    // panel starts it: it may lie in a folder the ANSI code page cannot name.
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) return fail("cannot read the command line");
    std::wstring commandLine = L"\"" + std::wstring(arguments[1]) + L"\" /p " + std::to_wstring(uintptr_t(host));
    LocalFree(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return fail("could not start the saver");
    std::printf("preview_host: host window %llu\n", (unsigned long long)uintptr_t(host));
    std::fflush(stdout);

    HWND child = nullptr;
    for (int waited = 0; !child && waited < 1200; ++waited) {
        if (pumpUntil(process.hProcess, 100)) return fail("the saver ended before its window appeared");
        child = FindWindowExA(host, nullptr, "Vantolux", nullptr);
    }
    if (child) {
        std::printf("preview_host: child window appeared\n");
        std::fflush(stdout);
    }
    if (pumpUntil(process.hProcess, shown)) return fail("the saver ended while its host window was open");

    int status = 0;
    if (!child) {
        status = fail("no child window of class Vantolux in the host");
    } else {
        RECT client{};
        RECT childRect{};
        GetClientRect(host, &client);
        GetWindowRect(child, &childRect);
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&childRect), 2);
        std::printf("preview_host: child %ldx%ld at %ld,%ld in a %ldx%ld client area\n",
                    childRect.right - childRect.left, childRect.bottom - childRect.top, childRect.left,
                    childRect.top, client.right, client.bottom);
        if (childRect.left != 0 || childRect.top != 0 || childRect.right != client.right ||
            childRect.bottom != client.bottom)
            status = fail("the child does not fill the host's client area");
        if (!(GetWindowLongA(child, GWL_STYLE) & WS_CHILD)) status = fail("the Vantolux window is not a child");
    }

    // The host goes away without telling the saver; the saver must notice.
    DestroyWindow(host);
    if (!pumpUntil(process.hProcess, 10000)) {
        TerminateProcess(process.hProcess, 2);
        return fail("the saver did not end after its host window was destroyed");
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    std::printf("preview_host: saver exit code %lu\n", exitCode);
    if (exitCode != 0) status = fail("the saver's exit code is not 0");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}
