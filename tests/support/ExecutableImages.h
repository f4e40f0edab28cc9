#pragma once
// Small synthetic executables for the code that reads a program's headers:
// a PE image with sections and, when asked, a certificate table, and a
// minimal little-endian ELF file.
#include <cstdint>
#include <vector>

namespace vantolux::test {

struct PeShape {
    bool pe32Plus = true;
    uint32_t sections = 2;
    // Bytes of certificate data after the sections (0: unsigned); the table
    // is a WIN_CERTIFICATE header and the data, padded to 8 bytes.
    uint32_t certificateBytes = 0;
    uint32_t checksum = 0;
};

struct PeImage {
    std::vector<uint8_t> bytes;
    uint64_t sectionsEnd = 0;          // where the sections' raw data ends
    uint64_t checksumOffset = 0;
    uint64_t securityEntryOffset = 0;  // the data directory entry 4
};

PeImage syntheticPe(const PeShape& shape);

// Writes a little-endian 32-bit value into `bytes` at `offset`.
void put32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value);
uint32_t get32(const std::vector<uint8_t>& bytes, uint64_t offset);

// A 64-bit ELF file: header, one section of `dataBytes`, the section table last.
std::vector<uint8_t> syntheticElf(uint32_t dataBytes);

} // namespace vantolux::test
