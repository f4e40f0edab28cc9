/*
 * Encodes RGBA pixels as a PNG in memory: pngBytes lays out the rows, compresses them with zlib
 * and wraps the result in chunks.
 */
#include "pack/gltf/PngBytes.h"

#include <stdexcept>
#include <string>

#include <zlib.h>

namespace vantolux::pack::gltf {

namespace {

// Most significant byte first, as PNG requires: 258 is written as 0, 0, 1, 2.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data, hence `start` after
// the length.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

} // namespace

std::vector<uint8_t> pngBytes(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    // Widened before multiplying, so large sizes do not wrap at 32 bits.
    if (rgba.size() != size_t(width) * height * 4) throw std::invalid_argument("pixel count does not match the size");
    std::vector<uint8_t> rows;
    rows.reserve(size_t(height) * (size_t(width) * 4 + 1));  // grown once: bakes count on its size
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        rows.insert(rows.end(), rgba.begin() + ptrdiff_t(size_t(y) * width * 4),
                    rgba.begin() + ptrdiff_t(size_t(y + 1) * width * 4));
    }
    // Goes in as the buffer's capacity, enough for the worst case, and comes back from compress2
    // as the length used.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("cannot compress the image");
    packed.resize(packedSize);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

} // namespace vantolux::pack::gltf
