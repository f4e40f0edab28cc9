#pragma once
#include <cstdint>

namespace vantolux {

// The largest scale an output may have, as the outputs' integer scale and in
// the 120ths of a fractional one.
constexpr int32_t kLargestScale = 8;
constexpr uint32_t kLargestScale120 = kLargestScale * 120;

// Buffer pixels for `surfaceLength` surface units. A fractional scale (in
// 120ths, 0 when the compositor gave none) is used only with a viewport that
// maps the buffer back onto the surface; it rounds to the nearest pixel, half
// away from zero. Otherwise the output's integer scale multiplies.
constexpr uint32_t bufferLength(uint32_t surfaceLength, int32_t integerScale, uint32_t scale120) {
    if (scale120 > 0) return uint32_t((uint64_t(surfaceLength) * scale120 + 60) / 120);
    return surfaceLength * uint32_t(integerScale > 0 ? integerScale : 1);
}

} // namespace vantolux
