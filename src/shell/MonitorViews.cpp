#include "shell/MonitorViews.h"

#include <algorithm>

namespace vantolux {

namespace {

int64_t right(const MonitorRect& m) { return int64_t(m.x) + m.width; }
int64_t bottom(const MonitorRect& m) { return int64_t(m.y) + m.height; }

} // namespace

ClientSize virtualScreenSize(const std::vector<MonitorRect>& monitors, ClientSize fallback) {
    if (monitors.empty()) return fallback;
    int64_t width = 0;
    int64_t height = 0;
    for (const MonitorRect& m : monitors) {
        width = std::max(width, right(m));
        height = std::max(height, bottom(m));
    }
    return {uint32_t(std::min<int64_t>(width, UINT32_MAX)), uint32_t(std::min<int64_t>(height, UINT32_MAX))};
}

void monitorViews(const std::vector<MonitorRect>& monitors, ClientSize window, bool allMonitors,
                  std::vector<ViewRect>& views) {
    views.clear();
    if (monitors.empty()) return;
    const MonitorRect whole{0, 0, window.width, window.height};
    if (monitors.size() == 1 && monitors.front() == whole) return;
    const size_t count = allMonitors ? monitors.size() : 1;
    for (size_t i = 0; i < count; ++i) {
        const MonitorRect& m = monitors[i];
        const int64_t left = std::max<int64_t>(m.x, 0);
        const int64_t top = std::max<int64_t>(m.y, 0);
        const int64_t x1 = std::min<int64_t>(right(m), window.width);
        const int64_t y1 = std::min<int64_t>(bottom(m), window.height);
        if (x1 <= left || y1 <= top) continue;
        // OpenGL counts rows from the bottom of the window.
        views.push_back({int32_t(left), int32_t(int64_t(window.height) - y1), uint32_t(x1 - left),
                         uint32_t(y1 - top)});
    }
}

} // namespace vantolux
