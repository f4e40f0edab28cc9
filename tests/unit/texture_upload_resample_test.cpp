// The mip-chain plan and the box-filter resampler, without OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/TextureResample.h"

using namespace vantolux;

namespace {

std::vector<MipLevelSize> sizes(std::initializer_list<MipLevelSize> list) { return list; }

// The filter written out literally, one destination pixel at a time, as the
// oracle for the resampler's precomputed spans and row sums.
std::vector<uint8_t> literalResample(const std::vector<uint8_t>& source, uint32_t W, uint32_t H, uint32_t channels,
                                     uint32_t w, uint32_t h) {
    std::vector<uint8_t> out(size_t(w) * h * channels);
    // Source pixels per destination pixel, which need not be whole: 3 to 2 gives 1.5.
    const float sx = float(W) / float(w), sy = float(H) / float(h);
    float y = 0.0f;
    for (uint32_t j = 0; j < h; ++j) {
        float x = 0.0f;
        for (uint32_t i = 0; i < w; ++i) {
            for (uint32_t c = 0; c < channels; ++c) {
                uint64_t sum = 0, count = 0;
                // Takes at least one row, and a started step counts as a full row: a step of 1.5
                // takes two rows and 2.5 takes three. Neighbouring spans can therefore share a
                // row.
                for (uint32_t k = 0; k == 0 || float(k) < sy; ++k) {
                    const uint32_t row = uint32_t(std::trunc(y + float(k)));
                    // Rows past the edge are left out of the count too, so pixels at the border
                    // are averaged over what exists and do not turn darker.
                    if (row >= H) continue;
                    for (uint32_t m = 0; m == 0 || float(m) < sx; ++m) {
                        const uint32_t column = uint32_t(std::trunc(x + float(m)));
                        if (column >= W) continue;
                        sum += source[(size_t(row) * W + column) * channels + c];
                        ++count;
                    }
                }
                // Integer division drops the fraction. If nothing was counted, the result is 0 and
                // there is no division by zero.
                out[(size_t(j) * w + i) * channels + c] = uint8_t(count ? sum / count : 0);
            }
            // The position is added up in float and not computed as i * sx. The two can round
            // differently and pick another column, and the tests compare exact bytes. A position
            // that would pass the edge stays on the last column.
            x = uint32_t(std::trunc(x + sx)) < W ? x + sx : float(W - 1);
        }
        y = uint32_t(std::trunc(y + sy)) < H ? y + sy : float(H - 1);
    }
    return out;
}

std::vector<uint8_t> resample(const std::vector<uint8_t>& source, uint32_t W, uint32_t H, uint32_t channels,
                              uint32_t w, uint32_t h) {
    std::vector<uint8_t> out(size_t(w) * h * channels, 0xAB);  // every byte must be written
    resampleBox(source.data(), W, H, channels, out.data(), w, h);
    return out;
}

// Repeatable for a given seed, so a mismatch on one run shows up again on the next.
std::vector<uint8_t> noise(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(bytes);
    for (uint8_t& p : pixels) p = uint8_t(random());
    return pixels;
}

} // namespace

// Zero gives 1, so even an empty image has a level to upload. The largest 32-bit value checks the
// top bit, where a loop that doubles until it passes n would overflow.
TEST(TexturePowerOfTwo, RoundsDownWithZeroAndOneGivingOne) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {200, 128}, {300, 256},
                                                  {1024, 1024}, {1025, 1024}, {0xFFFFFFFFu, 0x80000000u}};
    for (auto [n, expected] : cases) EXPECT_EQ(powerOfTwoNotAbove(n), expected) << n;
}

struct ChainCase {
    uint32_t width, height, maxSize;
    // True where level 0 has the size of the image itself, so the pixels can be uploaded without
    // resampling.
    bool levelZeroIsSource;
    std::vector<MipLevelSize> levels;
};

