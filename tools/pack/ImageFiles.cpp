/*
 * Decides whether an image file can be embedded byte for byte. The first bytes select a PNG or
 * JPEG layout check, which fills in the facts and looks for a proper end; only a file that passes
 * is then fully decoded. Each step returns its problem as text, and an empty string lets the next
 * one go ahead.
 */
#include "pack/ImageFiles.h"

#include <cstring>

#include "io/MemoryInputStream.h"
#include "render/ImageDecoder.h"

namespace vantolux::pack {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t bigEndian32(const uint8_t* p) {
    // Each byte is widened before the shift; as a plain int, a first byte of 128 or more would
    // overflow when shifted by 24.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::string checkPng(const std::vector<uint8_t>& bytes, ImageFacts& facts) {
    facts.kind = ImageKind::kPng;
    size_t at = sizeof kPngSignature;
    bool first = true;
    while (true) {
        // A chunk has 12 bytes around its data: length, type and CRC, four each. The subtraction
        // cannot wrap, since the caller has matched the 8-byte signature and `at` never moves past
        // the end.
        if (bytes.size() - at < 12) return "the PNG file ends inside a chunk (truncated?)";
        const uint32_t length = bigEndian32(&bytes[at]);
        const uint8_t* type = &bytes[at + 4];
        // Compared by subtraction, so that a huge length cannot overflow a sum.
        if (length > bytes.size() - at - 12) return "the PNG file ends inside a chunk (truncated?)";
        const uint8_t* data = type + 4;
        if (first) {
            // The length test also guards the read of data[9], which follows width, height and bit
            // depth.
            if (std::memcmp(type, "IHDR", 4) != 0 || length < 13) return "the PNG file does not start with IHDR";
            const uint8_t colourType = data[9];
            facts.hasTransparency = colourType == 4 || colourType == 6;  // grey + alpha, RGBA
            first = false;
        }
        if (std::memcmp(type, "tRNS", 4) == 0) facts.hasTransparency = true;
        // Advanced before the IEND test, so that `at` lies behind that chunk when the loop ends.
        // An IHDR of 13 bytes moves it from 8 to 33.
        at += 12 + size_t(length);
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    if (at != bytes.size())
        return std::to_string(bytes.size() - at) + " bytes follow the PNG file's IEND chunk";
    return {};
}

std::string checkJpeg(const std::vector<uint8_t>& bytes, ImageFacts& facts) {
    facts.kind = ImageKind::kJpeg;
    const size_t n = bytes.size();
    if (n < 4 || bytes[n - 2] != 0xFF || bytes[n - 1] != 0xD9)
        return "the JPEG file does not end with its end-of-image marker FF D9 (truncated, or bytes after it?)";
    return {};
}

// The runtime's own decode, with its limits: an image it would refuse (too
// large, an unusable layout, too many scans) is refused here, not shipped.
std::string checkDecodes(const std::vector<uint8_t>& bytes, ImageKind kind) {
    MemoryInputStream stream(bytes);
    Image image;
    std::string failure;
    if (!(kind == ImageKind::kJpeg ? decodeJpeg(stream, image, &failure) : decodePng(stream, image, &failure)))
        return "the image cannot be used: " + failure;
    // The JPEG layout check sees only the last two bytes, so two joined JPEG files would pass it.
    // The decoder's stopping place reveals the rest.
    if (stream.position() != bytes.size())
        return "the image ends " + std::to_string(bytes.size() - stream.position()) + " bytes before the file does";
    return {};
}

std::string checkLayout(const std::vector<uint8_t>& bytes, ImageFacts& facts) {
    if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        return checkPng(bytes, facts);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return checkJpeg(bytes, facts);
    return "not a PNG or JPEG file";
}

} // namespace

// The layout check must run first because it sets facts.kind, which selects the decoder. Use the
// facts only when the result is empty.
std::string checkImage(const std::vector<uint8_t>& bytes, ImageFacts& facts) {
    std::string problem = checkLayout(bytes, facts);
    return problem.empty() ? checkDecodes(bytes, facts.kind) : problem;
}

} // namespace vantolux::pack
