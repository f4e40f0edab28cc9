/*
 * Simulates a window system in memory, driven by a scripted run loop. Creating a window stores it
 * under its handle and calls its procedure directly; later messages find the procedure through the
 * same map. Invalidating a window or starting a timer only sets a flag, which becomes a message
 * when the loop asks for the next one. Each such request handles at most one thing: a due
 * scheduled action first, then a pending quit, a paint, and last a timer tick. Swapped frames and
 * the optional clock decide what is due.
 */
#include "platforms/headless/RecordingWindowHost.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/WindowsMessages.h"

namespace vantolux {

namespace {

// A scripted loop that would never end otherwise gives up after this many
// idle turns in a row, so a faulty test fails instead of hanging.
constexpr uint32_t kIdleLimit = 100000;
// The exit code a loop stopped that way returns: not a real run's.
constexpr int kIdleLimitExitCode = 99;

// Lower case without leading zeros, so 528 becomes 0x210. The longest result, 0x and eight digits,
// fits the buffer with its terminator.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

} // namespace

RecordingWindowHost::RecordingWindowHost() = default;
RecordingWindowHost::~RecordingWindowHost() = default;

void RecordingWindowHost::registerWindowClass() { record("registerWindowClass"); }
void RecordingWindowHost::unregisterWindowClass() { record("unregisterWindowClass"); }

void RecordingWindowHost::setDefaultSize(uint32_t width, uint32_t height) {
    defaultWidth_ = width;
    defaultHeight_ = height;
}

uintptr_t RecordingWindowHost::create(uintptr_t parent, bool child, uint32_t width, uint32_t height,
                                      WindowProcedure& procedure) {
    // Both callers record the request before coming here, so a refused window still shows up in
    // the recorded calls.
    switch (refusal_) {
    case Refusal::None: break;
    case Refusal::ReturnNone: return 0;
    case Refusal::Throw: throw std::runtime_error("no window for you");
    }
    // One zero side is enough to replace both: 0 by 600 becomes 64 by 48 unless setDefaultSize
    // changed the default.
    if (width == 0 || height == 0) {
        width = defaultWidth_;
        height = defaultHeight_;
    }
    auto surface = std::make_unique<OffscreenWindow>(width, height);
    const uintptr_t handle = surface->handle();
    Window& w = windows_[handle];
    w.surface = std::move(surface);
    w.procedure = &procedure;
    w.parent = parent;
    w.child = child;
    order_.push_back(handle);
    // The window is already stored at this point, so the create handler can use the handle for
    // messages, its size or its surface.
    procedure.windowHandler(handle, kWmCreate, 0, 0);
    // The create handler may have destroyed the window, and then there is no procedure left to
    // tell. The handle is returned either way.
    if (isLive(handle)) procedure.windowHandler(handle, kWmSize, 0, makePointParam(width, height));
    return handle;
}

uintptr_t RecordingWindowHost::createChildWindow(uintptr_t parent, int32_t x, int32_t y, uint32_t width,
                                                 uint32_t height, WindowProcedure& procedure) {
    record("createChildWindow " + std::to_string(parent) + " " + std::to_string(x) + " " + std::to_string(y) +
           " " + std::to_string(width) + "x" + std::to_string(height));
    return create(parent, true, width, height, procedure);
}

uintptr_t RecordingWindowHost::createFullScreenWindow(uintptr_t owner, uint32_t width, uint32_t height,
                                                      WindowProcedure& procedure) {
    record("createFullScreenWindow " + std::to_string(owner) + " " + std::to_string(width) + "x" +
           std::to_string(height));
    return create(owner, false, width, height, procedure);
}

void RecordingWindowHost::resizeFullScreenWindow(uintptr_t window, uint32_t width, uint32_t height) {
    record("resizeFullScreenWindow " + std::to_string(window) + " " + std::to_string(width) + "x" +
           std::to_string(height));
}

void RecordingWindowHost::destroyWindow(uintptr_t window) {
    // Children go with their parent, after it has been told.
    auto it = windows_.find(window);
    if (it != windows_.end()) {
        record("destroyWindow " + std::to_string(window));
        // Sent while the window is still in the map, so the handler can still reach its surface
        // and size.
        it->second.procedure->windowHandler(window, kWmDestroy, 0, 0);
    }
    // Collected before any child is destroyed, because each recursive call erases from the map
    // being walked. The match is on parent alone, so full-screen windows go with their owner, and
    // a parent that was not made here still takes its children along.
    std::vector<uintptr_t> children;
    for (const auto& [handle, w] : windows_)
        if (w.parent == window && handle != window) children.push_back(handle);
    // Erased by key and not through the iterator, which the destroy handler may have made invalid
    // by destroying windows itself.
    windows_.erase(window);
    for (uintptr_t child : children) destroyWindow(child);
}

intptr_t RecordingWindowHost::sendMessage(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        // Only messages to windows not made here are recorded. An attached procedure then supplies
        // the answer; without one it is 0.
        record("sendMessage " + std::to_string(window) + " " + hex(message) + " " + std::to_string(wParam) + " " +
               std::to_string(lParam));
        auto attached = attached_.find(window);
        return attached == attached_.end() ? 0 : attached->second->windowHandler(window, message, wParam, lParam);
    }
    return it->second.procedure->windowHandler(window, message, wParam, lParam);
}

