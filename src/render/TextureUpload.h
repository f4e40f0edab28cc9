#pragma once
// Turning a Texture's pixels into an OpenGL texture: the internal-format
// choice and the mip-chain upload that Texture::bind runs.
#include <cstdint>

#include "render/GLHeaders.h"
#include "render/Texture.h"

namespace vantolux {

// The internal format a level is uploaded with: compressed formats when
// texture compression is in use, else by the texture colour-depth setting
// (32, 16, anything else for the driver's choice).
GLenum textureInternalFormat(TextureFormat format, bool compression, int32_t colourDepth);

// GL_MAX_TEXTURE_SIZE of the current context.
uint32_t maxTextureSize();

// Uploads every level, down to 1 × 1, into the texture bound to GL_TEXTURE_2D;
// levels above level 0 are always resampled from the full image. An empty
// texture uploads one black texel.
void uploadMipChain(const Texture& texture, uint32_t maxTextureSize);

} // namespace vantolux
