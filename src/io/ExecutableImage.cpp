/*
 * Works out where an executable's own bytes end by taking the furthest end among its headers,
 * tables and section or segment data, then compares that with the file size. Numeric header fields
 * go through field(), which answers nothing for a range outside the ByteSource, so the parsers
 * check for absence instead of doing their own bounds tests. isBareExecutable tries readPeLayout
 * first and turns to elfImageEnd only when the PE signatures are missing. Sizes and offsets are
 * widened to 64 bits before they are added or multiplied.
 */
#include "io/ExecutableImage.h"

#include <algorithm>
#include <cstring>

namespace vantolux {

namespace {

// Starts from the last byte, so the first one ends up lowest: the bytes 4D 5A give 0x5A, then
// 0x5A4D. `size` must not exceed 8, or the high bytes are shifted out.
uint64_t littleEndian(const uint8_t* p, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | p[i];
    return value;
}

// A little-endian field of 2, 4 or 8 bytes at `offset`, or nothing when it
// lies outside the source.
std::optional<uint64_t> field(const ByteSource& source, uint64_t offset, size_t size) {
    uint8_t bytes[8];
    // The offset is tested first so that `source.size - offset` cannot wrap below zero; adding
    // offset and size instead could overflow for a huge 64-bit offset taken from a header.
    if (offset > source.size || size > source.size - offset || !source.read(offset, bytes, size)) return std::nullopt;
    return littleEndian(bytes, size);
}

// Section tables longer than this are not something a linker writes.
constexpr uint64_t kMaxPeSections = 96;
constexpr uint64_t kPeSectionHeaderSize = 40;
constexpr uint64_t kCoffSymbolSize = 18;
constexpr uint32_t kSecurityDirectory = 4;
// An entry is a 32-bit address and a 32-bit size, so the one with index 4 starts 32 bytes into the
// directories.
constexpr uint64_t kDataDirectorySize = 8;

// Returns the status as well as storing the text, so a failed check in readPeLayout is a single
// return statement.
PeRead damaged(std::string& problem, const std::string& what) {
    problem = what;
    return PeRead::kDamaged;
}

// The ELF file's own extent: its headers, segments and sections; nothing
// for a file that is not little-endian ELF or whose tables do not fit.
std::optional<uint64_t> elfImageEnd(const ByteSource& source) {
    uint8_t ident[6];
    // Byte 5 is the data encoding, where 1 means little-endian; field() could not decode the other
    // order.
    if (source.size < 6 || !source.read(0, ident, 6) || std::memcmp(ident, "\x7f" "ELF", 4) != 0 || ident[5] != 1)
        return std::nullopt;
    // Byte 4 is the class: 2 for 64-bit files, 1 for 32-bit ones. It decides the width of
    // addresses and offsets, and so the position of every field after them.
    const bool wide = ident[4] == 2;
    if (!wide && ident[4] != 1) return std::nullopt;
    const size_t word = wide ? 8 : 4;
    const auto phoff = field(source, wide ? 32 : 28, word);
    const auto shoff = field(source, wide ? 40 : 32, word);
    const auto phentsize = field(source, wide ? 54 : 42, 2);
    const auto phnum = field(source, wide ? 56 : 44, 2);
    const auto shentsize = field(source, wide ? 58 : 46, 2);
    const auto shnum = field(source, wide ? 60 : 48, 2);
    if (!phoff || !shoff || !phentsize || !phnum || !shentsize || !shnum) return std::nullopt;
    // The ELF header itself, 64 or 52 bytes, is the least the file occupies, even with no tables
    // at all.
    uint64_t end = wide ? 64 : 52;
    // Moves `end` forward only, since tables, segments and sections may overlap and come in any
    // order. Ranges ending at 900 and then 700 leave it at 900.
    const auto extend = [&](uint64_t offset, uint64_t size) {
        if (offset > source.size || size > source.size - offset) return false;
        end = std::max(end, offset + size);
        return true;
    };
    // Count and entry size are 16-bit fields, so their product cannot overflow. A zero count skips
    // the check because the table offset then has no meaning.
    if (*phnum > 0 && !extend(*phoff, *phnum * *phentsize)) return std::nullopt;
    if (*shnum > 0 && !extend(*shoff, *shnum * *shentsize)) return std::nullopt;
    for (uint64_t i = 0; i < *phnum; ++i) {
        const uint64_t entry = *phoff + i * *phentsize;
        const auto offset = field(source, entry + (wide ? 8 : 4), word);
        // This is the segment's size in the file, not in memory; the memory size also counts
        // zero-filled data that has no bytes here.
        const auto size = field(source, entry + (wide ? 32 : 16), word);
        if (!offset || !size || !extend(*offset, *size)) return std::nullopt;
    }
    constexpr uint64_t kNoBits = 8;  // a section that takes no room in the file (.bss)
    for (uint64_t i = 0; i < *shnum; ++i) {
        const uint64_t entry = *shoff + i * *shentsize;
        const auto type = field(source, entry + 4, 4);
        const auto offset = field(source, entry + (wide ? 24 : 16), word);
        const auto size = field(source, entry + (wide ? 32 : 20), word);
        if (!type || !offset || !size) return std::nullopt;
        // A section without file bits still carries a size, which would push the end past data
        // that is really there or fail the bounds check.
        if (*type != kNoBits && !extend(*offset, *size)) return std::nullopt;
    }
    return end;
}

} // namespace

ByteSource memoryBytes(std::span<const uint8_t> bytes) {
    // The lambda captures the span, not the bytes behind it, so the memory must outlive the
    // returned source.
    return {bytes.size(), [bytes](uint64_t offset, uint8_t* out, size_t size) {
                if (offset > bytes.size() || size > bytes.size() - offset) return false;
                std::memcpy(out, bytes.data() + offset, size);
                return true;
            }};
}

ByteSource fileBytes(std::FILE* file, uint64_t size) {
    return {size, [file](uint64_t offset, uint8_t* out, size_t count) {
                return std::fseek(file, long(offset), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
            }};
}

// Until both signatures match, a failure means kNotPe and leaves `problem` alone; after that it
// means kDamaged. `layout` is filled as parsing goes on, so it is complete only when kRead is
// returned.
PeRead readPeLayout(const ByteSource& source, PeLayout& layout, std::string& problem) {
    const auto mz = field(source, 0, 2);
    const auto peOffset = field(source, 0x3C, 4);
    if (!mz || *mz != 0x5A4D || !peOffset) return PeRead::kNotPe;
    const auto signature = field(source, *peOffset, 4);
    if (!signature || *signature != 0x00004550) return PeRead::kNotPe;

    const uint64_t coff = *peOffset + 4;
    const auto sections = field(source, coff + 2, 2);
    const auto symbols = field(source, coff + 8, 4);
    const auto symbolCount = field(source, coff + 12, 4);
    const auto optionalSize = field(source, coff + 16, 2);
    if (!sections || !symbols || !symbolCount || !optionalSize) return damaged(problem, "its COFF header is cut short");
    const uint64_t optional = coff + 20;
    const auto magic = field(source, optional, 2);
    if (!magic || (*magic != 0x10B && *magic != 0x20B))
        return damaged(problem, "its optional header is missing or of an unknown kind");
    layout.pe32Plus = *magic == 0x20B;
    // The fixed part of the optional header is 96 bytes in PE32 and 112 in PE32+, whose wider
    // fields all lie after the checksum. That is why the header size and checksum offsets below
    // serve both kinds, while the directory count is found by stepping back 4 bytes from the
    // directories.
    const uint64_t directoriesAt = optional + (layout.pe32Plus ? 112 : 96);
    const auto headersSize = field(source, optional + 60, 4);
    const auto checksum = field(source, optional + 64, 4);
    const auto directoryCount = field(source, directoriesAt - 4, 4);
    if (!headersSize || !checksum || !directoryCount || directoriesAt > optional + *optionalSize)
        return damaged(problem, "its optional header is cut short");
    layout.checksumOffset = optional + 64;

    // The caller may pass a layout that was used before, so values from an earlier file must not
    // survive when this one has no certificate entry.
    layout.securityEntryOffset.reset();
    layout.certificateOffset = layout.certificateSize = 0;
    const uint64_t entry = directoriesAt + kSecurityDirectory * kDataDirectorySize;
    // The entry counts only if the directory count reaches index 4 and the declared header size
    // covers it. For PE32 that means at least five directories and an optional header of 96 + 40 =
    // 136 bytes.
    if (*directoryCount > kSecurityDirectory && entry + kDataDirectorySize <= optional + *optionalSize) {
        const auto offset = field(source, entry, 4);
        const auto size = field(source, entry + 4, 4);
        if (!offset || !size) return damaged(problem, "its data directories are cut short");
        layout.securityEntryOffset = entry;
        layout.certificateOffset = uint32_t(*offset);
        layout.certificateSize = uint32_t(*size);
    }

    if (*sections > kMaxPeSections) return damaged(problem, "it claims " + std::to_string(*sections) + " sections");
    if (*headersSize > source.size) return damaged(problem, "its headers are longer than the file");
    uint64_t end = *headersSize;
    // The section table starts where the declared optional header size ends, which need not be
    // where the directories end.
    const uint64_t table = optional + *optionalSize;
    for (uint64_t i = 0; i < *sections; ++i) {
        const auto rawSize = field(source, table + i * kPeSectionHeaderSize + 16, 4);
        const auto rawOffset = field(source, table + i * kPeSectionHeaderSize + 20, 4);
        if (!rawSize || !rawOffset) return damaged(problem, "its section table is cut short");
        // With no raw data the offset carries no meaning and must not be checked against the file
        // size.
        if (*rawSize == 0) continue;
        if (*rawOffset + *rawSize > source.size)
            return damaged(problem, "section " + std::to_string(i + 1) + " ends past the end of the file");
        end = std::max(end, *rawOffset + *rawSize);
    }
    if (*symbols != 0) {
        // The COFF symbols, then the string table whose first field is its size.
        const uint64_t strings = *symbols + *symbolCount * kCoffSymbolSize;
        const auto stringsSize = field(source, strings, 4);
        if (!stringsSize || strings + *stringsSize > source.size)
            return damaged(problem, "its symbol table ends past the end of the file");
        // The stored size includes its own four bytes, and a smaller value still takes up that
        // field. Ten symbols at 4096 put the string table at 4096 + 180 = 4276, so a stored 0 ends
        // it at 4280.
        end = std::max(end, strings + std::max<uint64_t>(*stringsSize, 4));
    }
    layout.sectionsEnd = end;
    return PeRead::kRead;
}

// Adds the image up as little-endian 16-bit words, folds each carry back into the low 16 bits, and
// finally adds the file length.
uint32_t peChecksum(std::span<const uint8_t> image, uint64_t checksumOffset) {
    const auto byteAt = [&](size_t i) -> uint32_t {
        // The checksum field reads as zero because its value cannot depend on itself. The index
        // past the end also reads as zero, which pads an image of odd length.
        if (i >= image.size() || (i >= checksumOffset && i < checksumOffset + 4)) return 0;
        return image[i];
    };
    uint64_t sum = 0;
    for (size_t i = 0; i < image.size(); i += 2) {
        sum += byteAt(i) | byteAt(i + 1) << 8;
        // Folding example: 0xFFFF + 0x0003 = 0x10002, which becomes 0x0002 + 1 = 3.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + image.size());
}

bool isBareExecutable(const ByteSource& source) {
    PeLayout layout;
    std::string problem;
    switch (readPeLayout(source, layout, problem)) {
    case PeRead::kDamaged: return false;
    case PeRead::kRead: {
        if (layout.sectionsEnd == source.size) return true;
        // A signer pads the file to eight bytes before the table.
        const uint64_t table = layout.certificateOffset;
        // Up to seven padding bytes are accepted: sections ending at 1001 allow a table at 1008.
        // The table must then reach exactly to the end of the file, so anything appended after a
        // signature makes the answer false.
        return layout.certificateSize > 0 && table >= layout.sectionsEnd && table - layout.sectionsEnd < 8 &&
               table + layout.certificateSize == source.size;
    }
    case PeRead::kNotPe: break;
    }
    const std::optional<uint64_t> end = elfImageEnd(source);
    // No ELF extent means the file is of neither kind, which also answers false.
    return end && *end == source.size;
}

} // namespace vantolux
