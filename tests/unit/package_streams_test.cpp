/*
 * Checks how a compressed package is found at the end of a larger file, inflated in reads of many
 * sizes and parsed into strings. Most tests compress some bytes, write the container to a
 * temporary file, call openPackage and hand the resulting file handle and inflated size to a
 * stream; the location owns that handle, so it has to outlive the stream. Other tests damage the
 * container first and expect a PackageError whose offset fits the place where inflating stopped.
 * The closing tests need no file and cover string writing and the in-memory stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "io/CountingInputStream.h"
#include "io/MemoryInputStream.h"
#include "base/PackageError.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "io/StreamFields.h"
#include "scene/PackageWriter.h"
#include "support/TestSupport.h"

using namespace vantolux;
using vantolux::test::TempFile;

namespace {

// The seed fixes the result, so two calls with the same arguments return the same bytes. The
// size-limit cases of OpenPackage rely on that to build one container twice.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = uint8_t(random());
    return bytes;
}

// A file that looks like an executable followed by a package container.
struct ContainerFile {
    TempFile file{"saver.scr"};
    std::vector<uint8_t> package;
    std::vector<uint8_t> container;

    // The file is laid out as prefix, zlib stream, 8-byte trailer. With the default prefix the
    // stream starts at offset 3000, the number the file position checks below are written against.
    explicit ContainerFile(std::vector<uint8_t> contents, bool syncFlush = false, size_t prefix = 3000)
        : package(std::move(contents)) {
        container = compressPackage(package, syncFlush);
        std::vector<uint8_t> bytes = randomBytes(prefix, 7);
        bytes.insert(bytes.end(), container.begin(), container.end());
        file.write(bytes);
    }
};

// Keeps the positions in call order, so a test can compare the whole history and not just the
// final value.
class RecordingProgress final : public ProgressSink {
public:
    void setPosition(uint32_t position) override { positions.push_back(position); }
    std::vector<uint32_t> positions;
};

// The last read is shortened to what is left: 100000 bytes in chunks of 60000 become reads of
// 60000 and 40000. The counts that read returns are ignored, so a short read shows only as zeros
// left in the result when a caller compares it. A chunk of zero would never advance the loop.
std::vector<uint8_t> readAll(ProgressInputStream& stream, size_t size, uint32_t chunk) {
    std::vector<uint8_t> out(size);
    for (size_t at = 0; at < size; at += chunk) stream.read(out.data() + at, uint32_t(std::min<size_t>(chunk, size - at)));
    return out;
}

} // namespace

TEST(OpenPackage, FindsTheStreamThroughTheTrailer) {
    ContainerFile f(randomBytes(5000, 1));
    PackageLocation location = openPackage(f.file.path());
    EXPECT_EQ(location.inflatedSize, 5000u);
    // The compressed size covers the zlib stream alone, without the 8 trailer bytes.
    EXPECT_EQ(location.compressedSize, f.container.size() - 8);
    // The file must be left at the first byte of the stream, because the input streams are given
    // the handle and no start offset.
    EXPECT_EQ(std::ftell(location.file.get()), long(3000));
}

TEST(OpenPackage, RefusesFilesWithoutAPackage) {
    TempFile missing("missing.scr");
    TempFile tiny("tiny.scr");
    tiny.write({1, 2, 3});
    TempFile plain("plain.scr");
    plain.write(randomBytes(4096, 3));  // trailer names sizes that do not fit
    TempFile notZlib("notzlib.scr");
    std::vector<uint8_t> bytes = randomBytes(100, 4);
    // The first word is the compressed size, the second the inflated size. In this 108-byte file
    // the claimed stream starts at 108 - 8 - 50 = 50, which is the byte cleared below, so the
    // refusal has to come from the header and not from sizes that don't fit.
    const uint32_t trailer[2] = {50, 1000};
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(trailer), reinterpret_cast<const uint8_t*>(trailer) + 8);
    bytes[100 - 50] = 0x00;  // not a zlib header byte
    notZlib.write(bytes);

    // A real stream whose trailer claims more than any saver loads, and one
    // claiming more than its compressed bytes could ever inflate to.
    auto withInflatedSize = [](const char* name, uint32_t inflated) {
        ContainerFile f(randomBytes(5000, 5));
        std::vector<uint8_t> bytes = randomBytes(3000, 7);
        bytes.insert(bytes.end(), f.container.begin(), f.container.end());
        // The inflated size is the last four bytes of the file. The stream and the compressed size
        // stay intact, so nothing but this claim can cause the refusal.
        std::memcpy(bytes.data() + bytes.size() - 4, &inflated, 4);
        auto file = std::make_unique<TempFile>(name);
        file->write(bytes);
        return file;
    };
    const auto overCap = withInflatedSize("overcap.scr", kMaxInflatedPackage + 1);
    // Same length and seed as inside withInflatedSize, so this is the compressed size of that very
    // container. Adding 1 to the product below gives the smallest claim above the expansion limit.
    const uint32_t compressed = uint32_t(ContainerFile(randomBytes(5000, 5)).container.size() - kPackageTrailerSize);
    const auto impossible = withInflatedSize("impossible.scr", uint32_t(compressed * kMaxDeflateExpansion + 1));

    for (const TempFile* file : {&missing, &tiny, &plain, &notZlib, overCap.get(), impossible.get()}) {
        try {
            openPackage(file->path());
            ADD_FAILURE() << file->path() << " was accepted";
        } catch (const PackageError& e) {
            // Nothing has been inflated when a file is refused, so the offset is 0 and the message
            // has to identify the file by its path.
            EXPECT_EQ(e.offset(), 0u);
            EXPECT_NE(std::string(e.what()).find(file->path()), std::string::npos) << e.what();
        }
    }
}

TEST(PackageStreams, InflatesTheWholePackageInSmallAndLargeReads) {
    // Incompressible data makes one read span many 16384-byte refills.
    const std::vector<uint8_t> data = randomBytes(100000, 2);
    for (uint32_t chunk : {1u, 4u, 60000u, 100000u}) {
        ContainerFile f(data);
        PackageLocation location = openPackage(f.file.path());
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize,
                                   nullptr);
        EXPECT_EQ(readAll(stream, data.size(), chunk), data) << "chunk " << chunk;
        // The total counts inflated bytes handed out, not compressed bytes consumed.
        EXPECT_EQ(stream.total(), data.size());
    }
}

// Without a final block zlib never reports the end of the stream, so reading has to finish on the
// inflated size from the trailer. A reader that waited for the end marker before releasing its
// output would fail here.
TEST(PackageStreams, SyncFlushedStreamWithoutFinalBlockDeliversItsLastByte) {
    const std::vector<uint8_t> data = randomBytes(40000, 5);
    ContainerFile f(data, /*syncFlush=*/true);
    // The sync flush leaves the empty stored block as the stream's last bytes.
    const size_t end = f.container.size() - 8;
    EXPECT_EQ(std::vector<uint8_t>(f.container.begin() + end - 4, f.container.begin() + end),
              (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
    PackageLocation location = openPackage(f.file.path());
    ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize, nullptr);
    EXPECT_EQ(readAll(stream, data.size(), 1000), data);
}

