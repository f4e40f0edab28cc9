#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vantolux {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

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

// Opens `path` and finds the package through the trailer. Throws PackageError
// (offset 0) when the file cannot be opened, is too short, or its trailer does
// not describe a zlib stream that fits inside the file.
PackageLocation openPackage(const std::string& path);

} // namespace vantolux
