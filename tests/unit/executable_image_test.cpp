// Reading a program's own headers: where a PE or ELF file's bytes end, a PE
// file's certificate table and checksum, and whether anything is appended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/ExecutableImage.h"
#include "support/ExecutableImages.h"

namespace vantolux {
namespace {

TEST(ExecutableImage, ReadsTheLayoutOfPe32AndPe32Plus) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "PE32+" : "PE32");
        for (const uint32_t certificate : {0u, 100u}) {
            const test::PeImage image = test::syntheticPe({wide, 3, certificate, 0});
            PeLayout layout;
            std::string problem;
            ASSERT_EQ(readPeLayout(memoryBytes(image.bytes), layout, problem), PeRead::kRead) << problem;
            EXPECT_EQ(layout.pe32Plus, wide);
            EXPECT_EQ(layout.sectionsEnd, image.sectionsEnd);
            EXPECT_EQ(layout.checksumOffset, image.checksumOffset);
            ASSERT_TRUE(layout.securityEntryOffset.has_value());
            EXPECT_EQ(*layout.securityEntryOffset, image.securityEntryOffset);
            // The certificate table starts right where the sections end. Without one, offset and
            // size are both 0, although the directory entry that would name it is still found.
            EXPECT_EQ(layout.certificateOffset, certificate ? image.sectionsEnd : 0u);
            // The table takes more room than the 100 bytes asked for, which fits an 8-byte entry
            // header and padding to a multiple of 8: 100 + 8 = 108, rounded up to 112.
            EXPECT_EQ(layout.certificateSize, certificate ? 112u : 0u);
        }
    }
}

TEST(ExecutableImage, DamagedOrForeignHeadersAreToldApartAndNeverReadPastTheEnd) {
    const std::vector<uint8_t> pe = test::syntheticPe({}).bytes;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PeRead expected;
    };
    std::vector<uint8_t> sectionPastEnd = pe;
    // Walks from the PE header at 0x80 over the signature and COFF header (24), the PE32+ optional
    // header (240) and the first section header (40) to the raw data offset (20) of the second
    // section.
    test::put32(sectionPastEnd, 0x80 + 24 + 240 + 40 + 20, 0x7FFFFFF0);
    std::vector<uint8_t> farHeader = pe;
    // The field at 0x3C holds the offset of the PE header. A value this close to the 32-bit limit
    // would wrap round to a small one if the header size were added in 32 bits.
    test::put32(farHeader, 0x3C, 0xFFFFFFF0);
    std::vector<uint8_t> unknownMagic = pe;
    unknownMagic[0x80 + 24] = 0x07;
    std::vector<uint8_t> manySections = pe;
    // This is the low byte of the section count. It now claims 255 sections, whose headers alone
    // would take 255 * 40 = 10200 bytes.
    manySections[0x80 + 6] = 0xFF;
    const std::vector<Case> cases = {
        {"empty", {}, PeRead::kNotPe},
        {"text", std::vector<uint8_t>(300, 'x'), PeRead::kNotPe},
        {"mzOnly", {'M', 'Z', 0x90, 0}, PeRead::kNotPe},
        {"peHeaderOutside", farHeader, PeRead::kNotPe},
        {"cutInCoffHeader", std::vector<uint8_t>(pe.begin(), pe.begin() + 0x90), PeRead::kDamaged},
        {"cutInOptionalHeader", std::vector<uint8_t>(pe.begin(), pe.begin() + 0x100), PeRead::kDamaged},
        {"cutInSections", std::vector<uint8_t>(pe.begin(), pe.end() - 1), PeRead::kDamaged},
        {"sectionPastEnd", sectionPastEnd, PeRead::kDamaged},
        {"unknownMagic", unknownMagic, PeRead::kDamaged},
        {"tooManySections", manySections, PeRead::kDamaged},
    };
    for (const Case& c : cases) {
        PeLayout layout;
        std::string problem;
        EXPECT_EQ(readPeLayout(memoryBytes(c.bytes), layout, problem), c.expected) << c.name;
        // A problem text belongs to damaged files alone; a file that is simply not PE leaves it
        // empty.
        EXPECT_EQ(problem.empty(), c.expected != PeRead::kDamaged) << c.name << ": " << problem;
    }
}

TEST(ExecutableImage, ChecksumFoldsCarriesSkipsItsFieldAndAddsTheLength) {
    // The odd last byte counts as a word with a zero high byte. The first sum is 0x10200, and its
    // carry is added back at the bottom to give 0x0201. Offset 100 lies outside the data, so
    // nothing is skipped.
    const std::vector<uint8_t> carry = {0x01, 0x02, 0xFF, 0xFF, 0x03};
    // 0x0201 + 0xFFFF folds to 0x0201, + 0x0003, + 5 bytes.
    EXPECT_EQ(peChecksum(carry, 100), 0x0201u + 3 + 5);
    const std::vector<uint8_t> field = {1, 0, 9, 9, 9, 9, 2, 0};
    // The four nines at offsets 2 to 5 are left out of the sum, but they still count in the length
    // of 8.
    EXPECT_EQ(peChecksum(field, 2), 1u + 2 + 8);
}

TEST(ExecutableImage, ABareProgramIsOneWithNothingAfterItsOwnBytes) {
    const std::vector<uint8_t> package = {0x78, 0x9C, 1, 2, 3, 4, 5, 6, 7, 8};
    // Takes its bytes by value, so the plain programs can be used again as cases of their own.
    const auto appended = [&](std::vector<uint8_t> bytes) {
        bytes.insert(bytes.end(), package.begin(), package.end());
        return bytes;
    };
    const std::vector<uint8_t> unsignedPe = test::syntheticPe({}).bytes;
    // The certificate lies behind the sections, so it has to count as part of the program, or a
    // signed file would seem to carry something appended.
    const std::vector<uint8_t> signedPe = test::syntheticPe({true, 2, 60, 0}).bytes;
    const std::vector<uint8_t> pe32 = test::syntheticPe({false, 1, 0, 0}).bytes;
    const std::vector<uint8_t> elf = test::syntheticElf(300);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bare;
    };
    const std::vector<Case> cases = {
        {"unsignedPe", unsignedPe, true},
        {"signedPe", signedPe, true},
        {"pe32", pe32, true},
        {"elf", elf, true},
        {"peSaver", appended(unsignedPe), false},
        {"signedPeSaver", appended(signedPe), false},
        {"elfSaver", appended(elf), false},
        {"peCutShort", std::vector<uint8_t>(unsignedPe.begin(), unsignedPe.end() - 4), false},
        {"package", package, false},
        {"empty", {}, false},
    };
    // Missing bytes rule a file out just as extra ones do: the program cut short by 4 bytes is not
    // bare.
    for (const Case& c : cases) EXPECT_EQ(isBareExecutable(memoryBytes(c.bytes)), c.bare) << c.name;
}

} // namespace
} // namespace vantolux