TEST(PackageStreams, ProgressFollowsEveryReadIncludingEmptyOnes) {
    ContainerFile f(randomBytes(100, 6));
    PackageLocation location = openPackage(f.file.path());
    RecordingProgress progress;
    ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize, &progress);
    uint8_t buffer[64];
    EXPECT_EQ(stream.read(buffer, 10), 10u);
    EXPECT_EQ(stream.read(buffer, 0), 0u);
    EXPECT_EQ(stream.read(buffer, 30), 30u);
    // The empty read repeats 10 instead of being skipped, and the read of 30 then moves the
    // position to 40.
    EXPECT_EQ(progress.positions, (std::vector<uint32_t>{10, 10, 40}));
}

TEST(PackageStreams, DestructionGivesBufferedBytesBackToTheFile) {
    ContainerFile f(randomBytes(2000, 8));
    PackageLocation location = openPackage(f.file.path());
    {
        // The inner scope destroys the stream before the file position is checked. The handle
        // stays open because the location still owns it.
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize,
                                   nullptr);
        readAll(stream, 2000, 2000);
    }
    // Everything up to the last compressed byte consumed; the trailer is given back.
    EXPECT_EQ(std::ftell(location.file.get()), long(3000 + location.compressedSize));
}

TEST(PackageStreams, PushedBackBytesAreReadAgainAndUncounted) {
    const std::vector<uint8_t> data = randomBytes(300, 9);
    ContainerFile f(data);
    PackageLocation location = openPackage(f.file.path());
    ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize, nullptr);
    std::vector<uint8_t> ahead(4096);
    EXPECT_EQ(stream.readUpTo(ahead.data(), 4096), 300u);  // no more than the package holds
    // Returns bytes 100 to 299, so the total drops from 300 to 100 and the next read starts again
    // at data[100].
    stream.unread(ahead.data() + 100, 200);
    EXPECT_EQ(stream.total(), 100u);
    std::vector<uint8_t> rest(200);
    stream.read(rest.data(), 200);
    EXPECT_EQ(rest, std::vector<uint8_t>(data.begin() + 100, data.end()));
}

