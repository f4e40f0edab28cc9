#include "render/TextureResample.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vantolux {

namespace {

using Spans = BoxResampler::Spans;

constexpr float kTwoTo32 = 4294967296.0f;

// The source indices that each destination element of one axis averages, as
// the filter's float origin walks the axis. Computed once per level: every
// destination row takes the same columns and every column the same rows.
void buildSpans(uint32_t sourceSize, uint32_t destinationSize, Spans& spans) {
    spans.starts.assign(size_t(destinationSize) + 1, 0);
    spans.members.clear();
    if (sourceSize == 0) return;  // nothing to take: every average is 0
    const float step = float(sourceSize) / float(destinationSize);
    float origin = 0.0f;
    for (uint32_t i = 0; i < destinationSize; ++i) {
        spans.starts[i] = uint32_t(spans.members.size());
        // The float sums are kept as the filter defines them: their rounding
        // decides which source rows and columns a pixel takes.
        for (uint32_t k = 0; k == 0 || float(k) < step; ++k) {
            const float at = origin + float(k);
            if (at < kTwoTo32 && uint32_t(at) < sourceSize) spans.members.push_back(uint32_t(at));
        }
        const float next = origin + step;
        origin = next < kTwoTo32 && uint32_t(next) < sourceSize ? next : float(sourceSize - 1);
    }
    spans.starts[destinationSize] = uint32_t(spans.members.size());
}

// The factor f when every span is exactly the next f previous spans one
// after the other (so its sums are theirs added up); 0 otherwise.
uint32_t blockFactor(const Spans& spans, const Spans& previous) {
    const uint32_t size = spans.size(), previousSize = previous.size();
    if (size == 0 || previousSize == 0 || previousSize % size != 0) return 0;
    const uint32_t factor = previousSize / size;
    for (uint32_t e = 0; e <= size; ++e)
        if (spans.starts[e] != previous.starts[size_t(e) * factor]) return 0;
    return spans.members == previous.members ? factor : 0;
}

// The same against the image, each of whose pixels is a span of its own.
uint32_t blockFactor(const Spans& spans, uint32_t sourceSize) {
    const uint32_t size = spans.size();
    if (size == 0 || sourceSize == 0 || sourceSize % size != 0 || spans.members.size() != sourceSize) return 0;
    const uint32_t factor = sourceSize / size;
    for (uint32_t e = 0; e <= size; ++e)
        if (spans.starts[e] != e * factor) return 0;
    for (uint32_t m = 0; m < sourceSize; ++m)
        if (spans.members[m] != m) return 0;
    return factor;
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

// One pass that adds up blocks of rowFactor × columnFactor texels of `in`
// (the image's bytes or the previous level's sums), keeping the sums and
// writing their averages.
template <class In>
struct BlockPass {
    const In* in;
    size_t inRow;  // elements of one row of `in`
    uint32_t channels, rowFactor, columnFactor;
    const Spans& rows;
    const Spans& columns;
    uint32_t* sums;
    uint8_t* destination;
};

// Any factors: the rows of a block are added first, then its columns.
template <uint32_t Channels, class In>
void sumBlocks(const BlockPass<In>& p, std::vector<uint32_t>& rowSums) {
    const uint32_t n = Channels ? Channels : p.channels;
    rowSums.resize(p.inRow);
    uint32_t* blockRow = rowSums.data();
    uint32_t* sums = p.sums;
    uint8_t* out = p.destination;
    for (uint32_t j = 0; j < p.rows.size(); ++j) {
        const In* first = p.in + size_t(j) * p.rowFactor * p.inRow;
        for (size_t c = 0; c < p.inRow; ++c) blockRow[c] = first[c];
        for (uint32_t a = 1; a < p.rowFactor; ++a) {
            const In* row = first + a * p.inRow;
            for (size_t c = 0; c < p.inRow; ++c) blockRow[c] += row[c];
        }
        const uint64_t rowCount = p.rows.count(j);
        const uint32_t* block = blockRow;
        for (uint32_t i = 0; i < p.columns.size(); ++i, block += size_t(p.columnFactor) * n) {
            const TruncatingAverage average(rowCount * p.columns.count(i));
            for (uint32_t ch = 0; ch < n; ++ch) {
                uint32_t sum = 0;
                for (uint32_t b = 0; b < p.columnFactor; ++b) sum += block[b * n + ch];
                *sums++ = sum;
                *out++ = average(sum);
            }
        }
    }
}

// Halving: factors and channel count fixed at compile time, so the few
// additions of a texel unroll; every texel divides by the same count.
template <uint32_t Channels, uint32_t RowFactor, uint32_t ColumnFactor, class In>
void sumFixedBlocks(const BlockPass<In>& p, const TruncatingAverage& average) {
    uint32_t* sums = p.sums;
    uint8_t* out = p.destination;
    for (uint32_t j = 0; j < p.rows.size(); ++j) {
        const In* block = p.in + size_t(j) * RowFactor * p.inRow;
        for (uint32_t i = 0; i < p.columns.size(); ++i, block += ColumnFactor * Channels) {
            for (uint32_t ch = 0; ch < Channels; ++ch) {
                uint32_t sum = 0;
                for (uint32_t a = 0; a < RowFactor; ++a)
                    for (uint32_t b = 0; b < ColumnFactor; ++b) sum += block[a * p.inRow + b * Channels + ch];
                *sums++ = sum;
                *out++ = average(sum);
            }
        }
    }
}

// uniformCount: the pixels every texel takes when that is the same for all
// (0 otherwise).
template <uint32_t Channels, class In>
void sumBlocksWith(const BlockPass<In>& p, uint64_t uniformCount, std::vector<uint32_t>& rowSums) {
    if constexpr (Channels != 0) {
        if (uniformCount != 0) {
            const TruncatingAverage average(uniformCount);
            if (p.rowFactor == 2 && p.columnFactor == 2) return sumFixedBlocks<Channels, 2, 2>(p, average);
            if (p.rowFactor == 2 && p.columnFactor == 1) return sumFixedBlocks<Channels, 2, 1>(p, average);
            if (p.rowFactor == 1 && p.columnFactor == 2) return sumFixedBlocks<Channels, 1, 2>(p, average);
        }
    }
    sumBlocks<Channels>(p, rowSums);
}

template <class In>
void sumBlocksOf(const BlockPass<In>& p, uint64_t uniformCount, std::vector<uint32_t>& rowSums) {
    switch (p.channels) {
    case 1: sumBlocksWith<1>(p, uniformCount, rowSums); break;
    case 3: sumBlocksWith<3>(p, uniformCount, rowSums); break;
    case 4: sumBlocksWith<4>(p, uniformCount, rowSums); break;
    default: sumBlocksWith<0>(p, uniformCount, rowSums); break;
    }
}

// The number of pixels every texel takes, when it is the same for all.
uint64_t uniformCount(const Spans& rows, const Spans& columns) {
    for (uint32_t j = 1; j < rows.size(); ++j)
        if (rows.count(j) != rows.count(0)) return 0;
    for (uint32_t i = 1; i < columns.size(); ++i)
        if (columns.count(i) != columns.count(0)) return 0;
    return uint64_t(rows.count(0)) * columns.count(0);
}

// Sums the given source rows per byte into `sums` (one entry per byte of a
// source row).
template <class Sum>
void sumRows(const uint8_t* source, size_t rowBytes, const uint32_t* rows, size_t rowCount, Sum* sums) {
    const uint8_t* first = source + size_t(rows[0]) * rowBytes;
    for (size_t c = 0; c < rowBytes; ++c) sums[c] = first[c];
    for (size_t r = 1; r < rowCount; ++r) {
        const uint8_t* row = source + size_t(rows[r]) * rowBytes;
        for (size_t c = 0; c < rowBytes; ++c) sums[c] += row[c];
    }
}

// One destination row's sums from the summed source rows, column span by
// column span.
template <uint32_t Channels, class Sum>
void sumColumns(const Sum* rowSums, uint32_t channels, const Spans& columns, uint64_t* out) {
    const uint32_t n = Channels ? Channels : channels;
    for (uint32_t i = 0; i < columns.size(); ++i, out += n) {
        for (uint32_t ch = 0; ch < n; ++ch) out[ch] = 0;
        for (uint32_t m = columns.starts[i]; m < columns.starts[i + 1]; ++m) {
            const Sum* texel = rowSums + size_t(columns.members[m]) * n;
            for (uint32_t ch = 0; ch < n; ++ch) out[ch] += texel[ch];
        }
    }
}

template <class Sum>
void sumSpanRow(const uint8_t* source, size_t rowBytes, const uint32_t* rows, size_t rowCount, uint32_t channels,
                const Spans& columns, std::vector<Sum>& rowSums, uint64_t* out) {
    rowSums.resize(rowBytes);
    sumRows(source, rowBytes, rows, rowCount, rowSums.data());
    switch (channels) {
    case 1: sumColumns<1>(rowSums.data(), channels, columns, out); break;
    case 3: sumColumns<3>(rowSums.data(), channels, columns, out); break;
    case 4: sumColumns<4>(rowSums.data(), channels, columns, out); break;
    default: sumColumns<0>(rowSums.data(), channels, columns, out); break;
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

BoxResampler::BoxResampler(const uint8_t* source, uint32_t width, uint32_t height, uint32_t bytesPerPixel)
    : source_(source), sourceWidth_(width), sourceHeight_(height), channels_(bytesPerPixel),
      keepSums_(uint64_t(width) * height * 255 <= std::numeric_limits<uint32_t>::max()) {
    // An image with no pixels in one direction has none at all.
    if (width == 0 || height == 0) sourceWidth_ = sourceHeight_ = 0;
}

void BoxResampler::resample(uint32_t width, uint32_t height, uint8_t* destination) {
    if (width == 0 || height == 0 || channels_ == 0) return;
    std::swap(rows_, previousRows_);
    std::swap(columns_, previousColumns_);
    std::swap(sums_, previousSums_);
    buildSpans(sourceHeight_, height, rows_);
    buildSpans(sourceWidth_, width, columns_);
    sums_.clear();
    if (keepSums_) sums_.resize(size_t(width) * height * channels_);

    uint32_t rowFactor = 0, columnFactor = 0;
    if (!previousSums_.empty() && (rowFactor = blockFactor(rows_, previousRows_)) &&
        (columnFactor = blockFactor(columns_, previousColumns_))) {
        const BlockPass<uint32_t> pass{previousSums_.data(), size_t(previousColumns_.size()) * channels_, channels_,
                                       rowFactor, columnFactor, rows_, columns_, sums_.data(), destination};
        sumBlocksOf(pass, uniformCount(rows_, columns_), rowSums_);
    } else if (keepSums_ && (rowFactor = blockFactor(rows_, sourceHeight_)) &&
               (columnFactor = blockFactor(columns_, sourceWidth_))) {
        const BlockPass<uint8_t> pass{source_, size_t(sourceWidth_) * channels_, channels_, rowFactor, columnFactor,
                                      rows_, columns_, sums_.data(), destination};
        sumBlocksOf(pass, uniformCount(rows_, columns_), rowSums_);
    } else {
        sumSpans(destination);
    }
}

// Any spans: each destination row adds up its source rows, then each texel
// its columns of that row.
void BoxResampler::sumSpans(uint8_t* destination) {
    const uint32_t n = channels_;
    const size_t rowBytes = size_t(sourceWidth_) * n;
    const size_t destinationRow = size_t(columns_.size()) * n;
    texelSums_.resize(destinationRow);
    // 32-bit row sums suffice unless one texel takes more rows than 255 fit.
    uint32_t mostRows = 0;
    for (uint32_t j = 0; j < rows_.size(); ++j) mostRows = std::max(mostRows, rows_.count(j));
    const bool wide = uint64_t(mostRows) * 255 > std::numeric_limits<uint32_t>::max();

    for (uint32_t j = 0; j < rows_.size(); ++j) {
        const size_t rowCount = rows_.count(j);
        if (rowCount == 0 || rowBytes == 0) {
            std::fill(texelSums_.begin(), texelSums_.end(), uint64_t(0));
        } else {
            const uint32_t* rows = &rows_.members[rows_.starts[j]];
            if (wide)
                sumSpanRow(source_, rowBytes, rows, rowCount, n, columns_, wideRowSums_, texelSums_.data());
            else
                sumSpanRow(source_, rowBytes, rows, rowCount, n, columns_, rowSums_, texelSums_.data());
        }
        const uint64_t* sum = texelSums_.data();
        for (uint32_t i = 0; i < columns_.size(); ++i) {
            const TruncatingAverage average(rowCount * columns_.count(i));
            for (uint32_t ch = 0; ch < n; ++ch, ++sum) *destination++ = average(*sum);
        }
        if (keepSums_) std::copy(texelSums_.begin(), texelSums_.end(), sums_.data() + j * destinationRow);
    }
}

void resampleBox(const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t bytesPerPixel,
                 uint8_t* destination, uint32_t width, uint32_t height) {
    BoxResampler(source, sourceWidth, sourceHeight, bytesPerPixel).resample(width, height, destination);
}

} // namespace vantolux
