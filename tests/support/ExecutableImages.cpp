/*
 * Builds small PE and ELF files in memory by zero-filling a buffer and writing header fields at
 * computed offsets. The put helpers emit the low byte first on any host and do not grow the
 * buffer, so it must be sized before they are called. Fields that are not written stay zero.
 */
#include "support/ExecutableImages.h"

#include <cstring>

namespace vantolux::test {

namespace {

void put16(std::vector<uint8_t>& bytes, uint64_t offset, uint16_t value) {
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

void put64(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value) {
    put32(bytes, offset, uint32_t(value));
    put32(bytes, offset + 4, uint32_t(value >> 32));
}

} // namespace

void put32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + uint64_t(i)] = uint8_t(value >> (8 * i));
}

// Starts at the highest byte and shifts down: bytes 78 56 34 12 give 0x12345678.
uint32_t get32(const std::vector<uint8_t>& bytes, uint64_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[offset + uint64_t(i)];
    return value;
}

PeImage syntheticPe(const PeShape& shape) {
    constexpr uint32_t kPeOffset = 0x80;
    // The headers must fit in this space. For PE32+ the section table starts at 0x80 + 4 + 20 +
    // 240 = 392, which leaves room for 15 entries of 40 bytes.
    constexpr uint32_t kHeadersSize = 0x400;
    constexpr uint32_t kSectionSize = 0x200;
    // Both sizes include 16 data directories of 8 bytes: 112 + 128 = 240 and 96 + 128 = 224.
    const uint32_t optionalSize = shape.pe32Plus ? 240 : 224;
    PeImage image;
    std::vector<uint8_t>& b = image.bytes;
    b.assign(kHeadersSize + shape.sections * kSectionSize, 0);
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, kPeOffset);
    std::memcpy(&b[kPeOffset], "PE\0\0", 4);
    const uint32_t coff = kPeOffset + 4;
    put16(b, coff, shape.pe32Plus ? 0x8664 : 0x14C);
    put16(b, coff + 2, uint16_t(shape.sections));
    put16(b, coff + 16, uint16_t(optionalSize));
    const uint32_t optional = coff + 20;
    put16(b, optional, shape.pe32Plus ? 0x20B : 0x10B);
    put32(b, optional + 60, kHeadersSize);
    image.checksumOffset = optional + 64;
    put32(b, optional + 64, shape.checksum);
    const uint32_t directories = optional + (shape.pe32Plus ? 112 : 96);
    put32(b, directories - 4, 16);
    image.securityEntryOffset = directories + 4 * 8;
    const uint32_t table = optional + optionalSize;
    for (uint32_t i = 0; i < shape.sections; ++i) {
        const uint32_t header = table + i * 40;
        // Copies five characters without a terminator; the rest of the 8-byte name field is
        // already zero.
        std::memcpy(&b[header], i == 0 ? ".text" : ".data", 5);
        put32(b, header + 8, kSectionSize);
        put32(b, header + 12, 0x1000 * (i + 1));
        put32(b, header + 16, kSectionSize);
        put32(b, header + 20, kHeadersSize + i * kSectionSize);
        // Section 0 starts with 0, 1, 2 and section 1 with 31, 32, 33, so the sections' contents
        // differ.
        for (uint32_t k = 0; k < kSectionSize; ++k) b[kHeadersSize + i * kSectionSize + k] = uint8_t(i * 31 + k);
    }
    // Must be taken before the certificate table is appended.
    image.sectionsEnd = b.size();
    if (shape.certificateBytes > 0) {
        // Rounds header plus data up to a multiple of 8: 5 data bytes give (8 + 5 + 7) / 8 * 8 =
        // 16.
        const uint32_t length = (8 + shape.certificateBytes + 7) / 8 * 8;
        const uint32_t start = uint32_t(b.size());
        b.resize(start + length, 0);
        put32(b, start, length);
        put16(b, start + 4, 0x0200);
        put16(b, start + 6, 0x0002);
        for (uint32_t k = 0; k < shape.certificateBytes; ++k) b[start + 8 + k] = uint8_t(0xC0 + k % 16);
        // Unlike other directory entries, this one holds a file offset instead of a virtual
        // address.
        put32(b, image.securityEntryOffset, start);
        put32(b, image.securityEntryOffset + 4, length);
    }
    return image;
}

std::vector<uint8_t> syntheticElf(uint32_t dataBytes) {
    // With 10 data bytes the table starts at 74. Its first entry stays zero, as ELF reserves
    // section 0.
    const uint64_t sectionTable = 64 + dataBytes;
    std::vector<uint8_t> b(sectionTable + 2 * 64, 0);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    std::memcpy(b.data(), "\x7f" "ELF", 4);
    b[4] = 2;  // 64-bit
    b[5] = 1;  // little-endian
    b[6] = 1;
    put16(b, 16, 2);     // executable
    put16(b, 18, 0x3E);  // x86-64
    put64(b, 40, sectionTable);
    put16(b, 52, 64);
    put16(b, 58, 64);
    put16(b, 60, 2);
    const uint64_t data = sectionTable + 64;
    put32(b, data + 4, 1);  // PROGBITS
    put64(b, data + 24, 64);
    put64(b, data + 32, dataBytes);
    for (uint32_t k = 0; k < dataBytes; ++k) b[64 + k] = uint8_t(k);
    return b;
}

} // namespace vantolux::test