struct DamageCase {
    // Used as the suffix of the test's name, so googletest needs it to be unique and made of
    // letters and digits.
    const char* name;
    // Edits the whole container in place, trailer included, and may change its length.
    std::function<void(std::vector<uint8_t>& container)> damage;
    uint32_t readLength;
};

class DamagedContainer : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedContainer, EndsWithAnErrorInsteadOfLooping) {
    const std::vector<uint8_t> data = randomBytes(50000, 10);
    std::vector<uint8_t> container = compressPackage(data);
    GetParam().damage(container);
    TempFile file;
    file.write(container);
    try {
        // Opening is inside the try block, so a case passes whether the damage is noticed here or
        // during a later read.
        PackageLocation location = openPackage(file.path());
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize,
                                   nullptr);
        std::vector<uint8_t> out(GetParam().readLength);
        // A hundred reads of 1000 ask for 100000 bytes, more than the real 50000 and more than the
        // 90000 one case claims, so an error is due before the loop runs out.
        for (int i = 0; i < 100; ++i) stream.read(out.data(), uint32_t(out.size()));
        ADD_FAILURE() << "no error";
    } catch (const PackageError& e) {
        // Allows at most one read beyond the real data, here 51000. The case that claims 90000
        // bytes is thereby held to what the stream truly contains.
        EXPECT_LE(e.offset(), 50000u + GetParam().readLength);
        EXPECT_EQ(std::string(e.what()).rfind("offset ", 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedContainer,
    ::testing::Values(
        DamageCase{"ReadPastInflatedSize", [](std::vector<uint8_t>&) {}, 1000},
        DamageCase{"InflatedSizeLargerThanTheStream",
                   [](std::vector<uint8_t>& c) {
                       // The stream still inflates to 50000 bytes, so reading must fail on the
                       // missing 40000 and not wait for them.
                       const uint32_t bigger = 90000;
                       std::memcpy(c.data() + c.size() - 4, &bigger, 4);
                   },
                   1000},
        DamageCase{"CorruptDeflateData",
                   [](std::vector<uint8_t>& c) {
                       // Starting at 2 keeps the two-byte zlib header, and the upper bound keeps
                       // the trailer, so the damage touches deflate data only.
                       for (size_t i = 2; i < 200 && i < c.size() - 8; ++i) c[i] = 0xFF;
                   },
                   1000},
        DamageCase{"StreamCutShort",
                   [](std::vector<uint8_t>& c) {
                       const uint32_t z = uint32_t(c.size() - 8) / 2;
                       // Copied before the resize, which cuts the trailer off together with the
                       // second half of the stream.
                       std::vector<uint8_t> trailer(c.end() - 8, c.end());
                       c.resize(z);
                       // The compressed size must match the shortened stream, or the trailer would
                       // no longer lead back to its start. The inflated size stays at 50000, which
                       // half a stream can't supply.
                       std::memcpy(trailer.data(), &z, 4);
                       c.insert(c.end(), trailer.begin(), trailer.end());
                   },
                   1000}),
    [](const auto& info) { return std::string(info.param.name); });

// Small reads are served from a block inflated ahead. Damage inside that
// block must not cut the bytes before it short: whatever the reads' sizes,
// the same bytes arrive (damaged data may inflate to garbage before zlib
// notices), and the error comes with the same message and offset (where
// inflating stopped) as byte by byte.
TEST(PackageStreams, DamageIsReportedAtTheSameOffsetHoweverTheReadsAreCut) {
    std::mt19937 random(21);
    std::vector<uint8_t> data(60000);
    // Repeating text lets deflate encode matches with distances, which the damage below can spoil.
    // The random term raises about one letter in nine by one, so the text doesn't collapse into a
    // few long matches.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t("records and fields "[i % 19] + (random() % 9 == 0));
    std::vector<uint8_t> container = compressPackage(data);
    const size_t middle = (container.size() - 8) / 2;
    for (size_t i = middle; i < middle + 40; ++i) container[i] = 0x55;  // a distance too far back

    std::string firstMessage;
    std::vector<uint8_t> byteByByte;
    // Chunk 1 has to come first, because its bytes and message are the reference for the larger
    // chunks.
    for (uint32_t chunk : {1u, 3u, 4096u, 20000u, 60000u}) {
        SCOPED_TRACE(chunk);
        TempFile file;
        file.write(container);
        PackageLocation location = openPackage(file.path());
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize,
                                   nullptr);
        std::vector<uint8_t> out(chunk), delivered;
        try {
            for (;;) {
                stream.read(out.data(), chunk);
                // A read that throws adds nothing, so delivered holds whole successful reads.
                delivered.insert(delivered.end(), out.begin(), out.end());
            }
        } catch (const PackageError& e) {
            EXPECT_NE(e.message().find("damaged"), std::string::npos) << e.what();
            if (chunk == 1) {
                byteByByte = delivered;
                firstMessage = e.what();
                EXPECT_EQ(e.offset(), delivered.size());
            }
            EXPECT_EQ(e.what(), firstMessage);
            // Together the two bounds place the offset inside the read that failed. If inflating
            // stopped at 30500, chunks of 4096 would deliver seven reads, 28672 bytes, and 30500
            // lies between 28672 and 32768.
            EXPECT_LE(delivered.size(), e.offset());
            EXPECT_GT(delivered.size() + chunk, e.offset());
            ASSERT_LE(delivered.size(), byteByByte.size());
            EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), byteByByte.begin()));
        }
    }
    EXPECT_FALSE(firstMessage.empty());
    // Fewer bytes than the data holds shows that the damage ended the reading, not the end of the
    // package.
    EXPECT_LT(byteByByte.size(), data.size());
}

