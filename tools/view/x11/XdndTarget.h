#pragma once
// A file dropped onto the view's X window: the XDND protocol's target side.
// The source offers its data; the view asks for it as a list of URIs and
// takes the first local file.
#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace vantolux::view {

class XdndTarget {
public:
    using Dropped = std::function<void(Window window, const std::string& file)>;

    XdndTarget(Display* display, Dropped dropped);
    // Marks the window as one that takes drops.
    void accept(Window window);
    // Takes the protocol's events; false for any other.
    bool handle(XEvent& event);

private:
    void reply(Window target, Atom type, long accepted, long action);

    Display* display_;
    Dropped dropped_;
    Atom aware_, enter_, position_, status_, leave_, drop_, finished_, selection_, actionCopy_, uriList_, property_;
    Window source_ = 0;
};

} // namespace vantolux::view
