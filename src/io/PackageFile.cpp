/*
 * Locates a scene package from the end of a file backwards: the eight-byte trailer gives the two
 * sizes, and the compressed size gives the start of the zlib stream. Each value is checked before
 * a later step relies on it, and a failed check throws with a message naming the path. On success
 * the open file is handed over already positioned for inflating.
 */
#include "io/PackageFile.h"

#include <cerrno>
#include <cstring>

#include "base/PackageError.h"
#include "io/ExecutableImage.h"

namespace vantolux {

namespace {

uint32_t littleEndian32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a last byte of 0x80 or more shifted
    // by 24 would not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// RFC 1950: deflate method, and the two header bytes as a big-endian number
// are a multiple of 31. Random executable bytes almost never pass both.
bool looksLikeZlibHeader(const uint8_t header[2]) {
    // The common header 78 9C passes: the low nibble is 8, the high one 7, and 0x789C = 30876 = 31
    // * 996.
    return (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7 && ((header[0] << 8) | header[1]) % 31 == 0;
}

} // namespace

PackageLocation openPackage(const std::string& path) {
    PackageLocation location;
    location.file = openFile(path, "rb");
    if (!location.file) throw PackageError("cannot open '" + path + "': " + std::strerror(errno), 0);
    std::FILE* file = location.file.get();

    if (std::fseek(file, 0, SEEK_END) != 0) throw PackageError("cannot seek in '" + path + "'", 0);
    const long size = std::ftell(file);
    if (size < 0) throw PackageError("cannot tell the size of '" + path + "'", 0);
    location.fileSize = static_cast<uint64_t>(size);
    // Must come before the trailer is read, since the last eight bytes of a bare executable are
    // its own data and would be taken for sizes. The check moves the file position, so the trailer
    // read below seeks again.
    if (isBareExecutable(fileBytes(file, location.fileSize)))
        throw NoPackageAppendedError("'" + path + "' is the bare runtime: no scene package is appended to it", 0);
    // The smallest candidate is the trailer plus the two zlib header bytes, 10 bytes in all. This
    // also keeps the subtraction for `room` from wrapping.
    if (location.fileSize < kPackageTrailerSize + 2)
        throw PackageError("'" + path + "' is too small to carry a scene package", 0);

    uint8_t trailer[kPackageTrailerSize];
    if (std::fseek(file, -long(kPackageTrailerSize), SEEK_END) != 0 ||
        std::fread(trailer, 1, sizeof trailer, file) != sizeof trailer)
        throw PackageError("cannot read the package trailer of '" + path + "'", 0);
    location.compressedSize = littleEndian32(trailer);
    location.inflatedSize = littleEndian32(trailer + 4);

    const uint64_t room = location.fileSize - kPackageTrailerSize;
    if (location.compressedSize < 2 || location.compressedSize > room)
        throw PackageError("'" + path + "' carries no scene package (its trailer names " +
                               std::to_string(location.compressedSize) + " compressed bytes in a file of " +
                               std::to_string(location.fileSize) + ")",
                           0);

    if (location.inflatedSize > kMaxInflatedPackage)
        throw PackageError("'" + path + "' names a scene package of " + std::to_string(location.inflatedSize) +
                               " inflated bytes, more than the " + std::to_string(kMaxInflatedPackage) +
                               " a saver loads",
                           0);
    // Multiplied in 64 bits, because 1032 times a compressed size above about 4.1 million no
    // longer fits in 32. A trailer naming 100 compressed bytes may claim at most 103200 inflated
    // ones.
    if (location.inflatedSize > uint64_t(location.compressedSize) * kMaxDeflateExpansion)
        throw PackageError("'" + path + "' names a scene package of " + std::to_string(location.inflatedSize) +
                               " inflated bytes, more than its " + std::to_string(location.compressedSize) +
                               " compressed bytes can hold",
                           0);

    // Counted from the end, so the length of the executable in front does not matter: 1000
    // compressed bytes start 1008 before the end.
    if (std::fseek(file, -long(kPackageTrailerSize + location.compressedSize), SEEK_END) != 0)
        throw PackageError("cannot seek to the package in '" + path + "'", 0);
    uint8_t header[2];
    if (std::fread(header, 1, 2, file) != 2 || !looksLikeZlibHeader(header))
        throw PackageError("'" + path + "' carries no scene package (no zlib stream where the trailer points)", 0);
    // The header check consumed two bytes that inflate needs to see as well.
    if (std::fseek(file, -2, SEEK_CUR) != 0) throw PackageError("cannot seek to the package in '" + path + "'", 0);
    return location;
}

} // namespace vantolux
