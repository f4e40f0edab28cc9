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

// With views: clears the whole window to black, so whatever no view covers
// (gaps between monitors, monitors left out) shows black.
void blankOutsideViews();

// Before and after drawing in one view: viewport and scissor on the view.
void beginView(const ViewRect& view);
// Scissor off; the viewport is left on the last view drawn.
void endViews();

// Calls draw(bool lastView) once per view. The primary view is drawn last,
// so the state a frame leaves behind (viewport, the camera's frustum planes)
// is the primary monitor's; work that must happen once per frame goes with
// the last view.
template <class Draw>
void forEachView(Draw&& draw) {
    const std::vector<ViewRect>& list = views();
    if (list.empty()) {
        draw(true);
        return;
    }
    const size_t count = list.size();
    for (size_t i = 1; i <= count; ++i) {
        beginView(list[i % count]);
        draw(i == count);
    }
    endViews();
}

} // namespace vantolux
