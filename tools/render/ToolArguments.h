#pragma once
// Option values the frame-drawing tools share: sizes, numbers and settings.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantolux::render {

// The whole text is one number of type T.
template <class T>
bool parseNumber(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Large enough for any screen, small enough that a frame buffer fits easily.
constexpr uint32_t kMaxFrameSide = 8192;

// "WxH" with each side from 1 to kMaxFrameSide.
bool parseFrameSize(std::string_view text, uint32_t& width, uint32_t& height);

// "PATH=VALUE" with an integer VALUE, appended to `settings`.
bool parseSettingArgument(std::string_view text, std::vector<std::pair<std::string, int32_t>>& settings);

// The value after the option at arguments[i]: `i` moves onto it. Null, with
// "OPTION needs WHAT" in `error`, when the option is the last argument.
const std::string* optionValue(const std::vector<std::string>& arguments, size_t& i, const char* what,
                               std::string& error);

// Where the options every frame-drawing tool takes (--size, --camera, --set) go.
struct FrameOptionTargets {
    uint32_t& width;
    uint32_t& height;
    std::optional<int32_t>& camera;
    std::vector<std::pair<std::string, int32_t>>& settings;
};

enum class SharedOption { NotShared, Taken, Failed };

// Takes arguments[i] when it is one of those options (`i` moves past its
// value); Failed leaves the reason in `error`.
SharedOption takeSharedOption(const std::vector<std::string>& arguments, size_t& i, const FrameOptionTargets& targets,
                              std::string& error);

} // namespace vantolux::render
