/*
 * Receives files dragged from other X programs. Once accept() has marked a window, handle()
 * answers each position message with a status reply and, on a drop, requests the selection as a
 * URI list. The data arrives later as a SelectionNotify, which handle() reads before it tells the
 * source the outcome and hands the file to the callback. source_ links these separate events: it
 * holds the window that reply() sends to.
 */
#include "view/x11/XdndTarget.h"

#include <X11/Xatom.h>

#include "view/UriList.h"

namespace vantolux::view {

namespace {
constexpr long kXdndVersion = 5;
} // namespace

XdndTarget::XdndTarget(Display* display, Dropped dropped) : display_(display), dropped_(std::move(dropped)) {
    aware_ = XInternAtom(display_, "XdndAware", False);
    enter_ = XInternAtom(display_, "XdndEnter", False);
    position_ = XInternAtom(display_, "XdndPosition", False);
    status_ = XInternAtom(display_, "XdndStatus", False);
    leave_ = XInternAtom(display_, "XdndLeave", False);
    drop_ = XInternAtom(display_, "XdndDrop", False);
    finished_ = XInternAtom(display_, "XdndFinished", False);
    selection_ = XInternAtom(display_, "XdndSelection", False);
    actionCopy_ = XInternAtom(display_, "XdndActionCopy", False);
    uriList_ = XInternAtom(display_, "text/uri-list", False);
    property_ = XInternAtom(display_, "VANTOLUX_DROP", False);
}

void XdndTarget::accept(Window window) {
    // Xlib reads format 32 properties as an array of long, even where long is 64 bits wide, so the
    // value needs a long variable.
    const long version = kXdndVersion;
    XChangeProperty(display_, window, aware_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XFlush(display_);
}

void XdndTarget::reply(Window target, Atom type, long accepted, long action) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = source_;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(target);
    event.xclient.data.l[1] = accepted;
    // The action's slot depends on the message: l[4] in a status reply, l[2] in a finished one.
    event.xclient.data.l[type == status_ ? 4 : 2] = action;
    XSendEvent(display_, source_, False, NoEventMask, &event);
    XFlush(display_);
}

bool XdndTarget::handle(XEvent& event) {
    if (event.type == SelectionNotify && event.xselection.property == property_) {
        const Window window = event.xselection.requestor;
        std::string list;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so 1 << 16 reads up to 262144 bytes. True deletes the
        // property once it has been read to its end.
        if (XGetWindowProperty(display_, window, property_, 0, 1 << 16, True, AnyPropertyType, &type, &format,
                               &count, &remaining, &data) == Success &&
            data) {
            // count is in items, which equal bytes only at format 8; other formats leave the list
            // empty.
            if (format == 8) list.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        const std::string file = firstFileOfUriList(list);
        // Must precede the reset of source_, since reply() addresses that window. An empty file
        // name reports 0 and no action.
        if (source_) reply(window, finished_, file.empty() ? 0 : 1, file.empty() ? None : long(actionCopy_));
        source_ = 0;
        if (!file.empty() && dropped_) dropped_(window, file);
        return true;
    }
    if (event.type != ClientMessage) return false;
    const Atom type = event.xclient.message_type;
    const Window window = event.xclient.window;
    if (type == enter_) {
        source_ = Window(event.xclient.data.l[0]);
    } else if (type == position_) {
        source_ = Window(event.xclient.data.l[0]);
        // Anywhere in the window takes the drop, as a copy: the file stays.
        reply(window, status_, 1, long(actionCopy_));
    } else if (type == leave_) {
        source_ = 0;
    } else if (type == drop_) {
        // Stays set after this event, because the finished reply is sent only when the data has
        // come.
        source_ = Window(event.xclient.data.l[0]);
        const Time time = Time(event.xclient.data.l[2]);
        XConvertSelection(display_, selection_, uriList_, property_, window, time ? time : CurrentTime);
        XFlush(display_);
    } else {
        return false;
    }
    return true;
}

} // namespace vantolux::view
