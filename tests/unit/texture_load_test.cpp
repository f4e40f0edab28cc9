/*
 * Feeds hand-made texture records to Texture::load and checks the decoded fields, the captured log
 * lines and the number of bytes read. Records come from the program's own writer through record(),
 * so each test varies just the address, the format tag or the image bytes. Downloads go through a
 * fake client that the fixture installs in a global slot before a test and takes out afterwards.
 * The embedded and the downloaded images differ in size and pixels, so the loaded texture itself
 * shows which one was kept. Later tests put two records in one stream, to check where reading
 * stops and how a shared pixel budget is charged.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <png.h>

#include "io/CountingInputStream.h"
#include "io/MemoryInputStream.h"
#include "io/OutputStream.h"
#include "base/PackageError.h"
#include "seams/HttpClient.h"
#include "render/Texture.h"
#include "scene/TextureRecord.h"
#include "base/Log.h"
#include "support/TestSupport.h"

using namespace vantolux;

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Serves canned bodies; addresses it does not know fail to open.
class FakeHttpClient final : public HttpClient {
public:
    std::map<std::string, Bytes> bodies;
    // Every address asked for, in order, including those that fail: open() records the address
    // before it looks it up.
    std::vector<std::string> opened;

    std::unique_ptr<HttpRequest> open(const std::string& url) override {
        opened.push_back(url);
        const auto found = bodies.find(url);
        if (found == bodies.end()) return nullptr;
        // The request gets its own copy of the body, so it does not depend on the map entry while
        // it is being read.
        return std::make_unique<Request>(found->second);
    }

private:
    // Hands out at most 5 bytes a call, as a network does in small pieces.
    class Request final : public HttpRequest {
    public:
        explicit Request(Bytes body) : body_(std::move(body)) {}
        uint32_t read(void* buffer, uint32_t length) override {
            // The smallest of the room asked for, 5 and what is left. A 12-byte body read with a
            // large buffer comes as 5, 5, 2 and then 0, and 0 is the end of the body. A reader
            // that takes one short read for the end would lose the rest.
            const size_t n = std::min<size_t>({length, 5, body_.size() - position_});
            std::copy_n(body_.begin() + long(position_), n, static_cast<uint8_t*>(buffer));
            position_ += n;
            return uint32_t(n);
        }

    private:
        Bytes body_;
        size_t position_ = 0;
    };
};

// The tag parameter is a reference to an array of five, which fits a four-character literal with
// its terminator. Any other length fails to compile, and the terminator is not copied into the
// record.
Bytes record(const std::string& address, const char (&tag)[5], const Bytes& image) {
    TextureRecord r;
    r.downloadAddress = address;
    r.opaque = false;
    std::copy_n(tag, 4, r.formatTag.begin());
    r.image = image;
    VectorOutputStream out;
    r.write(out);
    return out.take();
}

const Bytes kEmbeddedPixels{1, 2, 3, 4, 5, 6};
// Built from kEmbeddedPixels, so it must stay below it: globals in one source file are initialised
// from top to bottom. Two RGB pixels take 6 bytes, which the budget tests rely on.
const Bytes kEmbedded = test::encodePng(2, 1, PNG_COLOR_TYPE_RGB, kEmbeddedPixels);
const Bytes kDownloadedPng = test::encodePng(1, 1, PNG_COLOR_TYPE_GRAY, {77});
// A flat grey square of 64 one-byte pixels. JPEG is lossy, so the tests compare its size and
// format and leave the pixel values alone.
const Bytes kDownloadedJpeg = test::encodeJpeg(8, 8, 1, Bytes(64, 100));

class TextureLoad : public ::testing::Test {
protected:
    void SetUp() override { setTextureHttpClient(&http_); }
    // The slot holds a pointer to a member of this fixture. TearDown runs before the members are
    // destroyed, so the pointer is gone before the client is.
    void TearDown() override { setTextureHttpClient(nullptr); }

    // A damaged image may stop the decode anywhere, so only a good one must
    // be read to its end.
    void load(const Bytes& bytes, bool readToEnd = true) {
        MemoryInputStream stream(bytes);
        texture_.load(stream);
        if (readToEnd) {
            EXPECT_EQ(stream.remaining(), 0u) << "the record was not read to its end";
        }
    }

    void expectEmbedded() const {
        EXPECT_EQ(texture_.width, 2u);
        EXPECT_EQ(texture_.height, 1u);
        EXPECT_EQ(texture_.format, kRGB);
        EXPECT_EQ(texture_.pixels, kEmbeddedPixels);
    }

    FakeHttpClient http_;
    test::LogCapture log_;
    Texture texture_;
};

// Lines ending in "*" only need to start with the text before it.
void expectLines(const Lines& actual, const Lines& expected) {
    // A failed ASSERT leaves this function at once, which keeps the loop from indexing past the
    // end of the shorter list. The calling test still runs on.
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        const std::string& want = expected[i];
        // The test for an empty string must come first, because back() on an empty string is
        // undefined. The star is cut off and the same number of characters is compared, so an
        // actual line shorter than the prefix fails.
        if (!want.empty() && want.back() == '*')
            EXPECT_EQ(actual[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1));
        else
            EXPECT_EQ(actual[i], want);
    }
}

} // namespace

TEST_F(TextureLoad, EmbeddedImageWithoutAddress) {
    load(record("", "PNG ", kEmbedded));
    expectEmbedded();
    EXPECT_FALSE(texture_.opaque);
    EXPECT_TRUE(http_.opened.empty());
    expectLines(log_.lines(), {"Texture::load(InputStream& stream)", "\tLoading as a PNG"});
}

TEST_F(TextureLoad, FormatTagChoosesTheDecoder) {
    // Here "JPEG" in capitals selects the JPEG decoder, while zero bytes and the lower-case tag
    // both end at the PNG decoder. The images match the decoder expected, so a wrong choice would
    // also fail to decode.
    const struct {
        const char* name;
        char tag[5];
        Bytes image;
        const char* line;
        TextureFormat format;
    } cases[]{
        {"JPEG", "JPEG", kDownloadedJpeg, "\tLoading as a JPEG", kLuminance},
        {"four zero bytes", {0, 0, 0, 0, 0}, kEmbedded, "\tLoading as a PNG", kRGB},
        {"lower-case jpeg is not JPEG", "jpeg", kEmbedded, "\tLoading as a PNG", kRGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        Texture texture;
        const Bytes bytes = record("", c.tag, c.image);
        MemoryInputStream stream(bytes);
        texture.load(stream);
        EXPECT_EQ(texture.format, c.format);
        EXPECT_GT(texture.width, 0u);
        expectLines(log.lines(), {"Texture::load(InputStream& stream)", c.line});
    }
}

TEST_F(TextureLoad, DamagedEmbeddedImageLeavesTheTextureEmpty) {
    Bytes damaged = kEmbedded;
    // A PNG closes with a 12-byte IEND chunk, and the chunk before it ends in a 4-byte checksum.
    // The byte 20 from the end therefore lies in front of that checksum, and the signature and
    // header at the start stay intact.
    damaged[damaged.size() - 20] ^= 0xFF;
    load(record("", "PNG ", damaged), false);
    EXPECT_EQ(texture_.width, 0u);
    EXPECT_EQ(texture_.height, 0u);
    EXPECT_TRUE(texture_.pixels.empty());
    expectLines(log_.lines(),
                {"Texture::load(InputStream& stream)", "\tLoading as a PNG", "\tCould not decode the image: *"});
}

TEST_F(TextureLoad, DownloadByExtension) {
    const std::string host = "http://images.example.test/";
    // The address "missing.png" is left out on purpose, so open() returns null for it.
    // "png-as.jpg" holds PNG bytes under a JPEG name, which shows that the extension picks the
    // decoder and not the content. "broken.png" loses 14 bytes: the whole IEND chunk and half of
    // the checksum before it.
    http_.bodies = {{host + "a.png", kDownloadedPng},       {host + "a.jpg", kDownloadedJpeg},
                    {host + "a.jpe", kDownloadedJpeg},      {host + "a.jpeg", kDownloadedJpeg},
                    {host + "a.JPG", kDownloadedJpeg},      {host + "x.jpg?y=1", kDownloadedJpeg},
                    {host + "png-as.jpg", kDownloadedPng},  {host + "broken.png", Bytes(kDownloadedPng.begin(),
                                                                                            kDownloadedPng.end() - 14)},
                    {"http://localhost/texture", kDownloadedPng}};
    const char* png = "\tAssuming file is a PNG format";
    const char* jpeg = "\tAssuming file is a JPEG format";
    const char* failed = "\tFailed to download from URL";
    const char* why = "\tCould not decode the image: *";
    // Which image the texture must hold at the end: the embedded one, the downloaded PNG or the
    // downloaded JPEG.
    enum Outcome { kKept, kPng, kJpeg };
    // The extension is compared as it stands, so "JPG" is not "jpg" and a query string stays part
    // of it. An address without any "." gives an empty extension.
    const struct {
        std::string address;
        Lines lines;  // after the "Attempting" line
        Outcome outcome;
    } cases[]{
        {host + "a.png", {png, "\tDownloaded from URL"}, kPng},
        {host + "a.jpg", {jpeg, "\tDownloaded from URL"}, kJpeg},
        {host + "a.jpe", {jpeg, "\tDownloaded from URL"}, kJpeg},
        {host + "a.jpeg", {jpeg, "\tDownloaded from URL"}, kJpeg},
        {host + "a.JPG", {"\tCould not deduce image file format from unrecognised file extension 'JPG'"}, kKept},
        {host + "x.jpg?y=1",
         {"\tCould not deduce image file format from unrecognised file extension 'jpg?y=1'"},
         kKept},
        {"http://localhost/texture", {"\tCould not deduce image file format from unrecognised file extension ''"},
         kKept},
        // The last "." of the whole address counts, even one in the host name.
        {"http://images.example.test/texture",
         {"\tCould not deduce image file format from unrecognised file extension 'test/texture'"},
         kKept},
        {host + "missing.png", {png, why, failed}, kKept},
        {host + "png-as.jpg", {jpeg, why, failed}, kKept},
        {host + "broken.png", {png, why, failed}, kKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        test::LogCapture log;
        // The client belongs to the fixture and outlives one pass of the loop, so the addresses of
        // the case before must be cleared.
        http_.opened.clear();
        Texture texture;
        const Bytes bytes = record(c.address, "PNG ", kEmbedded);
        MemoryInputStream stream(bytes);
        texture.load(stream);

        // The embedded image is decoded before the download is tried. That order is what leaves a
        // usable texture when the download fails.
        Lines expected{"Texture::load(InputStream& stream)", "\tLoading as a PNG",
                       "\tAttempting to download from URL '" + c.address + "'"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expectLines(log.lines(), expected);
        // The request is opened before the extension is looked at.
        EXPECT_EQ(http_.opened, Lines{c.address});

        switch (c.outcome) {
        case kKept:
            EXPECT_EQ(texture.pixels, kEmbeddedPixels);
            EXPECT_EQ(texture.format, kRGB);
            EXPECT_EQ(texture.width, 2u);
            EXPECT_EQ(texture.height, 1u);
            break;
        case kPng:
            EXPECT_EQ(texture.pixels, Bytes{77});
            EXPECT_EQ(texture.format, kLuminance);
            EXPECT_EQ(texture.width, 1u);
            break;
        case kJpeg:
            EXPECT_EQ(texture.format, kLuminance);
            EXPECT_EQ(texture.width, 8u);
            EXPECT_EQ(texture.pixels.size(), 64u);
            break;
        }
    }
}

TEST_F(TextureLoad, WithoutAnHttpClientTheEmbeddedImageStays) {
    // Undoes what SetUp installed. A record with an address must then end like a failed download
    // and not crash on the empty slot.
    setTextureHttpClient(nullptr);
    load(record("http://example.test/a.png", "PNG ", kEmbedded));
    expectEmbedded();
    EXPECT_EQ(log_.lines().back(), "\tFailed to download from URL");
}

TEST_F(TextureLoad, NextRecordStartsRightAfterTheImage) {
    for (const char* tag : {"PNG ", "JPEG"}) {
        SCOPED_TRACE(tag);
        const bool jpeg = tag[0] == 'J';
        // The literals are repeated because record() needs an array of five characters, and the
        // loop variable is only a pointer.
        const Bytes first = record("", jpeg ? "JPEG" : "PNG ", jpeg ? kDownloadedJpeg : kEmbedded);
        Bytes bytes = first;
        const Bytes second = record("", "PNG ", kDownloadedPng);
        bytes.insert(bytes.end(), second.begin(), second.end());

        MemoryInputStream memory(bytes);
        CountingInputStream package(memory);
        Texture a, b;
        a.load(package);
        // Image decoders like to read ahead in blocks. Bytes taken beyond the image would belong
        // to the second record, and the position would show it here.
        EXPECT_EQ(package.position(), first.size());
        b.load(package);
        EXPECT_EQ(package.position(), bytes.size());
        EXPECT_EQ(b.pixels, Bytes{77});
    }
}

// The package's textures share one pixel budget: an image beyond what is
// left fails like a damaged one (empty texture, budget untouched), is still
// read to its end, and the next record reads.
TEST_F(TextureLoad, ImagesBeyondThePackageBudgetFailAndAreReadPast) {
    for (const char* tag : {"PNG ", "JPEG"}) {
        SCOPED_TRACE(tag);
        const bool jpeg = tag[0] == 'J';
        const Bytes first = record("", jpeg ? "JPEG" : "PNG ", jpeg ? kDownloadedJpeg : kEmbedded);
        // The cost of an image is its decoded size, not its size in the file: 2 x 1 x 3 = 6 bytes
        // for the PNG and 8 x 8 x 1 = 64 for the JPEG.
        const uint64_t firstBytes = jpeg ? 64 : kEmbeddedPixels.size();
        Bytes bytes = first;
        const Bytes second = record("", "PNG ", kDownloadedPng);
        bytes.insert(bytes.end(), second.begin(), second.end());

        MemoryInputStream memory(bytes);
        CountingInputStream package(memory);
        // One byte too little for the first image, 5 or 63, yet enough for the one-byte second
        // image. That one then leaves 4 or 62.
        uint64_t budget = firstBytes - 1;
        Texture a, b;
        a.load(package, &budget);
        EXPECT_EQ(a.width, 0u);
        EXPECT_TRUE(a.pixels.empty());
        EXPECT_EQ(budget, firstBytes - 1);
        EXPECT_EQ(package.position(), first.size());
        b.load(package, &budget);
        EXPECT_EQ(b.pixels, Bytes{77});
        EXPECT_EQ(budget, firstBytes - 2);
    }
}

TEST_F(TextureLoad, ADownloadIsChargedInPlaceOfTheEmbeddedImage) {
    const std::string address = "http://images.example.test/a.png";
    http_.bodies[address] = kDownloadedPng;
    // Exactly enough for the embedded image. The download costs 1 byte, so 5 must remain; charging
    // both would need 7, and the download would be refused.
    uint64_t budget = kEmbeddedPixels.size();
    const Bytes bytes = record(address, "PNG ", kEmbedded);
    MemoryInputStream stream(bytes);
    texture_.load(stream, &budget);
    EXPECT_EQ(texture_.pixels, Bytes{77});
    EXPECT_EQ(budget, kEmbeddedPixels.size() - 1);
}

TEST_F(TextureLoad, ImageCutShortInThePackageRaisesPackageError) {
    const Bytes whole = record("", "PNG ", kEmbedded);
    // The cut falls inside the PNG's closing 12-byte chunk. Unlike damaged image data, which
    // load() logs and survives, a stream that ends too early must throw.
    const Bytes cut(whole.begin(), whole.end() - 10);
    MemoryInputStream memory(cut);
    CountingInputStream package(memory);
    EXPECT_THROW(texture_.load(package), PackageError);
    EXPECT_EQ(Log::depth(), 0u) << "the log indentation was not restored on the way out";
}
