#pragma once
// The views a window's frames are drawn in. A window over several monitors
// shows the same frame once per monitor, each in a viewport of that
// monitor's rectangle: the camera takes its aspect ratio from the viewport,
// so every monitor gets a picture of its own proportions. Without views the
// frame fills the viewport as OpenGL::Resize left it (one window, one view).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantolux {

// A rectangle of the window in OpenGL's window coordinates (y up, from the
// bottom-left corner), in pixels.
struct ViewRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const ViewRect&) const = default;
};

// Replaces the views of the current window, the primary view first (kept in
// storage that stays, so a steady frame allocates nothing). With views the
// viewport between frames is the primary view's: what a theme measures
// outside the drawing (the Dynamics walls) fits the primary monitor. An empty
// list goes back to one view, the whole window.
void setViews(const std::vector<ViewRect>& views, uint32_t windowWidth, uint32_t windowHeight);
const std::vector<ViewRect>& views();

// The parts of the window whose pictures are wanted this frame (a window over
// several outputs whose compositor waits for some of them, or covers them):
// views outside all of them are not drawn. Empty: every view is wanted.
void setWantedParts(const std::vector<ViewRect>& parts);
// A view meets a wanted part.
bool viewWanted(const ViewRect& view);

// With views: clears the whole window to black, so whatever no view covers
// (gaps between monitors, monitors left out) shows black.
void blankOutsideViews();

// Before and after drawing in one view: viewport and scissor on the view.
void beginView(const ViewRect& view);
// Scissor off; the viewport goes back to the primary view.
void endViews();

// Calls draw(bool lastView) once per wanted view. The primary view is drawn
// last, so the state a frame leaves behind (viewport, the camera's frustum
// planes) is the primary monitor's; work that must happen once per frame goes
// with the last view drawn. When no view is wanted, every view is drawn.
template <class Draw>
void forEachView(Draw&& draw) {
    const std::vector<ViewRect>& list = views();
    if (list.empty()) {
        draw(true);
        return;
    }
    const size_t count = list.size();
    size_t last = 0;  // the order's position of the last view drawn, 1..count
    for (size_t i = 1; i <= count; ++i)
        if (viewWanted(list[i % count])) last = i;
    for (size_t i = 1; i <= count; ++i) {
        if (last != 0 && !viewWanted(list[i % count])) continue;
        beginView(list[i % count]);
        draw(last == 0 ? i == count : i == last);
    }
    endViews();
}

} // namespace vantolux
