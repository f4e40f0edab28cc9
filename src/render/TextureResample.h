#pragma once
// The texture mip-chain plan and the box-filter resampler behind it. Pure
// functions over pixel memory: no OpenGL, so every level can be checked
// byte for byte without a context.
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Memory that is always written before it is read, so growing it need not
// clear it first (clearing megabytes per level would cost as much as the
// sums themselves).
template <class T>
class ScratchArray {
public:
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    void resize(size_t size) {
        if (size > capacity_) {
            data_ = std::make_unique_for_overwrite<T[]>(size);
            capacity_ = size;
        }
        size_ = size;
    }

private:
    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Box filter with truncating averages, each channel separately. With
// sx = W / w and sy = H / h as floats, destination pixel (i, j) averages the
// source rows trunc(y + k) for k = 0, 1, ... while k < sy (at least one) and
// the columns trunc(x + m) for m = 0, 1, ... while m < sx, leaving out those
// beyond the image; the average is the integer sum divided by the number of
// pixels taken, 0 when none. The origins x and y step by sx and sy while the
// next origin's truncation stays inside the image, and stick at the last
// column or row otherwise. Rows are tightly packed, top row first.
//
// Every level is the resample of the full image. When each destination
// texel takes whole blocks of the previous level's texels (or of the image's
// own pixels), as in halving a power-of-two image, its integer sums are added
// up from those instead of reading every pixel again: the same integers, at a
// fraction of the cost.
class BoxResampler {
public:
    // The source must stay unchanged while the resampler is used.
    BoxResampler(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel);

    // Writes width × height × bytesPerPixel bytes.
    void resample(uint32_t width, uint32_t height, uint8_t* destination);

    // Source rows or columns taken by each destination row or column.
    struct Spans {
        std::vector<uint32_t> starts;   // destination element e takes members [starts[e], starts[e + 1])
        std::vector<uint32_t> members;  // source indices
        uint32_t count(uint32_t e) const { return starts[e + 1] - starts[e]; }
        uint32_t size() const { return starts.empty() ? 0 : uint32_t(starts.size() - 1); }
    };

private:
    void sumSpans(uint8_t* destination);

    const uint8_t* source_;
    uint32_t sourceWidth_, sourceHeight_, channels_;
    // Every sum fits 32 bits (the whole image's does), so level sums are kept
    // for the next level.
    bool keepSums_;
    Spans rows_, columns_, previousRows_, previousColumns_;
    // Per destination byte of the last level: the sum of the source bytes it
    // averages (empty when there is no such level).
    ScratchArray<uint32_t> sums_, previousSums_;
    // Source rows or previous-level rows added up, per byte of such a row.
    std::vector<uint32_t> rowSums_;
    std::vector<uint64_t> wideRowSums_;
    std::vector<uint64_t> texelSums_;
};

// One level on its own.
void resampleBox(const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t bytesPerPixel,
                 uint8_t* destination, uint32_t width, uint32_t height);

} // namespace vantolux