// Each side is cut to the limit and rounded down to a power of two on its own, so the proportions
// may change: 2048 x 300 with a limit of 512 starts at 512 x 256. Both sides are then halved, and
// a side that reaches 1 stays there while the other goes on, as 1024 x 8 does from 128 x 1.
TEST(TextureMipChain, LevelSizesDownToOneByOne) {
    const ChainCase cases[] = {
        {300, 200, 4096, false,
         sizes({{256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}})},
        {256, 256, 4096, true,
         sizes({{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}})},
        {1, 1, 4096, true, sizes({{1, 1}})},
        {1024, 8, 4096, true,
         sizes({{1024, 8}, {512, 4}, {256, 2}, {128, 1}, {64, 1}, {32, 1}, {16, 1}, {8, 1}, {4, 1}, {2, 1},
                {1, 1}})},
        {2048, 2048, 512, false,
         sizes({{512, 512}, {256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}})},
        {2048, 300, 512, false,
         sizes({{512, 256}, {256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}})},
        // An empty texture is one texel, made by the resampler (black).
        {0, 0, 4096, false, sizes({{1, 1}})},
    };
    for (const ChainCase& c : cases) {
        const MipChain chain = planMipChain(c.width, c.height, c.maxSize);
        EXPECT_EQ(chain.levels, c.levels) << c.width << "x" << c.height << " max " << c.maxSize;
        EXPECT_EQ(chain.levelZeroIsSource, c.levelZeroIsSource) << c.width << "x" << c.height;
    }
}

TEST(TextureResample, TruncatesEachAverage) {
    // Two columns per texel: (10 + 20) / 2 and (30 + 41) / 2 = 35.5 → 35.
    EXPECT_EQ(resample({10, 20, 30, 41}, 4, 1, 1, 2, 1), (std::vector<uint8_t>{15, 35}));
    // A step of 1.5 takes two rows and two columns, overlapping by one.
    const std::vector<uint8_t> grid{1, 2, 3, 4, 5, 6, 7, 8, 10};
    EXPECT_EQ(resample(grid, 3, 3, 1, 2, 2), (std::vector<uint8_t>{3, 4, 6, 7}));
    // A step of 2.5 takes three columns: 0-2 then 2-4.
    EXPECT_EQ(resample({1, 2, 3, 4, 5}, 5, 1, 1, 2, 1), (std::vector<uint8_t>{2, 4}));
}

TEST(TextureResample, AveragesEveryChannelSeparately) {
    // Red adds up to 256 and green to 256, which give 64 each; blue is 11 / 4 = 2.75 and becomes
    // 2. A channel offset that is wrong by one would mix these sums.
    const std::vector<uint8_t> rgb{255, 0, 1, 0, 255, 2, 0, 0, 3, 1, 1, 5};
    EXPECT_EQ(resample(rgb, 2, 2, 3, 1, 1), (std::vector<uint8_t>{64, 64, 2}));
    // Alpha is averaged like the colours, 255 / 2 giving 127, and does not weight them.
    const std::vector<uint8_t> rgba{200, 100, 50, 255, 100, 50, 25, 0};
    EXPECT_EQ(resample(rgba, 2, 1, 4, 1, 1), (std::vector<uint8_t>{150, 75, 37, 127}));
}

