#include "render/ToolArguments.h"

namespace vantolux::render {

bool parseFrameSize(std::string_view text, uint32_t& width, uint32_t& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint32_t w = 0, h = 0;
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

} // namespace vantolux::render
