#pragma once
// The texture mip-chain plan and the box-filter resampler behind it. Pure
// functions over pixel memory: no OpenGL, so every level can be checked
// byte for byte without a context.
#include <cstdint>
#include <vector>

namespace vantolux {

// The largest power of two not above n (1 for 0 and 1).
uint32_t powerOfTwoNotAbove(uint32_t n);

struct MipLevelSize {
    uint32_t width;
    uint32_t height;
    bool operator==(const MipLevelSize&) const = default;
};

// The sizes of levels 0, 1, ... down to 1 × 1. Level 0 is each dimension's
// power of two not above it, limited to maxTextureSize; every later level
// halves the dimensions above 1.
struct MipChain {
    std::vector<MipLevelSize> levels;
    // Level 0 is the image itself (it already has the target size), so it is
    // uploaded straight from the pixels instead of being resampled.
    bool levelZeroIsSource = false;
};
MipChain planMipChain(uint32_t width, uint32_t height, uint32_t maxTextureSize);

// Scratch memory of the resampler, kept across the levels of one chain so a
// level costs no allocation once the first has sized it.
struct ResampleWorkspace {
    std::vector<uint32_t> rowStarts, rows;        // per destination row: source rows
    std::vector<uint32_t> columnStarts, columns;  // per destination column: source byte offsets
    std::vector<uint32_t> rowSums;                // one destination row's source rows, summed
    std::vector<uint64_t> wideRowSums;            // the same for sums past 32 bits
};

// Box filter with truncating averages, each channel separately. With
// sx = W / w and sy = H / h as floats, destination pixel (i, j) averages the
// source rows trunc(y + k) for k = 0, 1, ... while k < sy (at least one) and
// the columns trunc(x + m) for m = 0, 1, ... while m < sx, leaving out those
// beyond the image; the average is the integer sum divided by the number of
// pixels taken, 0 when none. The origins x and y step by sx and sy while the
// next origin's truncation stays inside the image, and stick at the last
// column or row otherwise. Rows are tightly packed, top row first.
void resampleBox(const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t bytesPerPixel,
                 uint8_t* destination, uint32_t width, uint32_t height, ResampleWorkspace& workspace);

} // namespace vantolux
