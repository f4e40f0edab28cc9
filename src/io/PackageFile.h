#pragma once
#include <cstdint>
#include <string>

#include "base/Files.h"

namespace vantolux {

// The package container at the end of a file: a zlib stream of
// `compressedSize` bytes followed by two little-endian uint32, the compressed
// and the inflated size.
struct PackageLocation {
    FileHandle file;              // positioned at the first byte of the zlib stream
    uint32_t compressedSize = 0;  // Z
    uint32_t inflatedSize = 0;    // U
    uint64_t fileSize = 0;
};

constexpr uint32_t kPackageTrailerSize = 8;

// Largest inflated package a saver loads. Far above any real scene (a
// package is images in their compressed form plus meshes), and it keeps a
// damaged trailer from committing the loader to gigabytes of reading.
constexpr uint32_t kMaxInflatedPackage = 512u * 1024 * 1024;
// Deflate cannot expand one byte into more than 1032 (a 258-byte match in
// two bits), so a trailer claiming more names a stream that cannot exist.
constexpr uint64_t kMaxDeflateExpansion = 1032;

// Opens `path` (UTF-8) and finds the package through the trailer. Throws
// NoPackageAppendedError for an executable with nothing after its own bytes
// (the bare runtime), else PackageError
// (offset 0) when the file cannot be opened, is too short, or its trailer does
// not describe a zlib stream that fits inside the file, or names an inflated
// size no such stream can have or beyond kMaxInflatedPackage.
PackageLocation openPackage(const std::string& path);

} // namespace vantolux
