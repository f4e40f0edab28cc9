/*
 * Connects the window's messages to the session, the reload thread and the platform's actions. The
 * timer started at creation drives everything: each tick takes a finished load if there is one,
 * moves the animation on, draws and swaps. Loads are requested from here but run elsewhere, and
 * their results are taken in drawFrame(), where the context is current. Closing goes through
 * kWmDestroy, which lets the scene go before the context and posts the exit status that run()
 * returns.
 */
#include "view/ViewWindow.h"

#include "base/WindowsMessages.h"
#include "render/OpenGL.h"

namespace vantolux::view {

namespace {
// The title is rewritten this often at most (it costs a round trip).
constexpr auto kTitlePeriod = std::chrono::milliseconds(500);
// Two clicks closer than this are a double click.
constexpr auto kDoubleClick = std::chrono::milliseconds(400);
} // namespace

ViewWindow::ViewWindow(WindowHost& host, ViewSession& session, Reloader& reloader, ViewLoad& load,
                       WindowActions actions)
    : host_(host), session_(session), reloader_(reloader), load_(load), actions_(std::move(actions)) {}

intptr_t ViewWindow::windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case kWmCreate:
        window_ = window;
        // A failure is remembered, not returned: drawFrame() then draws nothing and the run ends
        // with status 1.
        failed_ = !OpenGL::Initialise(window);
        host_.startTimer(window, 1, 10);
        return 0;
    case kWmSize:
        // At least 1 each way, as a minimised window reports a size of 0.
        width_ = std::max(lowWord(lParam), 1u);
        height_ = std::max(highWord(lParam), 1u);
        OpenGL::Resize(width_, height_);
        host_.invalidate(window);
        return 0;
    case kWmTimer:
    case kWmPaint:
        drawFrame(window);
        return 0;
    case kWmKeyDown:
        if (const std::optional<ViewKey> pressed = viewKeyForVirtualKey(uint32_t(wParam))) key(window, *pressed);
        return 0;
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmLButtonDblClk:
    case kWmMButtonDown:
    case kWmMButtonUp:
    case kWmMouseMove:
    case kWmMouseWheel:
        mouse(message, wParam, lParam);
        return 0;
    case kWmDropFiles:
        if (actions_.droppedFile) open(actions_.droppedFile(wParam));
        return 0;
    case kWmClose:
        // Leads on to kWmDestroy, where the cleaning up is done.
        host_.destroyWindow(window);
        return 0;
    case kWmDestroy:
        // Stopped first, so that no further tick asks for a frame once the context is gone.
        host_.stopTimer(window, 1);
        // The scene's buffers and textures go while their context is current.
        session_.release();
        OpenGL::Finalise();
        window_ = 0;
        host_.postQuit(failed_ ? 1 : 0);
        return 0;
    default: return host_.defaultHandling(window, message, wParam, lParam);
    }
}

void ViewWindow::drawFrame(uintptr_t window) {
    if (failed_) return;
    // Swapped in before the time moves on, so the new scene is drawn in this same frame.
    if (std::optional<LoadedScene> loaded = reloader_.take()) {
        session_.present(std::move(*loaded));
        // A zero time makes the title overdue, so it is rewritten at the end of this frame.
        lastTitle_ = Clock::time_point();
    }
    const Clock::time_point now = Clock::now();
    session_.advance(std::chrono::duration<double, std::milli>(now - lastFrame_).count());
    lastFrame_ = now;
    host_.beginPaint(window);
    session_.draw();
    // Between draw and swap, because the back buffer's contents are undefined after a swap. This
    // is why the key just sets a flag.
    if (saveRequested_) {
        saveRequested_ = false;
        session_.saveFrame(width_, height_);
    }
    host_.swapBuffers(window);
    host_.endPaint(window);
    ++framesSinceTitle_;
    const auto sinceTitle = now - lastTitle_;
    if (sinceTitle >= kTitlePeriod) {
        // 30 frames in 0.5 s give 60. A title time that was zeroed lies far back and would give a
        // rate near 0, so the last rate is kept instead.
        if (sinceTitle < std::chrono::seconds(10))
            framesPerSecond_ = framesSinceTitle_ / std::chrono::duration<double>(sinceTitle).count();
        framesSinceTitle_ = 0;
        lastTitle_ = now;
        const std::string title = session_.title(framesPerSecond_);
        if (title != shownTitle_ && actions_.setTitle) actions_.setTitle(window, title);
        shownTitle_ = title;
    }
}