// Strings are taken from the inflated block in place: across block
// boundaries, longer than a block, empty, and cut off by the package's end,
// where the read that finds no terminator fails as a byte read would.
TEST(PackageStreams, StringsReadInBlocksMatchTheirBytes) {
    // Counting terminators, the run of 'a' starts at offset 6 + 1 = 7 and its terminator lies at
    // 16387, just past 16384. The list ends at 56410.
    const std::vector<std::string> strings{"", "short", std::string(16380, 'a'), "crosses a block", std::string(40000, 'b'),
                                           "last"};
    VectorOutputStream written;
    for (const std::string& value : strings) writeString(written, value);
    std::vector<uint8_t> bytes = written.bytes();
    const std::vector<uint8_t> unterminated{'e', 'n', 'd'};
    bytes.insert(bytes.end(), unterminated.begin(), unterminated.end());

    ContainerFile f(bytes);
    PackageLocation location = openPackage(f.file.path());
    RecordingProgress progress;
    ProgressInputStream package(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize,
                                &progress);
    CountingInputStream stream(package);
    uint64_t expectedPosition = 0;
    for (const std::string& value : strings) {
        EXPECT_EQ(readString(stream), value);
        expectedPosition += value.size() + 1;
        EXPECT_EQ(stream.position(), expectedPosition);
        // The bytes inflated ahead while searching for a terminator must not be counted, so both
        // counters stop right after the terminator.
        EXPECT_EQ(package.total(), expectedPosition);
    }
    EXPECT_EQ(progress.positions.back(), expectedPosition);
    try {
        readString(stream);
        ADD_FAILURE() << "a string without its terminator was read";
    } catch (const PackageError& e) {
        // Reading stops at the end of the package, 56410 + 3 = 56413, not at the start of the
        // unended string.
        EXPECT_EQ(e.offset(), bytes.size());
        EXPECT_NE(e.message().find("past the end of the package"), std::string::npos) << e.what();
    }
}

