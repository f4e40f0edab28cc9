#include "platforms/linux-desktop/EndSignals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace vantolux {

namespace {

std::atomic<int> loadsUnderway{0};
std::atomic<void (*)()> closeWindow{nullptr};
// A signal that came before any handler to tell it to.
volatile std::sig_atomic_t endAsked = 0;

void onEndSignal(int) {
    if (loadsUnderway.load() > 0) _exit(0);
    endAsked = 1;
    if (void (*close)() = closeWindow.load()) close();
}

} // namespace

void installEndSignals(void (*close)()) {
    closeWindow = close;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool endRequested() { return endAsked != 0; }

LoadUnderway::LoadUnderway() {
    ++loadsUnderway;
    // A signal just before the load began ends the run as one during it would.
    if (endAsked) _exit(0);
}

LoadUnderway::~LoadUnderway() { --loadsUnderway; }

} // namespace vantolux
