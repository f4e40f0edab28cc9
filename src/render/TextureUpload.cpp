/*
 * Gives each texture a live OpenGL name and fills it with a complete mip chain. Binding reuses a
 * name the current context still knows; otherwise it makes one, binds it and only then uploads,
 * because glTexImage2D writes to whatever is bound to GL_TEXTURE_2D. The upload plans the level
 * sizes, resamples levels into one shared scratch buffer and picks the internal format from the
 * compression state and the colour-depth setting.
 */
#include "render/TextureUpload.h"

#include "render/OpenGL.h"
#include "render/TextureResample.h"
#include "settings/SettingsNode.h"

namespace vantolux {

namespace {

GLenum pixelFormat(TextureFormat format) {
    return format == kLuminance ? GL_LUMINANCE : format == kRGBA ? GL_RGBA : GL_RGB;
}

// Read without creating the node: uploading must not add settings that the
// user never chose and the driver dialog would then persist.
int32_t textureColourDepth() {
    // Walks down one node per name and gives 0 at the first missing one, which
    // textureInternalFormat treats like any depth other than 16 or 32.
    const SettingsNode* node = &settingsRoot();
    for (const char* name : {"OpenGL", "Driver", "TextureColourDepth"})
        if (!(node = node->find(name))) return 0;
    return node->integer();
}

void deleteTextureName(uint32_t name) { glDeleteTextures(1, &name); }

} // namespace

// Compression wins over the colour depth. For kRGBA without compression, 32 gives GL_RGBA8, while
// 16 and 0 both give plain GL_RGBA.
GLenum textureInternalFormat(TextureFormat format, bool compression, int32_t colourDepth) {
    if (compression)
        return format == kLuminance ? GL_COMPRESSED_LUMINANCE_ARB
               : format == kRGBA    ? GL_COMPRESSED_RGBA_ARB
                                    : GL_COMPRESSED_RGB_ARB;
    if (colourDepth == 32) return format == kLuminance ? GL_LUMINANCE8 : format == kRGBA ? GL_RGBA8 : GL_RGB8;
    // Only RGB gets a sized 16-bit format here; the other two leave the precision to the driver.
    if (colourDepth == 16) return format == kLuminance ? GL_LUMINANCE : format == kRGBA ? GL_RGBA : GL_RGB5;
    return pixelFormat(format);
}

uint32_t maxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // The fallback of 1 keeps a usable limit when the query leaves size at 0.
    return size > 0 ? uint32_t(size) : 1;
}

void uploadMipChain(const Texture& texture, uint32_t maxSize) {
    const uint32_t channels = bytesPerPixel(texture.format);
    // A texture whose pixels do not match its size is treated as empty
    // rather than read past its buffer.
    const bool whole = texture.pixels.size() == size_t(texture.width) * texture.height * channels;
    // A zero size plans a single 1 × 1 level, for which the resampler takes no pixels and writes
    // zeros.
    const uint32_t width = whole ? texture.width : 0, height = whole ? texture.height : 0;
    const MipChain chain = planMipChain(width, height, maxSize);

    // Rows are tightly packed; widths of 1 or 2 texels would otherwise be
    // read with the default 4-byte row alignment.
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const MipLevelSize& top = chain.levels.front();
    ScratchArray<uint8_t> scratch;
    // Level 0 is the largest, so this one allocation serves the whole chain. A 300 × 200 RGB image
    // under a limit of 1024 starts at 256 × 128, which needs 98304 bytes.
    scratch.resize(size_t(top.width) * top.height * channels);
    BoxResampler resampler(texture.pixels.data(), width, height, channels);
    const bool compression = OpenGL::enabled().ARB_texture_compression;
    for (size_t level = 0; level < chain.levels.size(); ++level) {
        const MipLevelSize& size = chain.levels[level];
        const uint8_t* pixels = scratch.data();
        if (level == 0 && chain.levelZeroIsSource) {
            pixels = texture.pixels.data();
        } else {
            resampler.resample(size.width, size.height, scratch.data());
        }
        const GLenum internalFormat = textureInternalFormat(texture.format, compression, textureColourDepth());
        // OpenGL copies the pixels before this returns, so the next level may overwrite the
        // scratch buffer.
        glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(internalFormat), GLsizei(size.width), GLsizei(size.height), 0,
                     pixelFormat(texture.format), GL_UNSIGNED_BYTE, pixels);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
}

void Texture::bind() {
    // glIsTexture rejects a name the current context does not know, so such a texture is uploaded
    // again under a new name.
    if (textureName != 0 && glIsTexture(textureName)) {
        glBindTexture(GL_TEXTURE_2D, textureName);
        return;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return;  // no current context: nothing can be made
    textureName = name;
    setTextureNameDeleter(deleteTextureName);
    glBindTexture(GL_TEXTURE_2D, textureName);
    uploadMipChain(*this, maxTextureSize());
    // This filter samples the smaller levels, so the texture is complete only with every level
    // down to 1 × 1 uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void Texture::uncache() {
    // glDeleteTextures ignores the name 0, so a texture that was not uploaded can pass through
    // here; the zeroed name makes the next bind upload afresh.
    glDeleteTextures(1, &textureName);
    textureName = 0;
}

} // namespace vantolux