// A string field has no length limit of its own: one far longer than any
// block is read whole, from the package's inflated blocks or byte by byte
// from memory. A string the package ends in is refused with where it began
// and where reading stopped.
TEST(PackageStreams, StringFieldsOfAnyLengthReadAndAnUnendedOneIsRefused) {
    std::string longer(200 * 1024, 'x');
    // A changing letter every 997 bytes makes a block that is lost, repeated or swapped visible,
    // which a plain run of 'x' would hide. The letters go a, j, s, b, since 997 modulo 26 is 9.
    for (size_t i = 0; i < longer.size(); i += 997) longer[i] = char('a' + i % 26);
    VectorOutputStream written;
    writeU8(written, 7);
    writeString(written, longer);
    writeString(written, "after");
    // One byte, then 204800 + 1, then 5 + 1, so the unended string starts at 204808. The error
    // message must quote this offset.
    const uint64_t unendedStart = written.bytes().size();
    std::vector<uint8_t> bytes = written.bytes();
    bytes.insert(bytes.end(), 70 * 1024, 'y');  // runs to the end of the package

    ContainerFile f(bytes);
    PackageLocation location = openPackage(f.file.path());
    PackageInputStream package(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize);
    MemoryInputStream memory(bytes);
    // The list type is spelled out because the two pointers have different types, from which a
    // bare braced list can't deduce one.
    for (InputStream* source : std::initializer_list<InputStream*>{&package, &memory}) {
        // A new counter for each source starts at 0, so both are held to the same offsets.
        CountingInputStream stream(*source);
        EXPECT_EQ(readU8(stream), 7);
        EXPECT_EQ(readString(stream), longer);
        EXPECT_EQ(readString(stream), "after");
        try {
            readString(stream);
            ADD_FAILURE() << "a string without its terminator was read";
        } catch (const PackageError& e) {
            EXPECT_EQ(e.offset(), bytes.size());
            EXPECT_NE(e.message().find("the string field from offset " + std::to_string(unendedStart) +
                                       " has no terminating zero"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(PackageWriting, WritesLongTextsWhole) {
    VectorOutputStream written;
    writeString(written, std::string(100 * 1024, 'x'));
    // 102400 characters and the terminating zero make 102401 bytes.
    EXPECT_EQ(written.bytes().size(), 100 * 1024 + 1u);
}

TEST(MemoryInputStream, DeliversFewerBytesAtTheEnd) {
    const std::vector<uint8_t> bytes{1, 2, 3};
    MemoryInputStream stream(bytes);
    uint8_t out[8]{};
    EXPECT_EQ(stream.read(out, 2), 2u);
    EXPECT_EQ(stream.read(out, 0), 0u);
    // Eight bytes are asked for and one is left. The count says so and nothing is thrown, unlike a
    // package stream read past its end.
    EXPECT_EQ(stream.read(out, 8), 1u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(stream.read(out, 8), 0u);
}
