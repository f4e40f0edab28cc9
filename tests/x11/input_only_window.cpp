// A window nothing can draw into, for the end-to-end checks: creates an
// InputOnly window on the root, prints its id in hex and waits until killed.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetWindowAttributes attributes{};
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 10, 10, 200, 150, 0, 0, InputOnly,
                                        CopyFromParent, 0, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    pause();
    return 0;
}
