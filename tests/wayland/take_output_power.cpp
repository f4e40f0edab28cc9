// What an idle daemon's "switch the screens off" command does, for the
// Wayland checks: takes a power object for every output of WAYLAND_DISPLAY
// and switches the first output off and on again (with --off). Prints what it got; exits
// 1 when the compositor refused an object (another client holds it), 2
// without a compositor or its output power manager.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "wayland/OutputPowerClient.h"

int main(int argc, char** argv) {
    const bool switchOff = argc > 1 && std::strcmp(argv[1], "--off") == 0;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "take_output_power: no Wayland compositor\n");
        return 2;
    }
    const vantolux::test::OutputPowerResult result = vantolux::test::takeOutputPower(display, switchOff);
    wl_display_disconnect(display);
    std::printf("%s\n", result.said().c_str());
    if (!result.offered) return 2;
    return result.failed == 0 && result.taken == result.outputs ? 0 : 1;
}