// Handles what needs the window, the loader or the actions, and leaves the rest to the session.
void ViewWindow::key(uintptr_t window, ViewKey key) {
    switch (key) {
    case ViewKey::kQuit: host_.sendMessage(window, kWmClose, 0, 0); break;
    case ViewKey::kReload: reloader_.requestReload(); break;
    case ViewKey::kSave: saveRequested_ = true; break;
    case ViewKey::kFullScreen:
        if (actions_.toggleFullScreen) actions_.toggleFullScreen(window);
        break;
    case ViewKey::kNextAnimation:
        if (const std::optional<std::string> next = session_.nextAnimation()) {
            // Set before the reload is asked for, since the load copies its options as it starts.
            load_.setAnimation(*next);
            reloader_.requestReload();
        }
        break;
    default: session_.press(key, width_, height_); break;
    }
    // Shows the key's effect, such as a pause, in the title at the next frame.
    lastTitle_ = Clock::time_point();
}

void ViewWindow::open(const std::string& file) {
    if (file.empty()) return;
    // The reload thread follows whatever the load reads, so the new file's
    // folder is watched from its first load on.
    load_.setFile(file);
    reloader_.requestReload();
}

void ViewWindow::mouse(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Signed: a drag held past the window's left or top edge goes negative.
    const int x = pointX(lParam);
    const int y = pointY(lParam);
    switch (message) {
    case kWmLButtonDown: {
        const Clock::time_point now = Clock::now();
        // Double clicks are timed here too, as Windows sends kWmLButtonDblClk only to window
        // classes that ask for it. Clicks at 0 and 300 ms make a pair; clearing the time keeps a
        // third at 500 ms from making another.
        if (now - lastClick_ < kDoubleClick) {
            session_.frameAll();
            lastClick_ = Clock::time_point();
        } else {
            lastClick_ = now;
        }
        dragging_ = true;
        dragX_ = x;
        dragY_ = y;
        break;
    }
    case kWmMButtonDown:
        dragging_ = true;
        dragX_ = x;
        dragY_ = y;
        break;
    case kWmLButtonDblClk: session_.frameAll(); break;
    case kWmLButtonUp:
    case kWmMButtonUp: dragging_ = false; break;
    case kWmMouseMove: {
        // The button may have been let go where this window did not hear of it, so a move without
        // a button held ends the drag.
        if (!dragging_ || !(wParam & (kMkLButton | kMkMButton))) {
            dragging_ = false;
            break;
        }
        // Shift or the middle button pans; the left button alone turns.
        const bool pan = (wParam & (kMkMButton | kMkShift)) != 0;
        if (pan) session_.pan(x - dragX_, y - dragY_, height_);
        else session_.drag(x - dragX_, y - dragY_, height_);
        // Each move is measured from the one before, so the session gets small steps rather than
        // the distance from the start.
        dragX_ = x;
        dragY_ = y;
        break;
    }
    case kWmMouseWheel: {
        // The wheel's turn is a signed word in the high half of wParam.
        const auto delta = int16_t(uint16_t((uint32_t(wParam) >> 16) & 0xFFFFu));
        // Whole notches, cut towards zero: twice kWheelDelta is 2 steps, minus one kWheelDelta is
        // -1, and less than one notch is 0.
        session_.zoom(delta / kWheelDelta);
        break;
    }
    default: break;
    }
}

// Handles messages until the quit message, whose wParam is the status given to postQuit. With
// nothing waiting it idles briefly instead of spinning.
int ViewWindow::run() {
    for (;;) {
        uint32_t message = kWmNull;
        uintptr_t wParam = 0;
        if (!host_.dispatchNextMessage(message, wParam)) {
            host_.idle(10);
            continue;
        }
        if (message == kWmQuit) return int(wParam);
    }
}

} // namespace vantolux::view
