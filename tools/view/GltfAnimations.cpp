/*
 * Lists the animation names of a glTF file, binary or plain JSON. jsonOf tells the forms apart by
 * the first four bytes and returns the JSON text, empty when refused; gltfAnimationNames parses it
 * and returns one entry per animation in file order, so a position in the result is the
 * animation's index.
 */
#include "view/GltfAnimations.h"

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>

namespace vantolux::view {

namespace {

// The binary form: "glTF", version, length, then the JSON chunk's length and
// type. (The file was just read whole by the import; a short or odd one
// simply gives no names.)
constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A; // "JSON"
constexpr uint32_t kMostJson = 64u << 20;

uint32_t littleEndian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::string jsonOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[20] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() == sizeof header && littleEndian(header) == kGlbMagic) {
        const uint32_t length = littleEndian(header + 12);
        // The length comes from the file, so it is bounded before it sizes the buffer.
        if (littleEndian(header + 16) != kJsonChunk || length > kMostJson) return {};
        std::string text(length, '\0');
        in.read(text.data(), std::streamsize(length));
        text.resize(size_t(in.gcount()));
        return text;
    }
    // Reading a file shorter than the header sets the fail state, and seekg would do nothing until
    // it is cleared.
    in.clear();
    in.seekg(0);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > kMostJson ? std::string() : text;
}

} // namespace

std::vector<std::string> gltfAnimationNames(const std::filesystem::path& file) {
    // With exceptions off, broken or empty text gives a discarded value, which is no object and so
    // yields no names.
    const nlohmann::json document = nlohmann::json::parse(jsonOf(file), nullptr, false);
    std::vector<std::string> names;
    if (!document.is_object() || !document.contains("animations") || !document["animations"].is_array())
        return names;
    const nlohmann::json& animations = document["animations"];
    for (size_t i = 0; i < animations.size(); ++i) {
        const nlohmann::json& animation = animations[i];
        const bool named = animation.is_object() && animation.contains("name") && animation["name"].is_string() &&
                           !animation["name"].get<std::string>().empty();
        // An unnamed animation takes its index: the third becomes "2".
        names.push_back(named ? animation["name"].get<std::string>() : std::to_string(i));
    }
    return names;
}

} // namespace vantolux::view
