// A drag-and-drop source for the end-to-end checks: drops FILE onto WINDOW
// the way a file manager does (XDND: enter, position, drop, then the file's
// URI on request) and exits 0 once the window says it took it.
// Usage: x11_drop_file WINDOW FILE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sends one XDND client message. The source window always goes into the first of the five longs,
// so that the target knows whom to answer; a to d fill the rest. With an empty event mask the
// message goes to the client that created the target.
void send(Display* display, Window target, Atom type, Window source, long a, long b, long c, long d) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(source);
    event.xclient.data.l[1] = a;
    event.xclient.data.l[2] = b;
    event.xclient.data.l[3] = c;
    event.xclient.data.l[4] = d;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

// Exit codes: 0 taken, 1 no display, 2 wrong arguments, 3 refused at the position, 4 dropped but
// not accepted, 5 no final answer in time.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    // Base 0 accepts an id in hex with 0x as well as in decimal.
    const Window target = Window(std::strtoul(argv[1], nullptr, 0));
    const std::string uri = "file://" + std::string(argv[2]) + "\r\n";
    // Never mapped; it exists to own the selection and to receive the answers.
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    const Atom uriList = atom("text/uri-list");
    // Ownership comes before the first message, because the target fetches the URI by asking the
    // owner of this selection.
    XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
    // The top byte carries protocol version 5. The lowest bit stays clear, since the single type
    // fits into the message itself.
    send(display, target, atom("XdndEnter"), source, 5L << 24, long(uriList), 0, 0);
    send(display, target, atom("XdndPosition"), source, 0, (20L << 16) | 20, CurrentTime, long(atom("XdndActionCopy")));
    bool dropped = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        // XNextEvent would block past the deadline on an empty queue, so the loop sleeps 10 ms and
        // looks again.
        if (!XPending(display)) {
            struct timespec pause {0, 10000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // A target may send more than one status; the flag keeps the drop from being sent twice.
        if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus") && !dropped) {
            if (!(event.xclient.data.l[1] & 1)) return 3;  // refused
            send(display, target, atom("XdndDrop"), source, 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            // The data has to be in the requestor's property before the SelectionNotify below
            // announces it.
            XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uri.data()), int(uri.size()));
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = request.property;
            reply.xselection.time = request.time;
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
            return (event.xclient.data.l[1] & 1) ? 0 : 4;
        }
    }
    std::fprintf(stderr, "x11_drop_file: no answer from the window\n");
    return 5;
}
