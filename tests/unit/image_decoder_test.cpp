/*
 * Checks that decodePng and decodeJpeg turn encoded bytes into the expected pixels, refuse bad or
 * oversized input, and stop reading at the last byte of the image. The builders encode small
 * images and patch their headers, chunks or scans, so one valid file yields many odd ones. The
 * decoders then read them through wrapper streams that lack pushback, count calls or throw
 * partway. Tests that care where reading stopped append the bytes of kNext after the image and
 * read them back. Tests of failure pass in a sentinel image and compare it afterwards, because a
 * failed decode must leave the caller's image alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "io/CountingInputStream.h"
#include "io/MemoryInputStream.h"
#include "base/PackageError.h"
#include "io/PackageStreams.h"
#include "render/ImageDecoder.h"
#include "support/TestSupport.h"

using namespace vantolux;
using test::encodeJpeg;
using test::encodePng;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Building test files -------------------------------------------------

void putBigEndian(Bytes& bytes, size_t at, uint32_t value, int size) {
    // Writes the most significant byte first: the value 0x0102 with size 2 is shifted by 8 and
    // then by 0, giving 01 02. The vector must already reach at + size, since nothing here grows
    // it.
    for (int i = 0; i < size; ++i) bytes[at + i] = uint8_t(value >> (8 * (size - 1 - i)));
}

// Inserts a chunk before the first IDAT (in call order, so PLTE can go first).
Bytes withChunk(Bytes png, const char* type, const Bytes& data) {
    // A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes
    // surround the data.
    Bytes chunk(8 + data.size() + 4);
    putBigEndian(chunk, 0, uint32_t(data.size()), 4);
    std::memcpy(chunk.data() + 4, type, 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    // The CRC covers the type and the data but not the length field, so it starts at byte 4 and
    // runs over 4 + data.size() bytes.
    putBigEndian(chunk, 8 + data.size(), uint32_t(crc32(0, chunk.data() + 4, uInt(4 + data.size()))), 4);
    // The walk starts behind the 8-byte PNG signature and steps from chunk to chunk. It ends only
    // at an IDAT, so the input must be a PNG that has one.
    size_t at = 8;
    while (std::memcmp(png.data() + at + 4, "IDAT", 4) != 0) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length = length << 8 | png[at + i];
        // The length field counts the data alone, so the 12 bytes of length, type and CRC are
        // added. A 13-byte IHDR at offset 8 puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    // Each new chunk lands directly before IDAT and therefore behind those inserted earlier. That
    // is how a tRNS added after PLTE also follows it in the file, as PNG requires.
    png.insert(png.begin() + long(at), chunk.begin(), chunk.end());
    return png;
}

// Rewrites the header's size and colour type and fixes its CRC. A grey file
// relabelled as palette keeps its samples as palette indices.
Bytes withHeader(Bytes png, uint32_t width, uint32_t height, uint8_t colourType) {
    // IHDR comes first in a PNG. Its data starts at 16, after the 8-byte signature and the chunk's
    // length and type, with width at 16, height at 20 and colour type at 25.
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    png[25] = colourType;
    // The checksum runs over the type at 12 and the 13 data bytes, 17 in all, and is stored right
    // behind them at 29. Without this step a decoder would reject the file for its CRC before
    // looking at the new values.
    putBigEndian(png, 29, uint32_t(crc32(0, png.data() + 12, 17)), 4);
    return png;
}

// Builds a one-row palette PNG from a grey one. The indices are packed as the bit depth demands:
// at 4 bits, the bytes 0x01 0x20 hold the indices 0, 1, 2 and one unused half byte.
Bytes paletteImage(uint32_t width, const Bytes& indices, const Bytes& palette, int bitDepth = 8) {
    const Bytes grey = encodePng(width, 1, PNG_COLOR_TYPE_GRAY, indices, bitDepth);
    return withChunk(withHeader(grey, width, 1, PNG_COLOR_TYPE_PALETTE), "PLTE", palette);
}

// CMYK files from Adobe's programs store the inks inverted and say so in
// their APP14 marker.
Bytes encodeJpegAs(uint32_t width, uint32_t height, int components, J_COLOR_SPACE space, const Bytes& pixels,
                   bool adobeMarker) {
    // Pixels are given as they are to be stored, so a caller that sets the Adobe marker must pass
    // CMYK values already inverted.
    return test::encodeJpegIn(width, height, components, space, pixels, 95, adobeMarker);
}

// Builds a flat image from one pixel of any channel count: {200, 40, 90} repeated 128 times is the
// 384 bytes of a 16 x 8 RGB picture.
Bytes repeated(const Bytes& pixel, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// A picture with detail everywhere, so the JPEG is several read-ahead blocks long.
Bytes noisyRgb(uint32_t width, uint32_t height) {
    Bytes pixels(size_t(width) * height * 3);
    // The fixed seed makes the noise the same on every run, so the JPEG's size and pixels are
    // repeatable.
    uint32_t state = 1;
    // A linear congruential step whose unsigned overflow wraps by definition. Bits 16 to 23 of the
    // new state become the byte: the first state is 214013 + 2531011 = 2745024, which gives 41.
    for (uint8_t& p : pixels) p = uint8_t((state = state * 214013u + 2531011u) >> 16);
    return pixels;
}

// Sets the SOF0 frame size of a baseline JPEG.
Bytes withJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
    // Starts behind the two bytes of the start marker. The bound keeps i + 8, the last byte
    // written below, inside the file.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the marker come a 2-byte segment length and a 1-byte sample precision, which
            // puts the height at 5 and the width at 7. The compressed data is left alone, so it no
            // longer matches the frame size.
            putBigEndian(jpeg, i + 5, height, 2);
            putBigEndian(jpeg, i + 7, width, 2);
            return jpeg;
        }
    // Reaching this point means the encoder's output was not baseline. The test is marked as
    // failed, and the unchanged bytes are returned so that the caller can go on.
    ADD_FAILURE() << "no SOF0 marker";
    return jpeg;
}

// A grey progressive JPEG (libjpeg's standard scan script).
Bytes encodeProgressiveGrey(uint32_t width, uint32_t height) {
    // A flat grey of 128 keeps the scans small, which matters when a test repeats one of them
    // hundreds of times.
    return test::encodeJpegIn(width, height, 1, JCS_GRAYSCALE, Bytes(size_t(width) * height, 128), 75, false, true);
}

// Sets the frame size of a progressive (SOF2) JPEG.
Bytes withProgressiveSize(Bytes jpeg, uint16_t width, uint16_t height) {
    // Same layout as in withJpegSize, but progressive frames are introduced by FF C2 instead of FF
    // C0.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            putBigEndian(jpeg, i + 5, height, 2);
            putBigEndian(jpeg, i + 7, width, 2);
            return jpeg;
        }
    ADD_FAILURE() << "no SOF2 marker";
    return jpeg;
}

// Repeats the last scan (its SOS segment and data) before the end marker;
// libjpeg only warns about a scan that refines nothing.
Bytes withLastScanRepeated(const Bytes& jpeg, int times) {
    // Later matches overwrite earlier ones, so this ends at the last SOS marker. Compressed JPEG
    // data follows a literal FF with 00, so FF DA cannot turn up inside a scan.
    size_t sos = 0;
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
    // The input must end with the two bytes FF D9. They are left out of both the scan and the
    // copy, because copies placed behind an end marker would not be read as part of the image.
    const Bytes scan(jpeg.begin() + long(sos), jpeg.end() - 2);
    Bytes out(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
    // Closes the file again with a single end marker after the last copy.
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Takes the first part by value, so the caller's bytes stay as they were.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Streams ---------------------------------------------------------------

// A stream that cannot give bytes back, like the download stream.
class OneWayStream final : public InputStream {
public:
    // Does not implement PushbackInput, which is what makes a decoder treat it as one-way. The
    // inner stream is only referenced and must outlive the wrapper.
    explicit OneWayStream(InputStream& inner) : inner_(inner) {}
    // Passes reads on unchanged, so the inner stream's position is exactly what the decoder
    // consumed.
    uint32_t read(void* buffer, uint32_t length) override { return inner_.read(buffer, length); }

private:
    InputStream& inner_;
};

// Delivers `limit` bytes, then fails the way a damaged package does.
class BreakingStream : public InputStream {
public:
    // The limit must not exceed the size of the bytes, because read() checks against the limit
    // alone before it copies.
    BreakingStream(const Bytes& bytes, size_t limit) : bytes_(bytes), limit_(limit) {}
    uint32_t read(void* buffer, uint32_t length) override {
        // A read that would cross the limit delivers nothing and leaves the position alone. With a
        // limit of 4, a first read of 8 bytes throws with offset 0.
        if (position_ + length > limit_) throw PackageError("the package ends early", position_);
        std::memcpy(buffer, bytes_.data() + position_, length);
        position_ += length;
        return length;
    }

private:
    // Held by reference, so the vector must live as long as the stream.
    const Bytes& bytes_;
    size_t limit_;
    size_t position_ = 0;
};

// The same failing stream, but offering pushback, so that the decoders take their read-ahead path.
class BreakingPushbackStream final : public BreakingStream, public PushbackInput {
public:
    using BreakingStream::BreakingStream;
    // Goes through read() and therefore throws at the limit too, instead of returning a short
    // count.
    uint32_t readUpTo(void* buffer, uint32_t length) override { return read(buffer, length); }
    // Dropping the bytes is enough here: the test using this stream looks at the exception and the
    // image, not at the position afterwards.
    void unread(const void*, uint32_t) override {}
};

// Counts the calls that reach the bytes, to show the read-ahead path really
// reads in blocks.
class CallCountingStream final : public InputStream, public PushbackInput {
public:
    explicit CallCountingStream(MemoryInputStream& inner) : inner_(inner) {}
    // The comma operator counts the call before forwarding it, so a call that throws is counted as
    // well.
    uint32_t read(void* buffer, uint32_t length) override { return ++calls, inner_.read(buffer, length); }
    uint32_t readUpTo(void* buffer, uint32_t length) override { return ++calls, inner_.readUpTo(buffer, length); }
    // Not counted, as it hands bytes back rather than fetching them.
    void unread(const void* bytes, uint32_t length) override { inner_.unread(bytes, length); }
    int calls = 0;

private:
    MemoryInputStream& inner_;
};

// The last argument is the pixel memory allowed.
using Decoder = bool (*)(InputStream&, Image&, std::string*, uint64_t);

// A small but complete image with a recognisable pixel. If a failing decoder cleared or half
// filled its output, at least one of these fields would differ.
Image sentinel() {
    Image image;
    image.width = 1;
    image.height = 1;
    image.format = kLuminance;
    image.pixels = {42};
    return image;
}

// Compares each field that sentinel() sets, so the two functions must change together.
void expectUntouched(const Image& image) {
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.format, kLuminance);
    EXPECT_EQ(image.pixels, Bytes{42});
}

// The size check comes first and returns on a mismatch, which keeps the loop from indexing past
// the expected bytes. A tolerance of 0 demands equality.
void expectNear(std::span<const uint8_t> actual, const Bytes& expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
}

const Bytes kNext = test::bytesOf("NEXT");

// The bytes after the image are still there to read.
void expectNextFollows(InputStream& stream) {
    Bytes next(4);
    EXPECT_EQ(stream.read(next.data(), 4), 4u);
    EXPECT_EQ(next, kNext);
}

// Decodes `file`, followed by more bytes, one read at a time through a stream
// that cannot give bytes back, and checks it stops right after the file.
Image decodeOneWay(Decoder decode, const Bytes& file) {
    // The extra bytes matter: without them a decoder that reads too far would merely hit the end
    // of the stream and go unnoticed.
    const Bytes bytes = concat(file, kNext);
    MemoryInputStream memory(bytes);
    OneWayStream oneWay(memory);
    Image image;
    std::string failure;
    EXPECT_TRUE(decode(oneWay, image, &failure, kMaxImageBytes)) << failure;
    // One byte too many or too few shows up here, since the one-way wrapper gives the decoder no
    // means of putting anything back.
    EXPECT_EQ(memory.position(), file.size());
    expectNextFollows(memory);
    return image;
}

// One input file with the format and the tightly packed pixels it must decode to.
struct DecodeCase {
    const char* name;
    Bytes file;
    TextureFormat format;
    Bytes pixels;
};

// Lossless formats must match exactly; JPEG within `tolerance`.
void expectDecodes(Decoder decode, const DecodeCase& c, int tolerance) {
    SCOPED_TRACE(c.name);
    MemoryInputStream stream(c.file);
    Image image;
    std::string failure;
    ASSERT_TRUE(decode(stream, image, &failure, kMaxImageBytes)) << failure;
    EXPECT_EQ(image.format, c.format);
    // Ties the dimensions to the expected data: a 2 x 1 image in kRGBA must account for 2 * 1 * 4
    // = 8 bytes.
    EXPECT_EQ(image.width * image.height * bytesPerPixel(c.format), c.pixels.size());
    expectNear(image.pixels, c.pixels, tolerance);
}

// Carries its decoder along, so PNG and JPEG cases can share one table.
struct FailCase {
    const char* name;
    Decoder decode;
    Bytes file;
};

// The decode fails, says why (mentioning `reason` when given) and leaves the
// caller's image as it was.
void expectFails(const FailCase& c, const char* reason = nullptr) {
    SCOPED_TRACE(c.name);
    MemoryInputStream stream(c.file);
    Image image = sentinel();
    std::string failure;
    EXPECT_FALSE(c.decode(stream, image, &failure, kMaxImageBytes));
    EXPECT_FALSE(failure.empty());
    if (reason) {
        // The reason is a fragment of the message, so only that fragment has to survive a change
        // of wording.
        EXPECT_NE(failure.find(reason), std::string::npos) << failure;
    }
    expectUntouched(image);
}

} // namespace

// ---- PNG -------------------------------------------------------------------

TEST(PngDecoder, TransformsEveryLayoutToLuminanceRgbOrRgba) {
    // A tRNS of {0, 10} is one 16-bit grey sample, so pixels of value 10 get alpha 0. With a bKGD
    // of 77 those pixels take the background instead and alpha is dropped. Sixteen-bit samples
    // keep their high byte, 0x1234 becoming 0x12. The byte 0xA0 starts with the bits 1, 0, 1,
    // hence 255, 0, 255. RGB backgrounds also use two bytes per channel. A palette's tRNS may be
    // shorter than the palette: {128} covers entry 0, and entry 1 stays opaque.
    const DecodeCase cases[]{
        {"grey", encodePng(2, 1, PNG_COLOR_TYPE_GRAY, {10, 200}), kLuminance, {10, 200}},
        {"grey with transparency becomes RGBA",
         withChunk(encodePng(2, 1, PNG_COLOR_TYPE_GRAY, {10, 200}), "tRNS", {0, 10}), kRGBA,
         {10, 10, 10, 0, 200, 200, 200, 255}},
        {"grey with transparency and background stays luminance",
         withChunk(withChunk(encodePng(2, 1, PNG_COLOR_TYPE_GRAY, {10, 200}), "tRNS", {0, 10}), "bKGD", {0, 77}),
         kLuminance, {77, 200}},
        {"grey with alpha becomes RGBA", encodePng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {10, 255, 200, 0}), kRGBA,
         {10, 10, 10, 255, 200, 200, 200, 0}},
        {"16-bit grey becomes 8-bit luminance", encodePng(2, 1, PNG_COLOR_TYPE_GRAY, {0x12, 0x34, 0xAB, 0xCD}, 16),
         kLuminance, {0x12, 0xAB}},
        {"1-bit grey expands to 0 and 255", encodePng(3, 1, PNG_COLOR_TYPE_GRAY, {0xA0}, 1), kLuminance,
         {255, 0, 255}},
        {"RGB", encodePng(2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}), kRGB, {1, 2, 3, 4, 5, 6}},
        {"RGBA", encodePng(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 4, 5, 6, 7, 8}), kRGBA, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"RGBA with background becomes RGB",
         withChunk(encodePng(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 255, 9, 9, 9, 0}), "bKGD",
                   {0, 50, 0, 60, 0, 70}),
         kRGB, {1, 2, 3, 50, 60, 70}},
        {"palette becomes RGB", paletteImage(2, {1, 0}, {255, 0, 0, 0, 0, 255}), kRGB, {0, 0, 255, 255, 0, 0}},
        {"4-bit palette becomes RGB", paletteImage(3, {0x01, 0x20}, {1, 1, 1, 2, 2, 2, 3, 3, 3}, 4), kRGB,
         {1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {"palette with transparency becomes RGBA",
         withChunk(paletteImage(2, {0, 1}, {255, 0, 0, 0, 0, 255}), "tRNS", {128}), kRGBA,
         {255, 0, 0, 128, 0, 0, 255, 255}},
    };
    for (const DecodeCase& c : cases) expectDecodes(decodePng, c, 0);
}

TEST(PngDecoder, FileGammaIsCorrectedForTheScreen) {
    // A linear file (gamma 1.0) shown on a 2.2 screen: mid-dark grey brightens.
    const Bytes file = withChunk(encodePng(1, 1, PNG_COLOR_TYPE_GRAY, {64}), "gAMA", {0, 1, 0x86, 0xA0});
    // The gAMA chunk stores gamma times 100000, and 0x000186A0 is 100000, thus 1.0.
    MemoryInputStream stream(file);
    Image image;
    ASSERT_TRUE(decodePng(stream, image));
    ASSERT_EQ(image.pixels.size(), 1u);
    // With 64 / 255 = 0.251 raised to 1 / 2.2, the result is about 0.533, or 136 of 255. The
    // tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(image.pixels[0], 255 * std::pow(64 / 255.0, 1 / 2.2), 1.0);
}

TEST(PngDecoder, StopsRightAfterTheEndChunk) {
    // Three by two RGB pixels take 18 bytes.
    const Bytes png = encodePng(3, 2, PNG_COLOR_TYPE_RGB, Bytes(18, 7));
    EXPECT_EQ(decodeOneWay(decodePng, png).pixels, Bytes(18, 7));
}

// ---- JPEG ------------------------------------------------------------------

TEST(JpegDecoder, DecodesGreyRgbAndCmyk) {
    const Bytes red = {255, 0, 0};
    // Each colour channel is the light its ink lets through times the light black lets through:
    // 255 * 191 / 255 = 191, 127 * 191 / 255 = 95, and 0. Both CMYK storage forms must give this
    // same result, so a decoder that ignored the Adobe marker would fail one of them.
    const DecodeCase cases[]{
        {"grey", encodeJpeg(8, 8, 1, Bytes(64, 100)), kLuminance, Bytes(64, 100)},
        {"RGB", encodeJpeg(16, 8, 3, repeated({200, 40, 90}, 128)), kRGB, repeated({200, 40, 90}, 128)},
        // Inks (0, 128, 255, 64) let through 255, 127, 0 and 191 of the light.
        {"Adobe CMYK stores inverted inks",
         encodeJpegAs(8, 8, 4, JCS_CMYK, repeated({255, 127, 0, 191}, 64), true), kRGB,
         repeated({191, 95, 0}, 64)},
        {"plain CMYK", encodeJpegAs(8, 8, 4, JCS_CMYK, repeated({0, 128, 255, 64}, 64), false), kRGB,
         repeated({191, 95, 0}, 64)},
        {"pure red in Adobe CMYK", encodeJpegAs(8, 8, 4, JCS_CMYK, repeated({255, 0, 0, 255}, 64), true), kRGB,
         repeated(red, 64)},
    };
    // JPEG is lossy, so even flat colours may come back slightly off. A tolerance of 3 allows for
    // that.
    for (const DecodeCase& c : cases) expectDecodes(decodeJpeg, c, 3);
}

TEST(JpegDecoder, TwoComponentImagesFail) {
    // JCS_UNKNOWN lets libjpeg store two components without converting them. The file itself is
    // well formed, and only its layout is refused.
    expectFails({"two components", decodeJpeg, encodeJpegAs(8, 8, 2, JCS_UNKNOWN, Bytes(128, 90), false)},
                "colour layout");
}

TEST(JpegDecoder, ReadAheadLeavesTheStreamWhereByteReadsDo) {
    const Bytes jpeg = encodeJpeg(128, 128, 3, noisyRgb(128, 128));
    // Guards the test itself: with a file shorter than a few blocks, the limit on calls further
    // down would prove little.
    ASSERT_GT(jpeg.size(), 3 * 4096u);
    const Bytes bytes = concat(jpeg, kNext);
    // The byte-wise decode serves as the reference for both position and pixels.
    const Image expected = decodeOneWay(decodeJpeg, jpeg);

    MemoryInputStream ahead(bytes);
    CallCountingStream counted(ahead);
    Image image;
    ASSERT_TRUE(decodeJpeg(counted, image));
    // The last block normally reaches past the image, so this holds only if the surplus was given
    // back.
    EXPECT_EQ(ahead.position(), jpeg.size());
    // Allows one call per full 4096-byte block and two more. A 20000-byte file may take 20000 /
    // 4096 + 2 = 6 calls, where single-byte reads would take thousands.
    EXPECT_LE(counted.calls, int(jpeg.size() / 4096) + 2);
    EXPECT_EQ(image.pixels, expected.pixels);

    // A counting stream over a one-way stream falls back to single bytes.
    MemoryInputStream inner(bytes);
    OneWayStream innerOneWay(inner);
    CountingInputStream counting(innerOneWay);
    ASSERT_TRUE(decodeJpeg(counting, image));
    EXPECT_EQ(counting.position(), jpeg.size());

    // Goes back to the read-ahead stream to show that the returned bytes are the right ones, not
    // just that the position is.
    expectNextFollows(ahead);
}

TEST(JpegDecoder, ReadAheadThroughThePackageStreamGivesBytesBack) {
    const Bytes jpeg = encodeJpeg(128, 128, 3, noisyRgb(128, 128));
    const Bytes bytes = concat(jpeg, kNext);
    // compressBound gives the worst case for the buffer, and compress then replaces packedSize
    // with the real length, to which the buffer is trimmed.
    uLongf packedSize = compressBound(uLong(bytes.size()));
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, bytes.data(), uLong(bytes.size())), Z_OK);
    packed.resize(packedSize);
    test::TempFile file("package.z");
    file.write(packed);

    std::FILE* source = std::fopen(file.path().c_str(), "rb");
    ASSERT_NE(source, nullptr);
    {
        // The inner block ends the stream's life before fclose, so the stream never outlives the
        // FILE it reads from.
        ProgressInputStream stream(source, InflateFileReader::kDefaultBufferSize, uint32_t(bytes.size()), nullptr);
        Image image;
        ASSERT_TRUE(decodeJpeg(stream, image));
        // The total must exclude bytes that were read ahead and given back, otherwise it would
        // exceed the JPEG's length.
        EXPECT_EQ(stream.total(), jpeg.size());
        expectNextFollows(stream);
    }
    std::fclose(source);
}

TEST(JpegDecoder, DataEndingInsideTheImageGetsAnEndMarker) {
    const Bytes jpeg = encodeJpeg(128, 128, 3, noisyRgb(128, 128));
    // Half the file leaves the headers whole and ends in the middle of the compressed data.
    const Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    for (bool pushback : {true, false}) {
        SCOPED_TRACE(pushback ? "read-ahead" : "byte by byte");
        MemoryInputStream memory(cut);
        OneWayStream oneWay(memory);
        Image image;
        // A JPEG that runs out of data still counts as decoded, at its full size of 128 * 128 * 3
        // bytes. Both ways of reading have to agree on that.
        EXPECT_TRUE(pushback ? decodeJpeg(memory, image) : decodeJpeg(oneWay, image));
        EXPECT_EQ(image.pixels.size(), 128u * 128 * 3);
        EXPECT_EQ(memory.position(), cut.size());
    }
}

// ---- Both decoders -----------------------------------------------------------

TEST(ImageDecoders, DamagedFilesFailAndLeaveTheImageAlone) {
    const Bytes png = encodePng(4, 4, PNG_COLOR_TYPE_RGB, Bytes(48, 9));
    const Bytes jpeg = encodeJpeg(8, 8, 3, Bytes(192, 9));
    // The file ends with a 12-byte IEND, preceded by the 4-byte CRC of IDAT. Counting back 20
    // bytes thus reaches the last four data bytes of IDAT.
    Bytes badCrc = png;
    badCrc[badCrc.size() - 20] ^= 0xFF;  // inside the IDAT data
    const FailCase cases[]{
        {"empty PNG", decodePng, {}},
        {"JPEG given as PNG", decodePng, jpeg},
        {"PNG cut inside its header", decodePng, Bytes(png.begin(), png.begin() + 20)},
        {"PNG cut inside its data", decodePng, Bytes(png.begin(), png.end() - 16)},
        {"PNG with a damaged data chunk", decodePng, badCrc},
        {"empty JPEG", decodeJpeg, {}},
        {"PNG given as JPEG", decodeJpeg, png},
        {"JPEG with nothing after its start marker", decodeJpeg, {0xFF, 0xD8}},
        {"JPEG with zero height", decodeJpeg, withJpegSize(jpeg, 8, 0)},
    };
    // No reason is passed, so these cases require some message but leave its wording open.
    for (const FailCase& c : cases) expectFails(c);
}

TEST(ImageDecoders, OversizedHeadersFailBeforeAllocating) {
    // Only the headers are altered below and the data stays tiny, so a refusal has to come from
    // the declared size. Where both sides equal kMaxImageSide, each side is within its limit and
    // the byte total is what fails.
    const Bytes png = encodePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(16, 1));
    const Bytes jpeg = encodeJpeg(8, 8, 3, Bytes(192, 1));
    const FailCase cases[]{
        {"PNG wider than allowed", decodePng, withHeader(png, kMaxImageSide + 1, 1, PNG_COLOR_TYPE_RGB_ALPHA)},
        {"PNG taller than allowed", decodePng, withHeader(png, 1, kMaxImageSide + 1, PNG_COLOR_TYPE_RGB_ALPHA)},
        {"PNG needing too many bytes", decodePng,
         withHeader(png, kMaxImageSide, kMaxImageSide, PNG_COLOR_TYPE_RGB_ALPHA)},
        {"JPEG wider than allowed", decodeJpeg, withJpegSize(jpeg, 20000, 8)},
        {"JPEG needing too many bytes", decodeJpeg, withJpegSize(jpeg, kMaxImageSide, kMaxImageSide)},
    };
    for (const FailCase& c : cases) expectFails(c, "allowed");
}

// A refused image is still read through its last byte (IEND's CRC, FF D9):
// in a package the next record starts there.
TEST(ImageDecoders, RefusedImagesAreReadToTheirEnd) {
    const Bytes png = encodePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, Bytes(16, 1));
    const Bytes jpeg = encodeJpeg(8, 8, 3, noisyRgb(8, 8));
    const Bytes twoComponents = encodeJpegAs(8, 8, 2, JCS_UNKNOWN, Bytes(128, 9), false);
    const Bytes progressive = encodeProgressiveGrey(64, 64);
    const Bytes pngBody = withHeader(png, kMaxImageSide + 1, 1, PNG_COLOR_TYPE_RGB_ALPHA);
    // The extra tEXt chunk is empty, 12 bytes with its CRC, and goes in just before the 12-byte
    // IEND. A decoder that has given up on the picture must still walk over it to reach the end.
    // The damaged chunk shows the same for an error found in the data rather than in the header.
    const struct {
        const char* name;
        Decoder decode;
        Bytes file;
        const char* reason;
    } cases[]{
        {"PNG wider than allowed", decodePng, pngBody, "allowed"},
        {"PNG needing too many bytes", decodePng,
         withHeader(png, kMaxImageSide, kMaxImageSide, PNG_COLOR_TYPE_RGB_ALPHA), "allowed"},
        {"PNG with an extra chunk after its data", decodePng,
         concat(Bytes(pngBody.begin(), pngBody.end() - 12),
                concat(Bytes{0, 0, 0, 0, 't', 'E', 'X', 't', 0x3D, 0x8E, 0x11, 0x88}, Bytes(pngBody.end() - 12, pngBody.end()))),
         "allowed"},
        {"PNG with a damaged data chunk", decodePng,
         [&] {
             Bytes b = png;
             b[b.size() - 20] ^= 0xFF;
             return b;
         }(),
         nullptr},
        {"JPEG wider than allowed", decodeJpeg, withJpegSize(jpeg, 20000, 8), "allowed"},
        {"JPEG with two components", decodeJpeg, twoComponents, "layout"},
        {"progressive JPEG wider than allowed", decodeJpeg, withProgressiveSize(progressive, 20000, 64), "allowed"},
        {"progressive JPEG needing too much decoder memory", decodeJpeg,
         withProgressiveSize(progressive, kMaxImageSide, kMaxImageSide), "memory"},
        {"JPEG with too many scans", decodeJpeg, withLastScanRepeated(progressive, 200), "scans"},
    };
    for (const auto& c : cases) {
        for (bool pushback : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pushback ? ", read-ahead stream" : ", one-way stream"));
            const Bytes bytes = concat(c.file, kNext);
            MemoryInputStream memory(bytes);
            OneWayStream oneWay(memory);
            Image image = sentinel();
            std::string failure;
            // The cast gives both arms of the conditional the common type InputStream&, which the
            // two unrelated stream classes would not have otherwise.
            EXPECT_FALSE(c.decode(pushback ? static_cast<InputStream&>(memory) : oneWay, image, &failure, kMaxImageBytes));
            if (c.reason) {
                EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
            }
            expectUntouched(image);
            // Exact for both kinds of stream: stopping short would leave image data where the next
            // record is expected, and reading on would swallow part of that record.
            EXPECT_EQ(memory.position(), c.file.size());
            expectNextFollows(memory);
        }
    }
}

TEST(ImageDecoders, RealProgressiveFilesStayWithinTheLimits) {
    const Bytes progressive = encodeProgressiveGrey(64, 64);
    // The same file with 200 repeats is refused for its scans in the test above, while 20 must
    // pass, so the limit has to lie between the two.
    const Bytes file = withLastScanRepeated(progressive, 20);
    decodeOneWay(decodeJpeg, file);
    // Enlarging the frame to 4096 x 4096 raises what the progressive decoder has to hold, yet this
    // size must still be accepted.
    const Bytes large = withProgressiveSize(progressive, 4096, 4096);
    MemoryInputStream stream(large);
    Image image;
    std::string failure;
    // Its data covers only the first rows; the rest decodes grey.
    EXPECT_TRUE(decodeJpeg(stream, image, &failure)) << failure;
    EXPECT_EQ(image.width, 4096u);
}

TEST(ImageDecoders, PixelBudgetBelowTheImageFails) {
    const Bytes png = encodePng(4, 4, PNG_COLOR_TYPE_RGB, Bytes(48, 1));
    const Bytes jpeg = encodeJpeg(8, 8, 1, Bytes(64, 1));
    // The exact figures are width * height * channels: 4 * 4 * 3 = 48 for the PNG and 8 * 8 * 1 =
    // 64 for the grey JPEG.
    const struct {
        const char* name;
        Decoder decode;
        const Bytes& file;
        uint64_t exact;
    } cases[]{{"PNG", decodePng, png, 48}, {"JPEG", decodeJpeg, jpeg, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests the edge from both sides: 47 bytes are too few for the PNG and 48 are enough, so
        // the budget is inclusive.
        for (uint64_t budget : {c.exact - 1, c.exact}) {
            const Bytes bytes = concat(c.file, kNext);
            MemoryInputStream stream(bytes);
            Image image = sentinel();
            std::string failure;
            const bool decoded = c.decode(stream, image, &failure, budget);
            EXPECT_EQ(decoded, budget == c.exact) << failure;
            if (!decoded) {
                EXPECT_NE(failure.find("together"), std::string::npos) << failure;
                expectUntouched(image);
            }
            // Runs after success and after refusal, since an image over budget must be read to its
            // end as well.
            expectNextFollows(stream);
        }
    }
}

TEST(ImageDecoders, PackageErrorsFromTheStreamPassThrough) {
    const Bytes png = encodePng(8, 8, PNG_COLOR_TYPE_RGB, Bytes(192, 3));
    const Bytes jpeg = encodeJpeg(8, 8, 3, Bytes(192, 3));
    // The limits place the failure at different stages: 4 is halfway through the 8-byte PNG
    // signature, 0 refuses the very first byte, and size - 20 falls near the end of the file.
    const struct {
        const char* name;
        Decoder decode;
        const Bytes& file;
        size_t limit;
    } cases[]{
        {"PNG inside its signature", decodePng, png, 4},
        {"PNG inside its data", decodePng, png, png.size() - 20},
        {"JPEG at its first byte", decodeJpeg, jpeg, 0},
        {"JPEG inside its data", decodeJpeg, jpeg, jpeg.size() - 20},
    };
    for (const auto& c : cases) {
        for (bool pushback : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pushback ? ", read-ahead stream" : ", one-way stream"));
            BreakingStream oneWay(c.file, c.limit);
            BreakingPushbackStream withPushback(c.file, c.limit);
            Image image = sentinel();
            // A failing stream must surface as the exception and not as a false return, which
            // would look like a bad image in an intact package. The null message pointer is
            // allowed here.
            EXPECT_THROW(c.decode(pushback ? static_cast<InputStream&>(withPushback) : oneWay, image, nullptr, kMaxImageBytes),
                         PackageError);
            expectUntouched(image);
        }
    }
}

TEST(ImageDecoders, PngCutShortInsideAPackageRaisesPackageError) {
    const Bytes png = encodePng(8, 8, PNG_COLOR_TYPE_RGB, Bytes(192, 3));
    // Removes the 12-byte IEND, the 4-byte CRC before it and 14 bytes more.
    const Bytes cut(png.begin(), png.end() - 30);
    MemoryInputStream memory(cut);
    // Read straight from a MemoryInputStream, a cut PNG makes decodePng return false. Behind a
    // CountingInputStream the missing bytes have to be reported as a PackageError instead.
    CountingInputStream package(memory);
    Image image;
    EXPECT_THROW(decodePng(package, image), PackageError);
}
