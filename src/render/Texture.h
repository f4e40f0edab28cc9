#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/DefaultInitAllocator.h"
#include "io/InputStream.h"

namespace vantolux {

class HttpClient;

enum TextureFormat : uint32_t { kLuminance = 0, kRGBA = 1, kRGB = 2 };

inline uint32_t bytesPerPixel(TextureFormat format) { return format == kLuminance ? 1 : format == kRGBA ? 4 : 3; }

// Decoded pixels of one image: rows top first, tightly packed. Either exactly
// width × height × bytesPerPixel(format) bytes, or empty with 0 × 0. The
// decoders size the buffer without clearing it and then write every byte.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    TextureFormat format = kRGB;
    UninitializedBytes pixels;
};

// One image of the scene, decoded at load time and kept as plain pixels for
// the whole run; the OpenGL object is made from them when first bound.
class Texture {
public:
    Texture() = default;
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Reads one texture record (download address, opaque byte, format tag,
    // image file) and decodes its image, then tries the download if any.
    // `pixelBudget`, when given, is the pixel memory the package's textures
    // may still take; an image beyond it fails like a damaged one, and what
    // this texture keeps is taken from it. Returns whether the texture was
    // left without pixels (it draws black) because its image did not fit in
    // what was left of the budget.
    bool load(InputStream& stream, uint64_t* pixelBudget = nullptr);

    // Makes this the current GL_TEXTURE_2D texture, creating and uploading it
    // (the whole mip chain) first when its name is not a live texture.
    void bind();
    // Deletes the OpenGL texture; the pixels stay for a later upload.
    void uncache();

    uint32_t height = 0;
    uint32_t width = 0;
    UninitializedBytes pixels;
    TextureFormat format = kRGB;
    std::string downloadAddress;
    bool opaque = true;
    uint32_t textureName = 0;
};

// Where Texture::load fetches download addresses; null means downloads are
// not available (the image in the package is kept).
void setTextureHttpClient(HttpClient* client);
HttpClient* textureHttpClient();

// How a destroyed texture deletes its OpenGL texture. Texture::bind, the only
// place a name is made, registers it, so programs that only load scenes (the
// tools) need no OpenGL library.
void setTextureNameDeleter(void (*deleter)(uint32_t name));

} // namespace vantolux
