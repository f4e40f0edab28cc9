#pragma once
#include <X11/Xlib.h>

#include <string>

namespace vantolux {

// Catches the X errors of the requests made while it lives: they arrive
// asynchronously, so it syncs before looking. Errors outside traps are
// tolerated (another program's window can vanish at any moment).
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // Empty when every request so far succeeded; else what failed.
    std::string failure();

private:
    Display* display_;
    XErrorHandler previous_;
};

} // namespace vantolux
