// Buffers that are sized without being cleared (decoded pixels, the inflate
// read-ahead, the resampler's sums) must be written in full before anyone
// reads them. Each case runs twice, on a heap that hands out blocks of 0x00
// and then of 0xFF: any byte left unwritten makes the two results differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "PatternedHeap.h"
#include "base/DefaultInitAllocator.h"
#include "base/Log.h"
#include "io/MemoryInputStream.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "render/ImageDecoder.h"
#include "render/TextureResample.h"
#include "scene/PackageReader.h"
#include "scene/PackageWriter.h"
#include "support/TestSupport.h"

using namespace vantolux;
using test::FreshByte;

namespace {

using Bytes = std::vector<uint8_t>;

// Repeatable bytes from a linear congruential generator that wraps at 32 bits. Bits 16 to 23 of
// each state are used, since the low bits of such a generator repeat quickly. Seed 1 gives the
// state 2745024 and so a first byte of 41.
Bytes noise(size_t count, uint32_t seed) {
    Bytes bytes(count);
    for (uint8_t& b : bytes) b = uint8_t((seed = seed * 214013u + 2531011u) >> 16);
    return bytes;
}

using Decoder = bool (*)(InputStream&, Image&, std::string*, uint64_t);

Image decodeOn(uint8_t freshByte, Decoder decode, const Bytes& file) {
    // Declared first, so that the stream, the image and whatever the decoder allocates through
    // operator new get blocks filled with this byte; it is reset to 0 on return.
    const FreshByte fresh(freshByte);
    MemoryInputStream stream(file);
    Image image;
    std::string failure;
    // An ASSERT cannot stand here, because it returns without a value and this function returns an
    // image.
    EXPECT_TRUE(decode(stream, image, &failure, kMaxImageBytes)) << failure;
    return image;
}

struct DecodeCase {
    const char* name;
    Decoder decode;
    Bytes file;
};

} // namespace

TEST(FreshHeap, BuffersSizedWithoutClearingShowTheHeapsBytes) {
    // A value other than zero, so that a container which clears its memory cannot be mistaken for
    // one that leaves it alone. If this test fails, the comparisons below prove nothing, as both
    // of their runs could start from the same bytes.
    const FreshByte fresh(0xA5);
    UninitializedBytes grown;
    grown.resize(100000);
    EXPECT_EQ(std::count(grown.begin(), grown.end(), 0xA5), 100000);
    ScratchArray<uint32_t> scratch;
    scratch.resize(1000);
    EXPECT_EQ(std::count(scratch.data(), scratch.data() + 1000, 0xA5A5A5A5u), 1000);
    // A plain vector clears what it adds: the heap's bytes are gone.
    const Bytes cleared(100000);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0), 100000);
}

TEST(DecodedImages, EveryByteIsWrittenWhateverTheHeapHeld) {
    // Neither 203 nor 77 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly used. The cut case below reuses the first half of this file and must still decode
    // successfully, with the rows that lost their data filled in.
    const Bytes jpeg = test::encodeJpeg(203, 77, 3, noise(203 * 77 * 3, 1));
    // The noise for samples narrower than a byte is counted in whole bytes per row: 13 pixels of 2
    // bits are 26 bits, so 4 bytes, and 9 pixels of 4 bits are 36 bits, so 5 bytes.
    const DecodeCase cases[]{
        {"baseline JPEG of odd size", decodeJpeg, jpeg},
        {"grey JPEG", decodeJpeg, test::encodeJpeg(45, 31, 1, noise(45 * 31, 2))},
        {"progressive JPEG", decodeJpeg, test::encodeJpegIn(64, 40, 3, JCS_RGB, noise(64 * 40 * 3, 3), 75, false, true)},
        {"Adobe CMYK JPEG", decodeJpeg, test::encodeJpegIn(33, 9, 4, JCS_CMYK, noise(33 * 9 * 4, 4), 90, true)},
        {"JPEG cut in the middle", decodeJpeg, Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2))},
        {"RGB PNG", decodePng, test::encodePng(31, 7, PNG_COLOR_TYPE_RGB, noise(31 * 7 * 3, 5))},
        {"RGBA PNG", decodePng, test::encodePng(17, 5, PNG_COLOR_TYPE_RGB_ALPHA, noise(17 * 5 * 4, 6))},
        {"interlaced RGB PNG", decodePng,
         test::encodePng(37, 29, PNG_COLOR_TYPE_RGB, noise(37 * 29 * 3, 7), 8, PNG_INTERLACE_ADAM7)},
        {"interlaced 2-bit grey PNG", decodePng,
         test::encodePng(13, 11, PNG_COLOR_TYPE_GRAY, noise(4 * 11, 8), 2, PNG_INTERLACE_ADAM7)},
        {"4-bit palette PNG", decodePng,
         test::encodePng(9, 6, PNG_COLOR_TYPE_PALETTE, noise(5 * 6, 9), 4)},
        {"16-bit grey with alpha PNG", decodePng,
         test::encodePng(7, 3, PNG_COLOR_TYPE_GRAY_ALPHA, noise(7 * 3 * 4, 10), 16)},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Image zeros = decodeOn(0x00, c.decode, c.file);
        const Image ones = decodeOn(0xFF, c.decode, c.file);
        // Two empty images would compare equal and pass, so an empty result ends the test here.
        ASSERT_FALSE(zeros.pixels.empty());
        EXPECT_EQ(zeros.pixels.size(), size_t(zeros.width) * zeros.height * bytesPerPixel(zeros.format));
        EXPECT_TRUE(zeros.pixels == ones.pixels);
    }
}

