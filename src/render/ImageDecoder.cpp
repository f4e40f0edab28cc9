/*
 * Checks an image's size against the limits, from the most basic to the package budget.
 */
#include "render/ImageDecoder.h"

namespace vantolux {

const char* imageSizeProblem(uint64_t width, uint64_t height, uint32_t bytesPerPixel, uint64_t maxPixelBytes) {
    if (width == 0 || height == 0) return "the image has no pixels";
    if (width > kMaxImageSide || height > kMaxImageSide) return "the image is wider or taller than allowed";
    // Cannot overflow: the side limit above keeps width * height within 2^28.
    const uint64_t bytes = width * height * bytesPerPixel;
    if (bytes > kMaxImageBytes) return "the image needs more memory than allowed";
    if (bytes > maxPixelBytes) return kOverPackageBudget;
    return nullptr;
}

} // namespace vantolux
