// A signed runtime becomes an unsigned saver: vantolux-pack drops the
// certificate table before it appends the package, and refuses a runtime
// whose table is not where a signer puts it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "io/ExecutableImage.h"
#include "io/PackageFile.h"
#include "pack/PackCommand.h"
#include "pack/RuntimeSignature.h"
#include "support/ExecutableImages.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

struct SignatureCase {
    const char* name;
    test::PeShape shape;
    int damage;  // 0 none, 1 entry past the end, 2 bytes after the table, 3 table inside the sections
    const char* refusal;  // nullptr: accepted
};

class PackSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(PackSignature, TheTableGoesAndTheEntryIsZeroedOrTheRuntimeIsRefused) {
    const SignatureCase& c = GetParam();
    test::PeImage image = test::syntheticPe(c.shape);
    std::vector<uint8_t>& runtime = image.bytes;
    if (c.damage == 1) test::put32(runtime, image.securityEntryOffset + 4, 0x10000);
    if (c.damage == 2) runtime.insert(runtime.end(), 16, 0xAB);
    if (c.damage == 3) {
        test::put32(runtime, image.securityEntryOffset, uint32_t(image.sectionsEnd - 8));
        test::put32(runtime, image.securityEntryOffset + 4, test::get32(runtime, image.securityEntryOffset + 4) + 8);
    }
    if (c.refusal) {
        try {
            pack::withoutSignature(runtime);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
        return;
    }
    const std::vector<uint8_t> stripped = pack::withoutSignature(runtime);
    ASSERT_EQ(stripped.size(), image.sectionsEnd);
    EXPECT_EQ(test::get32(stripped, image.securityEntryOffset), 0u);
    EXPECT_EQ(test::get32(stripped, image.securityEntryOffset + 4), 0u);
    // Everything else is the runtime's own bytes.
    std::vector<uint8_t> expected(runtime.begin(), runtime.begin() + std::ptrdiff_t(image.sectionsEnd));
    test::put32(expected, image.securityEntryOffset, 0);
    test::put32(expected, image.securityEntryOffset + 4, 0);
    EXPECT_EQ(stripped, expected);
    PeLayout layout;
    std::string problem;
    ASSERT_EQ(readPeLayout(memoryBytes(stripped), layout, problem), PeRead::kRead) << problem;
    EXPECT_EQ(layout.certificateSize, 0u);
    EXPECT_TRUE(isBareExecutable(memoryBytes(stripped)));
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, PackSignature,
    ::testing::Values(SignatureCase{"Unsigned", {true, 2, 0, 0}, 0, nullptr},
                      SignatureCase{"SignedAtTheEnd", {true, 2, 1000, 0}, 0, nullptr},
                      SignatureCase{"SignedPe32", {false, 3, 77, 0x1234}, 0, nullptr},
                      SignatureCase{"EntryPastTheEnd", {true, 2, 40, 0}, 1, "lies outside the file"},
                      SignatureCase{"BytesAfterTheTable", {true, 2, 40, 0}, 2, "is not at the end of the file"},
                      SignatureCase{"TableInsideTheSections", {true, 2, 40, 0}, 3, "overlaps the program's own sections"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackSignature, ThePaddingBeforeTheTableGoesWithIt) {
    // A program whose sections end off the eight-byte grid: the signer pads
    // with zeros, then puts the table.
    test::PeImage image = test::syntheticPe({});
    std::vector<uint8_t> built = image.bytes;
    built.push_back(0x5A);  // the last byte of the last section, which grows by one
    test::put32(built, 0x80 + 24 + 240 + 40 + 16, 0x201);
    std::vector<uint8_t> signedRuntime = built;
    signedRuntime.resize(built.size() + 7, 0);
    const uint32_t table = uint32_t(signedRuntime.size());
    signedRuntime.resize(table + 16, 0xEE);
    test::put32(signedRuntime, image.securityEntryOffset, table);
    test::put32(signedRuntime, image.securityEntryOffset + 4, 16);
    ASSERT_TRUE(isBareExecutable(memoryBytes(built)));
    ASSERT_TRUE(isBareExecutable(memoryBytes(signedRuntime)));
    EXPECT_EQ(pack::withoutSignature(signedRuntime), built);
    // Bytes that are not padding stay: only the table is the signer's.
    signedRuntime[built.size() + 2] = 1;
    EXPECT_EQ(pack::withoutSignature(signedRuntime).size(), table);
}

TEST(PackSignature, ForeignOrDamagedRuntimes) {
    // A Linux runtime, or anything that is not a PE program, is appended to as it is.
    const std::vector<uint8_t> elf = test::syntheticElf(100);
    EXPECT_EQ(pack::withoutSignature(elf), elf);
    const std::vector<uint8_t> filler(3000, 0x90);
    EXPECT_EQ(pack::withoutSignature(filler), filler);
    // A PE program whose headers do not fit is refused rather than half-used.
    const std::vector<uint8_t> pe = test::syntheticPe({true, 2, 40, 0}).bytes;
    try {
        pack::withoutSignature(std::vector<uint8_t>(pe.begin(), pe.begin() + 0x100));
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("damaged Windows program"), std::string::npos) << error.what();
    }
}

TEST(PackSignature, ASaverFromASignedRuntimeIsUnsignedReadableAndCheckSummed) {
    const test::PeImage image = test::syntheticPe({true, 2, 500, 0xDEADBEEF});
    pack::PackOptions options;
    options.runtime = "runtime";
    const std::vector<uint8_t> package = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> saver = pack::packOutput(package, options, image.bytes);
    EXPECT_EQ(test::get32(saver, image.securityEntryOffset + 4), 0u);
    EXPECT_EQ(test::get32(saver, image.checksumOffset), peChecksum(saver, image.checksumOffset));
    EXPECT_NE(test::get32(saver, image.checksumOffset), 0xDEADBEEFu);
    EXPECT_FALSE(isBareExecutable(memoryBytes(saver)));

    test::TempFile file("saver.scr");
    file.write(saver);
    const PackageLocation location = openPackage(file.path());
    EXPECT_EQ(location.inflatedSize, package.size());
    EXPECT_EQ(location.fileSize - location.compressedSize - kPackageTrailerSize, image.sectionsEnd)
        << "the package follows the sections directly";

    // A runtime without a checksum gives a saver without one.
    const std::vector<uint8_t> plain = pack::packOutput(package, options, test::syntheticPe({}).bytes);
    EXPECT_EQ(test::get32(plain, image.checksumOffset), 0u);
}

} // namespace
} // namespace vantolux
