#pragma once
// The layout of the program a package is appended to, read from its headers:
// where a Windows (PE) or Linux (ELF) executable's own bytes end, and a PE
// file's certificate table and checksum. The runtime uses it to tell its bare
// self (nothing appended) from a damaged saver; vantolux-pack to drop a
// signature before it appends a package.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantolux {

// Random access to a file's bytes: `read` fills `out` with `size` bytes at
// `offset` and answers false when they are not all there.
struct ByteSource {
    uint64_t size = 0;
    std::function<bool(uint64_t offset, uint8_t* out, size_t size)> read;
};
ByteSource memoryBytes(std::span<const uint8_t> bytes);
// The file stays open and is not owned; its position moves.
ByteSource fileBytes(std::FILE* file, uint64_t size);

// Offsets are file offsets.
struct PeLayout {
    bool pe32Plus = false;
    uint64_t checksumOffset = 0;
    // The certificate table's entry in the data directories (index 4),
    // absent when the optional header has no room for it.
    std::optional<uint64_t> securityEntryOffset;
    // What that entry holds: unlike other entries its address is a file offset.
    uint32_t certificateOffset = 0;
    uint32_t certificateSize = 0;
    // Past the headers, every section's raw data and the COFF symbols.
    uint64_t sectionsEnd = 0;
};

enum class PeRead { kNotPe, kDamaged, kRead };

// Reads the PE headers; kNotPe for a file without the MZ and PE signatures,
// kDamaged (with `problem`) for one whose headers or sections do not fit in
// the file. Never reads outside the source.
PeRead readPeLayout(const ByteSource& source, PeLayout& layout, std::string& problem);

// The PE checksum of `image` (the field at `checksumOffset` counted as 0).
uint32_t peChecksum(std::span<const uint8_t> image, uint64_t checksumOffset);

// Whether the file is an executable with nothing after its own bytes (a PE
// file's certificate table counts as its own when it directly follows the
// sections): the bare runtime, as built or as shipped signed.
bool isBareExecutable(const ByteSource& source);

} // namespace vantolux
