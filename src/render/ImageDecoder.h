#pragma once
#include <string>

#include "io/InputStream.h"
#include "render/Texture.h"

namespace vantolux {

// Largest image a decoder accepts; anything bigger fails the decode cleanly.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImageBytes = 256ull << 20;
// The decoded pixels of all a package's textures together.
constexpr uint64_t kMaxPackageTextureBytes = 1024ull << 20;
// The failure of an image that would fit alone but not in what is left of
// its package's budget.
constexpr const char* kOverPackageBudget = "the package's images together need more memory than allowed";

// Decode an image file from the stream, consuming exactly its bytes on
// success (through the IEND chunk's CRC, or the JPEG's FF D9). On failure
// they return false, leave `out` untouched and, when `failure` is given, say
// why there. An image refused after its header (size, layout, a limit) or
// damaged inside is still read on to its end where its structure allows, so
// what follows it in a package stays readable. A PackageError raised by the
// stream itself (the package ended) is passed on after cleaning up.
// `maxPixelBytes` lowers the pixel memory allowed (a package's budget left).
bool decodePng(InputStream& stream, Image& out, std::string* failure = nullptr,
               uint64_t maxPixelBytes = kMaxImageBytes);
bool decodeJpeg(InputStream& stream, Image& out, std::string* failure = nullptr,
                uint64_t maxPixelBytes = kMaxImageBytes);

// Null when an image of this size may be decoded, else why not. Checked
// right after a header is read, before any pixel buffer is allocated.
const char* imageSizeProblem(uint64_t width, uint64_t height, uint32_t bytesPerPixel,
                             uint64_t maxPixelBytes = kMaxImageBytes);

} // namespace vantolux
