#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vantolux::pack {

enum class ImageKind { kPng, kJpeg };

// What the packer needs to know about an image file it embeds as it is.
struct ImageFacts {
    ImageKind kind;
    bool hasTransparency = false;  // a PNG with an alpha channel or a tRNS chunk
};

// Checks that `bytes` are one complete PNG (signature through the IEND
// chunk's CRC) or JPEG (FF D8 through a final FF D9) file with nothing after
// it: the runtime finds the end of an embedded image only by decoding it, so a
// truncated file or trailing bytes would shift every record after it. The
// image must also decode within the runtime's limits.
// Returns a description of the problem, or an empty string.
std::string checkImage(const std::vector<uint8_t>& bytes, ImageFacts& facts);

} // namespace vantolux::pack