// There is no source pixel to read, so each byte must be written as 0, alpha included. The 0xAB
// that resample() fills in first would show a byte that was skipped.
TEST(TextureResample, EmptyImageGivesBlack) {
    EXPECT_EQ(resample({}, 0, 0, 3, 1, 1), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(resample({}, 0, 0, 4, 2, 1), (std::vector<uint8_t>(8, 0)));
}

// With a step of exactly 1 each span is a single pixel, so nothing may be averaged or shifted.
TEST(TextureResample, SameSizeCopiesTheImage) {
    const std::vector<uint8_t> image = noise(8 * 4 * 3, 7);
    EXPECT_EQ(resample(image, 8, 4, 3, 8, 4), image);
}

TEST(TextureResample, MatchesTheLiteralFilterOnEveryLevel) {
    struct Case {
        uint32_t width, height, channels;
    };
    // Mixes sizes with fractional steps, such as 300 to 256, with a long flat image, a narrow tall
    // one and a single row, in one to four channels.
    const Case cases[] = {{300, 200, 3}, {300, 200, 1}, {97, 61, 4}, {1024, 8, 3}, {7, 513, 1}, {33, 1, 4},
                          {5, 3, 2}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = noise(size_t(c.width) * c.height * c.channels, c.width * 31 + c.height);
        // Each level is a separate call on the full image, so an error here lies in the spans or
        // sums of one call and not in state kept between levels.
        for (const MipLevelSize& level : planMipChain(c.width, c.height, 4096).levels)
            ASSERT_EQ(resample(image, c.width, c.height, c.channels, level.width, level.height),
                      literalResample(image, c.width, c.height, c.channels, level.width, level.height))
                << c.width << "x" << c.height << "x" << c.channels << " to " << level.width << "x" << level.height;
    }
}

TEST(TextureResample, LevelsAfterTheFirstMatchTheLiteralFilterWhateverTheirShape) {
    // One resampler through a whole chain, as an upload uses it: levels made
    // from the previous level's sums (power-of-two halving), from blocks of
    // the image (96 → 32), and from overlapping spans (96 → 64, 300 → 256).
    struct Case {
        uint32_t width, height, channels, maxSize;
    };
    // With a limit of 64 the 256 x 256 image starts with blocks of 4 x 4, without a level of its
    // own size first. The 1 x 9 image keeps its width while its height goes from 9 to 8 in
    // overlapping rows.
    const Case cases[] = {{64, 16, 3, 4096}, {96, 48, 3, 4096}, {300, 200, 4, 4096}, {1024, 8, 1, 4096},
                          {256, 256, 3, 64},  {24, 40, 2, 4096}, {1, 9, 3, 4096}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = noise(size_t(c.width) * c.height * c.channels, c.width + c.height);
        // Lives through the whole chain, because what it keeps from one level may serve the next.
        // The levels are asked for from large to small, and each is still compared with the filter
        // applied to the original image.
        BoxResampler resampler(image.data(), c.width, c.height, c.channels);
        for (const MipLevelSize& level : planMipChain(c.width, c.height, c.maxSize).levels) {
            std::vector<uint8_t> out(size_t(level.width) * level.height * c.channels, 0xAB);
            resampler.resample(level.width, level.height, out.data());
            ASSERT_EQ(out, literalResample(image, c.width, c.height, c.channels, level.width, level.height))
                << c.width << "x" << c.height << "x" << c.channels << " to " << level.width << "x" << level.height;
        }
    }
}

TEST(TextureResample, WhiteStaysWhiteThroughEveryLevel) {
    // Sums taken again from sums must still divide by every pixel they hold.
    const std::vector<uint8_t> white(size_t(512) * 256 * 3, 255);
    // White shows a wrong divisor at once: one too large darkens the texel, and one too small
    // gives more than 255, which does not fit a byte. The last texel averages 512 x 256 = 131072
    // pixels.
    BoxResampler resampler(white.data(), 512, 256, 3);
    for (const MipLevelSize& level : planMipChain(512, 256, 4096).levels) {
        std::vector<uint8_t> out(size_t(level.width) * level.height * 3);
        resampler.resample(level.width, level.height, out.data());
        ASSERT_EQ(out, std::vector<uint8_t>(out.size(), 255)) << level.width << "x" << level.height;
    }
}

TEST(TextureResample, SumsOfVeryTallColumnsDoNotWrap) {
    // More rows of 255 than a 32-bit sum holds: the single texel stays white.
    const uint32_t rows = 16843010;
    const std::vector<uint8_t> column(rows, 255);
    EXPECT_EQ(resample(column, 1, rows, 1, 1, 1), (std::vector<uint8_t>{255}));
}