intptr_t RecordingWindowHost::defaultHandling(uintptr_t, uint32_t message, uintptr_t, intptr_t) {
    record("defaultHandling " + hex(message));
    return 0;
}

void RecordingWindowHost::startTimer(uintptr_t window, uint32_t id, uint32_t milliseconds) {
    record("startTimer " + std::to_string(id) + " " + std::to_string(milliseconds));
    // One flag per window stands for its timer. The id and period are recorded but do not decide
    // when a tick comes.
    if (auto it = windows_.find(window); it != windows_.end()) it->second.timer = true;
}

bool RecordingWindowHost::paceSwapsByDisplay(uintptr_t) {
    ++displayPacingAsked_;
    return displayWaits_;
}

void RecordingWindowHost::stopTimer(uintptr_t window, uint32_t id) {
    record("stopTimer " + std::to_string(id));
    if (auto it = windows_.find(window); it != windows_.end()) it->second.timer = false;
}

void RecordingWindowHost::invalidate(uintptr_t window) {
    // A flag and not a count, so several invalidations before the next dispatch lead to one paint.
    if (auto it = windows_.find(window); it != windows_.end()) it->second.invalid = true;
}

void RecordingWindowHost::beginPaint(uintptr_t window) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second.invalid = false;
}

// Counts swaps of all windows together; actions scheduled by frame and the frame limit both read
// this number.
void RecordingWindowHost::swapBuffers(uintptr_t) { ++frames_; }
void RecordingWindowHost::endPaint(uintptr_t) {}

void RecordingWindowHost::showCursor(bool show) { record(std::string("showCursor ") + (show ? "1" : "0")); }

ClientSize RecordingWindowHost::clientSize(uintptr_t window) {
    if (auto it = windows_.find(window); it != windows_.end())
        return {it->second.surface->width(), it->second.surface->height()};
    return {defaultWidth_, defaultHeight_};
}

