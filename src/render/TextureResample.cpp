#include "render/TextureResample.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vantolux {

namespace {

constexpr float kTwoTo32 = 4294967296.0f;

// The source indices that each destination element of one axis averages, as
// the filter's float origin walks the axis. Computed once per level: every
// destination row takes the same columns and every column the same rows.
void buildSpans(uint32_t sourceSize, uint32_t destinationSize, std::vector<uint32_t>& starts,
                std::vector<uint32_t>& members) {
    starts.assign(size_t(destinationSize) + 1, 0);
    members.clear();
    if (sourceSize == 0) return;  // nothing to take: every average is 0
    const float step = float(sourceSize) / float(destinationSize);
    float origin = 0.0f;
    for (uint32_t i = 0; i < destinationSize; ++i) {
        starts[i] = uint32_t(members.size());
        // The float sums are kept as the filter defines them: their rounding
        // decides which source rows and columns a pixel takes.
        for (uint32_t k = 0; k == 0 || float(k) < step; ++k) {
            const float at = origin + float(k);
            if (at < kTwoTo32 && uint32_t(at) < sourceSize) members.push_back(uint32_t(at));
        }
        const float next = origin + step;
        origin = next < kTwoTo32 && uint32_t(next) < sourceSize ? next : float(sourceSize - 1);
    }
    starts[destinationSize] = uint32_t(members.size());
}

// Integer division by the number of pixels taken; a shift for the powers of
// two that power-of-two images always give.
class TruncatingAverage {
public:
    explicit TruncatingAverage(uint64_t count)
        : count_(count), shift_(std::has_single_bit(count) ? std::countr_zero(count) : -1) {}
    uint8_t operator()(uint64_t sum) const {
        if (shift_ >= 0) return uint8_t(sum >> shift_);
        return count_ == 0 ? 0 : uint8_t(sum / count_);
    }

private:
    uint64_t count_;
    int shift_;
};

// Sums the given source rows per byte into `sums` (one entry per byte of a
// source row). A plain widening add the compiler vectorises.
template <class Sum>
void sumRows(const uint8_t* source, size_t rowBytes, const uint32_t* rows, size_t rowCount, Sum* sums) {
    const uint8_t* first = source + size_t(rows[0]) * rowBytes;
    for (size_t c = 0; c < rowBytes; ++c) sums[c] = first[c];
    for (size_t r = 1; r < rowCount; ++r) {
        const uint8_t* row = source + size_t(rows[r]) * rowBytes;
        for (size_t c = 0; c < rowBytes; ++c) sums[c] += row[c];
    }
}

// One destination row from the summed source rows. Channels is a compile-time
// count for the three pixel formats (0: use `channels` at run time).
template <uint32_t Channels, class Sum>
void averageColumns(const Sum* sums, uint32_t channels, size_t rowCount, const ResampleWorkspace& work,
                    uint32_t width, uint8_t* out) {
    const uint32_t n = Channels ? Channels : channels;
    for (uint32_t i = 0; i < width; ++i, out += n) {
        const uint32_t begin = work.columnStarts[i], end = work.columnStarts[i + 1];
        const TruncatingAverage average(uint64_t(rowCount) * (end - begin));
        for (uint32_t ch = 0; ch < n; ++ch) {
            uint64_t sum = 0;
            for (uint32_t m = begin; m < end; ++m) sum += sums[size_t(work.columns[m]) * n + ch];
            out[ch] = average(sum);
        }
    }
}

template <class Sum>
void resampleWith(std::vector<Sum>& sums, const uint8_t* source, uint32_t sourceWidth, uint32_t channels,
                  uint8_t* destination, uint32_t width, uint32_t height, const ResampleWorkspace& work) {
    const size_t rowBytes = size_t(sourceWidth) * channels;
    sums.resize(rowBytes);
    uint8_t* out = destination;
    for (uint32_t j = 0; j < height; ++j, out += size_t(width) * channels) {
        const uint32_t begin = work.rowStarts[j], end = work.rowStarts[j + 1];
        if (begin == end || rowBytes == 0) {
            std::fill(out, out + size_t(width) * channels, uint8_t(0));
            continue;
        }
        sumRows(source, rowBytes, &work.rows[begin], end - begin, sums.data());
        switch (channels) {
        case 1: averageColumns<1>(sums.data(), channels, end - begin, work, width, out); break;
        case 3: averageColumns<3>(sums.data(), channels, end - begin, work, width, out); break;
        case 4: averageColumns<4>(sums.data(), channels, end - begin, work, width, out); break;
        default: averageColumns<0>(sums.data(), channels, end - begin, work, width, out); break;
        }
    }
}

} // namespace

uint32_t powerOfTwoNotAbove(uint32_t n) { return n <= 1 ? 1 : std::bit_floor(n); }

MipChain planMipChain(uint32_t width, uint32_t height, uint32_t maxTextureSize) {
    const uint32_t limit = std::max<uint32_t>(maxTextureSize, 1);
    uint32_t w = std::min(powerOfTwoNotAbove(width), limit);
    uint32_t h = std::min(powerOfTwoNotAbove(height), limit);
    MipChain chain;
    chain.levelZeroIsSource = width == w && height == h;
    for (;;) {
        chain.levels.push_back({w, h});
        if (w == 1 && h == 1) break;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return chain;
}

void resampleBox(const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t bytesPerPixel,
                 uint8_t* destination, uint32_t width, uint32_t height, ResampleWorkspace& workspace) {
    if (width == 0 || height == 0 || bytesPerPixel == 0) return;
    // An image with no pixels in one direction has none at all.
    if (sourceWidth == 0 || sourceHeight == 0) sourceWidth = sourceHeight = 0;
    buildSpans(sourceHeight, height, workspace.rowStarts, workspace.rows);
    buildSpans(sourceWidth, width, workspace.columnStarts, workspace.columns);

    // 32-bit sums suffice unless one pixel takes more rows than 255 fit.
    uint32_t mostRows = 0;
    for (uint32_t j = 0; j < height; ++j)
        mostRows = std::max(mostRows, workspace.rowStarts[j + 1] - workspace.rowStarts[j]);
    if (uint64_t(mostRows) * 255 <= std::numeric_limits<uint32_t>::max())
        resampleWith(workspace.rowSums, source, sourceWidth, bytesPerPixel, destination, width, height, workspace);
    else
        resampleWith(workspace.wideRowSums, source, sourceWidth, bytesPerPixel, destination, width, height,
                     workspace);
}

} // namespace vantolux
