#include "pack/gltf/BaseColourImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "io/MemoryInputStream.h"
#include "pack/gltf/ColourSpace.h"
#include "pack/gltf/PngBytes.h"
#include "render/ImageDecoder.h"

namespace vantolux::pack::gltf {

namespace {

uint8_t byteOf(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

uint8_t alphaFor(float alpha, AlphaRule rule, float cutoff) {
    if (rule == AlphaRule::kOpaque) return 255;
    if (rule == AlphaRule::kMask) return alpha >= cutoff ? 255 : 0;
    return byteOf(alpha);
}

} // namespace

std::vector<uint8_t> bakeBaseColour(const std::vector<uint8_t>& file, const Colour& factor, AlphaRule rule,
                                    float cutoff, uint64_t maxDecodeBytes,
                                    const std::function<void(uint64_t bytes)>& need) {
    MemoryInputStream stream(file);
    Image image;
    std::string failure;
    const bool jpeg = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    const uint64_t decodeLimit = std::min(maxDecodeBytes, kMaxImageBytes);
    if (!(jpeg ? decodeJpeg(stream, image, &failure, decodeLimit) : decodePng(stream, image, &failure, decodeLimit))) {
        // The image was checked whole before; what fails now is the lower
        // limit, refused as the budget's own message says.
        if (decodeLimit < kMaxImageBytes) need(decodeLimit + 1);
        throw std::runtime_error(failure);
    }
    // The result is RGBA whatever the source was: a small grey or palette
    // file can bake into more than the runtime takes.
    if (const char* problem = imageSizeProblem(image.width, image.height, 4))
        throw std::runtime_error("the baked " + std::to_string(image.width) + "×" + std::to_string(image.height) +
                                 " RGBA image is more than the runtime draws (" + problem + ")");
    // At most the RGBA texels with either the decoded image or the PNG's rows
    // and their compressed copy (the decoded image is let go first).
    const uint64_t texels = uint64_t(image.width) * image.height * 4;
    need(std::max(image.pixels.size() + texels, texels * 3));
    // Per channel: display byte → display byte of the linear product.
    std::array<std::array<uint8_t, 256>, 3> tint;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            tint[size_t(c)][size_t(v)] = byteOf(linearToSrgb(srgbToLinear(float(v) / 255.0f) * factor[c]));
    const uint32_t channels = bytesPerPixel(image.format);
    const size_t count = size_t(image.width) * image.height;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &image.pixels[i * channels];
        const uint8_t r = p[0], g = channels >= 3 ? p[1] : p[0], b = channels >= 3 ? p[2] : p[0];
        const float alpha = (channels == 4 ? float(p[3]) / 255.0f : 1.0f) * factor.a;
        rgba[4 * i] = tint[0][r];
        rgba[4 * i + 1] = tint[1][g];
        rgba[4 * i + 2] = tint[2][b];
        rgba[4 * i + 3] = alphaFor(alpha, rule, cutoff);
    }
    image.pixels = {};
    return pngBytes(image.width, image.height, rgba);
}

std::vector<uint8_t> colourTexel(const Colour& linear) {
    const Vec3 display = linearToSrgb(Vec3(linear));
    return pngBytes(1, 1, {byteOf(display.r), byteOf(display.g), byteOf(display.b), byteOf(linear.a)});
}

} // namespace vantolux::pack::gltf
