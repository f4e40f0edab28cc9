#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "io/OutputStream.h"

namespace vantolux {

// A texture record as it travels in the package: the image file is kept as
// its original bytes (the runtime Texture only keeps decoded pixels).
struct TextureRecord {
    std::string downloadAddress;
    bool opaque = true;
    std::array<char, 4> formatTag{'P', 'N', 'G', ' '};
    std::vector<uint8_t> image;

    bool isJpeg() const { return formatTag == std::array<char, 4>{'J', 'P', 'E', 'G'}; }
    void write(OutputStream& stream) const;
    // Splits the bytes of a whole record (as captured while reading) back
    // into its fields.
    static TextureRecord parse(const std::vector<uint8_t>& recordBytes);
};

} // namespace vantolux