bool RecordingWindowHost::dispatchNextMessage(uint32_t& message, uintptr_t& wParam) {
    wParam = 0;
    for (auto it = scheduled_.begin(); it != scheduled_.end(); ++it) {
        // A timed action waits for a clock that reads at least its time, and without a clock it
        // stays queued. Others wait for the frame count: one scheduled for 3 is skipped at 2 and
        // runs at 3 or later.
        if (it->byTime ? !clock_ || clock_->now() < it->time : it->frames > frames_) continue;
        // Moved out and erased before it runs, since the action may schedule another one and so
        // invalidate the iterator. The loop is left right after the call for the same reason.
        auto action = std::move(it->action);
        scheduled_.erase(it);
        message = kWmNull;
        action();
        return true;
    }
    if (quitPending_) {
        quitPending_ = false;
        message = kWmQuit;
        wParam = uintptr_t(quitCode_);
        return true;
    }
    // Handles of destroyed windows stay in this list, so each is looked up again. The function
    // returns straight after a handler runs, because the handler may create a window and
    // reallocate the list.
    for (uintptr_t handle : order_) {
        auto it = windows_.find(handle);
        if (it == windows_.end() || !it->second.invalid) continue;
        message = kWmPaint;
        // Cleared here as well as in beginPaint, so a handler that never calls beginPaint is not
        // sent the same paint again and again.
        it->second.invalid = false;
        it->second.procedure->windowHandler(handle, kWmPaint, 0, 0);
        return true;
    }
    // With a clock there is one tick per reading: after a tick at 40, none is due until the clock
    // reads something else. The fired flag lets the first tick through even when the clock starts
    // at 0, the initial value of the last tick time.
    const bool timerDue = !clock_ || !timerFired_ || clock_->now() != lastTimerAt_;
    if (frames_ < frameLimit_ && timerDue) {
        // The tick goes to the oldest live window with a running timer; newer ones get none while
        // that timer runs.
        for (uintptr_t handle : order_) {
            auto it = windows_.find(handle);
            if (it == windows_.end() || !it->second.timer) continue;
            message = kWmTimer;
            timerFired_ = true;
            if (clock_) lastTimerAt_ = clock_->now();
            it->second.procedure->windowHandler(handle, kWmTimer, 101, 0);
            return true;
        }
    }
    return false;
}

void RecordingWindowHost::idle(uint32_t milliseconds) {
    idleWaits_.push_back(milliseconds);
    if (clock_) clock_->advance(milliseconds);
    if (++idles_ == kIdleLimit) {
        record("idle limit reached");
        quitPending_ = true;
        quitCode_ = kIdleLimitExitCode;
    }
}

void RecordingWindowHost::postQuit(int exitCode) {
    record("postQuit " + std::to_string(exitCode));
    // The quit is delivered by a later dispatch, after actions that are already due. Posting again
    // before then replaces the exit code.
    quitPending_ = true;
    quitCode_ = exitCode;
}

void RecordingWindowHost::setScreenSaverRunning(bool running) {
    record(std::string("setScreenSaverRunning ") + (running ? "1" : "0"));
}

void RecordingWindowHost::after(uint32_t frames, std::function<void()> action) {
    // Actions due at the same moment run in the order they were added, one per dispatch.
    scheduled_.push_back({frames, std::move(action)});
}

void RecordingWindowHost::atTime(uint32_t milliseconds, std::function<void()> action) {
    // The frame count of 0 is not looked at, since the by-time flag makes the clock decide.
    scheduled_.push_back({0, std::move(action), true, milliseconds});
}

intptr_t RecordingWindowHost::sendToNewest(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const uintptr_t handle = newestWindow();
    return handle ? sendMessage(handle, message, wParam, lParam) : 0;
}

// Walks creation order backwards past destroyed windows: with 1, 2 and 3 created and 3 destroyed,
// the answer is 2. Zero means no window is live.
uintptr_t RecordingWindowHost::newestWindow() const {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if (windows_.count(*it)) return *it;
    return 0;
}

const RecordingWindowHost::Window* RecordingWindowHost::window(uintptr_t handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

OffscreenWindow* RecordingWindowHost::surface(uintptr_t handle) {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.surface.get();
}

bool RecordingWindowHost::called(const std::string& line) const {
    // The whole line has to match, arguments included: showCursor alone does not find showCursor
    // 0.
    return std::find(calls_.begin(), calls_.end(), line) != calls_.end();
}

} // namespace vantolux
