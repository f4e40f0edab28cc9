/*
 * Turns the text of shared command-line options into numbers and settings. takeSharedOption
 * recognises the option, fetches its value through optionValue and parses it, writing to the
 * caller's targets only once the whole value has been accepted. The index moves in place, so a
 * caller's loop carries on after the value.
 */
#include "render/ToolArguments.h"

namespace vantolux::render {

bool parseFrameSize(std::string_view text, uint32_t& width, uint32_t& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint32_t w = 0, h = 0;
    // The split is at the first 'x', so "640x480x2" leaves "480x2" as the height, which
    // parseNumber refuses for its trailing text.
    if (!parseNumber(text.substr(0, x), w) || !parseNumber(text.substr(x + 1), h)) return false;
    if (w == 0 || h == 0 || w > kMaxFrameSide || h > kMaxFrameSide) return false;
    width = w;
    height = h;
    return true;
}

bool parseSettingArgument(std::string_view text, std::vector<std::pair<std::string, int32_t>>& settings) {
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    int32_t value = 0;
    if (!parseNumber(text.substr(equals + 1), value)) return false;
    settings.emplace_back(std::string(text.substr(0, equals)), value);
    return true;
}

const std::string* optionValue(const std::vector<std::string>& arguments, size_t& i, const char* what,
                               std::string& error) {
    // A value may start with a dash, which lets "--camera -1" through.
    if (i + 1 < arguments.size()) return &arguments[++i];
    error = arguments[i] + " needs " + what;
    return nullptr;
}

SharedOption takeSharedOption(const std::vector<std::string>& arguments, size_t& i, const FrameOptionTargets& targets,
                              std::string& error) {
    // Bound to the element, not the index: it still names the option after optionValue has moved
    // `i`.
    const std::string& option = arguments[i];
    const char* what = option == "--size" ? "WxH" : option == "--camera" ? "a camera index"
                     : option == "--set"  ? "PATH=VALUE" : nullptr;
    // `i` is untouched here, so the caller can try the same argument against other options.
    if (!what) return SharedOption::NotShared;
    const std::string* text = optionValue(arguments, i, what, error);
    if (!text) return SharedOption::Failed;
    if (option == "--size") {
        if (parseFrameSize(*text, targets.width, targets.height)) return SharedOption::Taken;
        error = "--size " + *text + ": expected WxH, each from 1 to 8192";
    } else if (option == "--camera") {
        int32_t camera = 0;
        if (parseNumber(std::string_view(*text), camera)) {
            targets.camera = camera;
            return SharedOption::Taken;
        }
        error = "--camera " + *text + ": expected an integer";
    } else {
        if (parseSettingArgument(*text, targets.settings)) return SharedOption::Taken;
        error = "--set " + *text + ": expected PATH=VALUE with an integer VALUE";
    }
    return SharedOption::Failed;
}

} // namespace vantolux::render
