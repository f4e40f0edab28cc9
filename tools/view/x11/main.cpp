// vantolux-view on Linux: the live view in a Wayland window where a
// compositor runs, else in a GLX window on the X display.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "platforms/posix/MonotonicClock.h"
#include "platforms/x11/GlxPixelFormatDriver.h"
#include "platforms/linux-desktop/TerminalLoadingDisplay.h"
#include "platforms/x11/X11WindowHost.h"
#include "render/OpenGL.h"
#include "view/InotifyFolderWatch.h"
#include "view/ViewRun.h"
#include "view/wayland/ViewOnWayland.h"
#include "view/x11/XdndTarget.h"

using namespace vantolux;

namespace {

void requestClose(int) { X11WindowHost::requestCloseFromSignal(); }

// Another program's window can vanish at any moment; such errors are not
// worth ending the view for.
int tolerateXErrors(Display*, XErrorEvent*) { return 0; }

// The refresh rate the frame timer keeps when the display does not say.
constexpr uint32_t kFrameRate = 60;

// Asks the window manager to turn the window's full-screen state over.
void toggleFullScreen(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // _NET_WM_STATE_TOGGLE
    event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // asked for by the application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace

int main(int argc, char** argv) {
    view::ViewOptions options;
    if (const std::optional<int> status =
            view::readViewArguments(std::vector<std::string>(argv + 1, argv + argc), options, std::cout, std::cerr))
        return *status;

    // The runtime's trace only when asked for, as the saver does: standard
    // output says what the view did (reloads, saved frames).
    if (!std::getenv("VANTOLUX_TRACE")) Log::setConsole(nullptr);
    if (const std::optional<int> status = view::runViewOnWayland(options)) return *status;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "vantolux-view: cannot open a Wayland or X display (is WAYLAND_DISPLAY or DISPLAY set?)\n";
        return view::kExitFailed;
    }
    XSetErrorHandler(tolerateXErrors);
    int status;
    {
        MonotonicClock clock;
        installClock(&clock);
        GlxPixelFormatDriver driver(display);
        GlxGLLoader loader;
        StderrMessageBox messageBox;
        OpenGL::setPlatform(&driver, &loader, &messageBox);
        X11WindowHost host(display, driver, [] { return kFrameRate; });
        host.reportAllPointerInput(true);
        host.setTopLevelSize(options.width, options.height);
        std::signal(SIGTERM, requestClose);
        std::signal(SIGINT, requestClose);
        view::InotifyFolderWatch watch;
        // A dropped file's name travels to the window in WM_DROPFILES's wParam.
        view::XdndTarget drops(display, [&host](Window window, const std::string& file) {
            host.sendMessage(uintptr_t(window), view::kWmDropFiles, reinterpret_cast<uintptr_t>(&file), 0);
        });
        host.filterEvents([&drops](XEvent& event) { return drops.handle(event); });
        view::WindowActions actions{
            [&host](uintptr_t window, const std::string& title) { host.setTitle(window, title); },
            [display](uintptr_t window) { toggleFullScreen(display, Window(window)); },
            [](uintptr_t drop) { return *reinterpret_cast<const std::string*>(drop); }};
        view::ViewPlatform platform{host, watch, DefaultRootWindow(display), actions, {},
                                    [&drops](uintptr_t window) { drops.accept(Window(window)); }};
        status = view::runView(options, platform, std::cout, std::cerr);
        if (!host.failure().empty()) {
            std::cerr << "vantolux-view: " << host.failure() << "\n";
            status = view::kExitFailed;
        }
        OpenGL::setPlatform(nullptr, nullptr, nullptr);
        installClock(nullptr);
    }
    XCloseDisplay(display);
    return status;
}
