/*
 * Swaps in an Xlib error handler that notes the first error in file-wide state, which failure()
 * then turns into text; setting a new trap clears that note.
 */
#include "platforms/x11/XErrorTrap.h"

namespace vantolux {

namespace {

// The first X error seen while a trap is set.
XErrorEvent trappedError{};
bool errorTrapped = false;

int recordXError(Display*, XErrorEvent* error) {
    if (!errorTrapped) trappedError = *error;
    errorTrapped = true;
    return 0;
}

} // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    // Waits for earlier requests, so their errors go to the previous handler and don't count
    // against this trap.
    XSync(display_, False);
    errorTrapped = false;
    previous_ = XSetErrorHandler(recordXError);
}

XErrorTrap::~XErrorTrap() { XSetErrorHandler(previous_); }

std::string XErrorTrap::failure() {
    XSync(display_, False);
    if (!errorTrapped) return {};
    char text[256] = {};
    XGetErrorText(display_, trappedError.error_code, text, sizeof text);
    return "X error " + std::to_string(int(trappedError.error_code)) + " (" + text + ") on request " +
           std::to_string(int(trappedError.request_code));
}

} // namespace vantolux
