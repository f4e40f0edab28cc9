// Cost of turning a texture into an OpenGL texture with its full mip chain
// (Texture::bind: every level resampled from the full image) against
// gluBuild2DMipmaps on the same pixels (each level halved from the previous
// one), both on the headless context with the same internal format. Prints
// "ratio upload VALUE" (goal: at most 1.5).
#include <cmath>
#include <cstdio>
#include <functional>

#include "AlternatingRuns.h"
#include "render/OpenGL.h"
#include "render/TextureUpload.h"
#include "base/Log.h"
#include "support/HeadlessContext.h"

using namespace vantolux;

namespace {

constexpr uint32_t kSize = 1024;

// Photo-like content, so no level is trivially uniform.
void fillPhotoLike(Texture& texture) {
    texture.width = texture.height = kSize;
    texture.format = kRGB;
    texture.pixels.resize(size_t(kSize) * kSize * 3);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                const float wave = std::sin(float(x) * 0.01f * float(c + 1)) * std::cos(float(y) * 0.013f);
                texture.pixels[(size_t(y) * kSize + x) * 3 + c] = uint8_t(128 + 100 * wave + float((x * 7 + y * 13) % 24));
            }
}

void uploadThroughBind(Texture& texture) {
    texture.bind();
    glFinish();
    texture.uncache();
}

void uploadThroughGlu(const Texture& texture) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(textureInternalFormat(texture.format, false, 0)), GLsizei(texture.width),
                      GLsizei(texture.height), GL_RGB, GL_UNSIGNED_BYTE, texture.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glFinish();
    glDeleteTextures(1, &name);
}

} // namespace

int main() {
    Log::setConsole(nullptr);
    test::HeadlessContext context(16, 16);
    if (!context.initialised()) {
        std::fprintf(stderr, "no headless OpenGL context\n");
        return 1;
    }
    // Compressing would dominate both sides and measure the driver instead.
    OpenGL::enabled().ARB_texture_compression = false;

    Texture texture;
    fillPhotoLike(texture);
    const std::function<void()> ours = [&] { uploadThroughBind(texture); };
    const std::function<void()> glu = [&] { uploadThroughGlu(texture); };
    ours();
    glu();

    const bench::MedianSeconds times = bench::alternate(ours, glu);
    std::printf("upload %ux%u RGB with its mip chain: %.3f ms; gluBuild2DMipmaps: %.3f ms (%zu runs each)\n", kSize,
                kSize, times.first * 1e3, times.second * 1e3, times.runs);
    std::printf("ratio upload %.3f\n", times.first / times.second);
    return 0;
}