TEST(DecodedImages, PackageLoadWritesEveryByteOfEveryTexture) {
    Log::setConsole(nullptr);  // the loader's trace is not what this checks
    test::PackageParts parts;
    test::fillSmallScene(parts);
    TextureRecord jpeg;
    jpeg.formatTag = {'J', 'P', 'E', 'G'};
    jpeg.image = test::encodeJpeg(300, 200, 3, noise(300 * 200 * 3, 11));
    parts.textures.push_back(jpeg);
    TextureRecord png;
    png.opaque = false;
    png.image = test::encodePng(120, 90, PNG_COLOR_TYPE_RGB_ALPHA, noise(120 * 90 * 4, 12));
    parts.textures.push_back(png);
    test::TempFile file("fresh.scr");
    // The file is written once, before either run, so both loads read the same bytes and can
    // differ only through the heap.
    file.write(compressPackage(parts.write()));

    std::vector<UninitializedBytes> loaded[2];
    for (int run = 0; run < 2; ++run) {
        const test::SceneGuard guard;
        const FreshByte fresh(run == 0 ? 0x00 : 0xFF);
        PackageLocation location = openPackage(file.path());
        {
            // The stream borrows the file from location through a raw pointer, so location has to
            // outlive it; the inner block ends the stream first.
            ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize,
                                       location.inflatedSize, nullptr);
            SettingsNode settings;
            readPackage(stream, settings);
        }
        // The scene tables are shared by both runs, so the pixels are copied out before the next
        // load. A copy carries over unwritten bytes as well, which keeps a difference visible.
        for (const auto& texture : scene().textures) loaded[run].push_back(texture->pixels);
    }
    // Besides catching a lost texture, this keeps an empty scene from passing through a loop that
    // never runs.
    ASSERT_EQ(loaded[0].size(), parts.textures.size());
    for (size_t i = 0; i < loaded[0].size(); ++i) {
        SCOPED_TRACE("texture " + std::to_string(i));
        EXPECT_FALSE(loaded[0][i].empty());
        EXPECT_TRUE(loaded[0][i] == loaded[1][i]);
    }
}

TEST(ResampledLevels, EveryLevelIsWrittenWhateverTheHeapHeld) {
    struct Case {
        uint32_t width, height, channels;
    };
    // Halving a power of two (sums kept from level to level), a size that
    // shrinks unevenly, and a strip.
    const Case cases[]{{256, 128, 4}, {300, 200, 3}, {1, 37, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes source = noise(size_t(c.width) * c.height * c.channels, c.width);
        // Planned once, so both runs produce the same levels in the same order.
        const MipChain chain = planMipChain(c.width, c.height, 1024);
        std::vector<UninitializedBytes> levels[2];
        for (int run = 0; run < 2; ++run) {
            const FreshByte fresh(run == 0 ? 0x00 : 0xFF);
            // Created anew in each run, after the fresh byte is set, so its own buffers start with
            // that run's byte. One resampler then serves the whole chain, because sums may carry
            // over from one level to the next.
            BoxResampler resampler(source.data(), c.width, c.height, c.channels);
            for (const MipLevelSize& size : chain.levels) {
                // Sized without clearing, so any byte that resample skips keeps the heap's value.
                // A level of 150 by 100 with 3 channels takes 45000 bytes.
                UninitializedBytes level(size_t(size.width) * size.height * c.channels);
                resampler.resample(size.width, size.height, level.data());
                levels[run].push_back(std::move(level));
            }
        }
        for (size_t l = 0; l < chain.levels.size(); ++l) EXPECT_TRUE(levels[0][l] == levels[1][l]) << "level " << l;
    }
}
