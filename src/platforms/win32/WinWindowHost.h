#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "seams/WindowHost.h"

namespace vantolux {

// Screen-saver windows on user32: the window class "Vantolux", whose window
// procedure forwards every real message to the WindowProcedure given at
// creation (kept in the window's user data from WM_NCCREATE on). Each window
// hears when the display turns off or on, and when it goes out of sight with
// a minimised ancestor (a preview's host window), which no message tells a
// child window, as WM_SHOWWINDOW.
class WinWindowHost final : public WindowHost {
public:
    static constexpr const char* kClassName = "Vantolux";

    WinWindowHost();
    ~WinWindowHost() override;

    void registerWindowClass() override;
    void unregisterWindowClass() override;
    uintptr_t createChildWindow(uintptr_t parent, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                WindowProcedure& procedure) override;
    uintptr_t createFullScreenWindow(uintptr_t owner, uint32_t width, uint32_t height,
                                     WindowProcedure& procedure) override;
    void resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) override;
    void destroyWindow(uintptr_t window) override;
    intptr_t sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t defaultHandling(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void startTimer(uintptr_t window, uint32_t id, uint32_t milliseconds) override;
    // The compositor's flush after each swap while composition is on, else
    // the swap interval of 1; false when neither is there.
    bool paceSwapsByDisplay(uintptr_t window) override;
    void stopTimer(uintptr_t window, uint32_t id) override;
    void invalidate(uintptr_t window) override;
    void beginPaint(uintptr_t window) override;
    void swapBuffers(uintptr_t window) override;
    void endPaint(uintptr_t window) override;
    void showCursor(bool show) override;
    ClientSize clientSize(uintptr_t window) override;
    bool dispatchNextMessage(uint32_t& message, uintptr_t& wParam) override;
    void idle(uint32_t milliseconds) override;
    void postQuit(int exitCode) override;
    void setScreenSaverRunning(bool running) override;

    // A captioned, resizable window of its own (the live view's) whose client
    // area is `width` x `height` logical pixels (scaled by the DPI of the
    // monitor it opens on), where the system places it; else as
    // createChildWindow. Moved to a monitor of another DPI, it takes the
    // size Windows suggests (WM_DPICHANGED).
    uintptr_t createTopLevelWindow(uint32_t width, uint32_t height, WindowProcedure& procedure);

private:
    struct Paint;
    struct Watched {
        void* powerNotification = nullptr;
        bool seen = true;
    };
    uintptr_t watch(uintptr_t window);
    void forgetWatched(uintptr_t window);
    // True when a window was told of a change.
    bool checkVisibility();
    std::map<uintptr_t, Watched> watched_;
    // The frame timer of each window: SetTimer ticks no faster than every
    // 10 ms, so a wait that runs out delivers the tick itself.
    std::map<uintptr_t, uint32_t> timers_;
    // How each window paced by the display waits for it after a swap.
    enum class DisplayWait { Compositor, SwapInterval };
    std::map<uintptr_t, DisplayWait> displayPaced_;
    // A swap waited for the display: the next frame's tick is due at once.
    bool displayWaited_ = false;
    void* dwmLibrary_ = nullptr;
    void* dwmFlush_ = nullptr;  // DwmFlush, looked up once: it is called after every swap
    void tickTimers();
    // Minimising or restoring any window ends the run loop's wait, so a
    // preview hears of its host's restore at once (HWINEVENTHOOK).
    void* minimiseHook_ = nullptr;
    // The paint in progress per window (BeginPaint's record).
    std::map<uintptr_t, std::unique_ptr<Paint>> paints_;
};

} // namespace vantolux
