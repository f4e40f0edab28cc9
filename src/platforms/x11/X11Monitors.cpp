/*
 * Collects the monitor rectangles from RandR and, where that gives fewer than two, from Xinerama,
 * then leaves the choice between the lists to chooseMonitors. Each query returns an empty list
 * when its extension is absent or gives no answer, so a failure needs no handling of its own
 * further on.
 */
#include "platforms/x11/X11Monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platforms/x11/MonitorChoice.h"

namespace vantolux {

namespace {

MonitorRect rect(int x, int y, int width, int height) {
    // Negative sizes are cut to 0 before the cast, since -1 would otherwise become 4294967295.
    // Positions keep their sign.
    return {int32_t(x), int32_t(y), uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0))};
}

// Monitors are a RandR 1.5 request; an older server would answer it with an error.
bool serverHasRandRMonitors(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event, &error)) return false;
    if (!XRRQueryVersion(display, &major, &minor)) return false;
    // Versions 1.5 and 2.0 pass, 1.4 does not.
    return major > 1 || (major == 1 && minor >= 5);
}

std::vector<MonitorRect> randrMonitors(Display* display) {
    std::vector<MonitorRect> monitors;
    if (!serverHasRandRMonitors(display)) return monitors;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!info) return monitors;
    for (int i = 0; i < count; ++i) {
        const MonitorRect m = rect(info[i].x, info[i].y, info[i].width, info[i].height);
        // Putting the primary in front leaves the others in server order: A, B (primary), C
        // becomes B, A, C.
        if (info[i].primary)
            monitors.insert(monitors.begin(), m);
        else
            monitors.push_back(m);
    }
    XRRFreeMonitors(info);
    return monitors;
}

// Xinerama names no primary; its first screen is the one X calls screen 0.
std::vector<MonitorRect> xineramaScreens(Display* display) {
    std::vector<MonitorRect> monitors;
    int event = 0, error = 0;
    if (!XineramaQueryExtension(display, &event, &error) || !XineramaIsActive(display)) return monitors;
    int count = 0;
    XineramaScreenInfo* info = XineramaQueryScreens(display, &count);
    if (!info) return monitors;
    for (int i = 0; i < count; ++i)
        monitors.push_back(rect(info[i].x_org, info[i].y_org, info[i].width, info[i].height));
    XFree(info);
    return monitors;
}

} // namespace

std::vector<MonitorRect> x11Monitors(Display* display, const DisplayModeSettings& screen) {
    std::vector<MonitorRect> randr = randrMonitors(display);
    std::vector<MonitorRect> xinerama;
    // One RandR monitor is not enough to skip Xinerama, because joined X screens can look like a
    // single one to RandR.
    if (randr.size() < 2) xinerama = xineramaScreens(display);
    return chooseMonitors(std::move(randr), std::move(xinerama), screen);
}

} // namespace vantolux
