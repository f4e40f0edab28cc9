// A window inside a window of its own, for the end-to-end checks: a 200x150
// top-level window with a child filling it. Prints "CHILD PARENT" in hex and
// waits until killed; a saver drawing into the child must hear when the
// parent (the child's ancestor) is unmapped, as an iconified dialog is.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 150, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    const Window child = XCreateSimpleWindow(display, parent, 0, 0, 200, 150, 0, BlackPixel(display, screen),
                                             WhitePixel(display, screen));
    XMapWindow(display, child);
    XMapWindow(display, parent);
    XSync(display, False);
    std::printf("0x%lx 0x%lx\n", static_cast<unsigned long>(child), static_cast<unsigned long>(parent));
    std::fflush(stdout);
    pause();
    return 0;
}
