/*
 * Removes the certificate table from a signed PE runtime and, at the other end of the work, renews
 * the checksum of a finished saver. Both functions find their header fields through readPeLayout
 * and leave a non-PE file alone, but on damaged headers the first throws and the second just
 * returns. The checksum covers the whole file, so it has to be refreshed after the last byte is
 * written.
 */
#include "pack/RuntimeSignature.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "io/ExecutableImage.h"

namespace vantolux::pack {

namespace {

void putLittleEndian32(std::vector<uint8_t>& bytes, uint64_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[size_t(offset) + size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t littleEndian32(const std::vector<uint8_t>& bytes, uint64_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[size_t(offset) + size_t(i)];
    return value;
}

} // namespace

std::vector<uint8_t> withoutSignature(const std::vector<uint8_t>& runtime) {
    PeLayout layout;
    std::string problem;
    switch (readPeLayout(memoryBytes(runtime), layout, problem)) {
    case PeRead::kNotPe: return runtime;
    case PeRead::kDamaged: throw std::runtime_error("the runtime is a damaged Windows program: " + problem);
    case PeRead::kRead: break;
    }
    if (!layout.securityEntryOffset || (layout.certificateOffset == 0 && layout.certificateSize == 0)) return runtime;

    // Held in 64 bits, so adding the two 32-bit header fields cannot wrap and slip past the range
    // checks.
    const uint64_t start = layout.certificateOffset;
    const uint64_t end = start + layout.certificateSize;
    const std::string where = "the runtime's certificate table (bytes " + std::to_string(start) + " to " +
                              std::to_string(end) + " of " + std::to_string(runtime.size()) + ")";
    if (layout.certificateSize == 0 || end > runtime.size())
        throw std::runtime_error(where + " lies outside the file: the runtime is damaged");
    if (end != runtime.size())
        throw std::runtime_error(where + " is not at the end of the file: something was appended after signing");
    if (start < layout.sectionsEnd)
        throw std::runtime_error(where + " overlaps the program's own sections: the runtime is damaged");

    // The signer padded the file with zeros to put the table on eight bytes;
    // they go with it, so the saver's runtime is the program as built.
    uint64_t cut = start;
    // The checks above ensure that sectionsEnd is not past start. If the sections end at 1000 and
    // the table starts at 1008, eight zero bytes between them move the cut to 1000; a single other
    // byte there keeps it at 1008, so real data survives.
    if (std::all_of(runtime.begin() + std::ptrdiff_t(layout.sectionsEnd), runtime.begin() + std::ptrdiff_t(start),
                    [](uint8_t byte) { return byte == 0; }))
        cut = layout.sectionsEnd;
    std::vector<uint8_t> out(runtime.begin(), runtime.begin() + std::ptrdiff_t(cut));
    // The entry is two 32-bit words, offset then size, and both must be zero to say that there is
    // no table.
    putLittleEndian32(out, *layout.securityEntryOffset, 0);
    putLittleEndian32(out, *layout.securityEntryOffset + 4, 0);
    return out;
}

void refreshPeChecksum(std::vector<uint8_t>& saver) {
    PeLayout layout;
    std::string problem;
    if (readPeLayout(memoryBytes(saver), layout, problem) != PeRead::kRead) return;
    if (littleEndian32(saver, layout.checksumOffset) == 0) return;
    putLittleEndian32(saver, layout.checksumOffset, peChecksum(saver, layout.checksumOffset));
}

} // namespace vantolux::pack
