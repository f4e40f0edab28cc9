/*
 * Asks a compositor for the power object of each output it announces and counts how many are
 * granted and how many refused. The registry callbacks bind the globals during the first round
 * trip, and the power listener fills the result during the second, so each step depends on the
 * wait before it. The connection belongs to the caller and stays open.
 */
#include "wayland/OutputPowerClient.h"

#include <wayland-client.h>

#include <cstring>
#include <vector>

#include "wlr-output-power-management-unstable-v1-client.h"

namespace vantolux::test {

namespace {

struct Globals {
    zwlr_output_power_manager_v1* manager = nullptr;
    std::vector<wl_output*> outputs;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0)
        globals.outputs.push_back(static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
    else if (std::strcmp(interface, zwlr_output_power_manager_v1_interface.name) == 0)
        globals.manager = static_cast<zwlr_output_power_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_output_power_manager_v1_interface, 1));
}
// Has nothing to do but must exist: libwayland aborts on an event whose listener entry is null.
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

void onMode(void* data, zwlr_output_power_v1*, uint32_t) { ++static_cast<OutputPowerResult*>(data)->taken; }
void onFailed(void* data, zwlr_output_power_v1*) { ++static_cast<OutputPowerResult*>(data)->failed; }
const zwlr_output_power_v1_listener kPowerListener{onMode, onFailed};

} // namespace

std::string OutputPowerResult::said() const {
    return std::to_string(outputs) + " output(s), " + std::to_string(taken) + " power object(s) taken, " +
           std::to_string(failed) + " refused";
}

OutputPowerResult takeOutputPower(wl_display* display, bool switchOff) {
    OutputPowerResult result;
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The globals are announced during this wait; before it both fields of globals are empty.
    wl_display_roundtrip(display);
    result.outputs = int(globals.outputs.size());
    result.offered = globals.manager != nullptr;
    std::vector<zwlr_output_power_v1*> powers;
    if (globals.manager) {
        for (wl_output* output : globals.outputs) {
            powers.push_back(zwlr_output_power_manager_v1_get_output_power(globals.manager, output));
            zwlr_output_power_v1_add_listener(powers.back(), &kPowerListener, &result);
        }
        wl_display_roundtrip(display);
        // A refused object is inert; switching through it would do nothing.
        if (switchOff && !powers.empty() && result.failed == 0) {
            // One output is enough to try the switch, and a single refusal on any output skips it.
            zwlr_output_power_v1_set_mode(powers.front(), ZWLR_OUTPUT_POWER_V1_MODE_OFF);
            // Lets the compositor handle the switch off before it is asked to switch on.
            wl_display_roundtrip(display);
            // And on again: the compositor keeps an output off after its client leaves.
            zwlr_output_power_v1_set_mode(powers.front(), ZWLR_OUTPUT_POWER_V1_MODE_ON);
            wl_display_roundtrip(display);
        }
    }
    for (zwlr_output_power_v1* power : powers) zwlr_output_power_v1_destroy(power);
    if (globals.manager) zwlr_output_power_manager_v1_destroy(globals.manager);
    // Version 1 of wl_output has no release request, so this frees the client's side alone; the
    // compositor's object lasts until the connection closes.
    for (wl_output* output : globals.outputs) wl_output_destroy(output);
    wl_registry_destroy(registry);
    // Makes sure the compositor has handled the destroy requests before the caller goes on, so the
    // outputs' power is free to take again.
    wl_display_roundtrip(display);
    return result;
}

} // namespace vantolux::test
