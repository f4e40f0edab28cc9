#pragma once
#include "io/InputStream.h"
#include "render/Texture.h"

namespace vantolux {

// Largest image a decoder accepts; anything bigger fails the decode cleanly.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImageBytes = 256ull << 20;

// Decode an image file from the stream, consuming exactly its bytes on
// success (through the IEND chunk's CRC, or the JPEG's FF D9). On failure
// they return false and leave `out` untouched. A PackageError raised by the
// stream itself (the package ended) is passed on after cleaning up.
bool decodePng(InputStream& stream, Image& out);
bool decodeJpeg(InputStream& stream, Image& out);

} // namespace vantolux
