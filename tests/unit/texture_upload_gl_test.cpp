// Textures on the headless context: creation on first bind, the uploaded mip
// levels and their contents, internal formats, and deletion.
#include <gtest/gtest.h>

#include <random>

#include "render/OpenGL.h"
#include "render/TextureResample.h"
#include "render/TextureUpload.h"
#include "support/HeadlessContext.h"

namespace vantolux {
namespace {

using test::HeadlessContext;

// Fills the texture with repeatable noise: the same seed gives the same bytes on every platform.
// The pixel buffer gets exactly the size that the dimensions and format call for, so the texture
// counts as undamaged.
void fill(Texture& texture, uint32_t width, uint32_t height, TextureFormat format, uint32_t seed = 1) {
    texture.width = width;
    texture.height = height;
    texture.format = format;
    texture.pixels.resize(size_t(width) * height * bytesPerPixel(format));
    std::mt19937 random(seed);
    for (uint8_t& p : texture.pixels) p = uint8_t(random());
}

GLint levelParameter(GLint level, GLenum name) {
    // A query that GL rejects leaves the variable alone, so -1 shows a failed call and cannot be
    // taken for a real size or format.
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint textureParameter(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// One level of the bound texture, tightly packed, in the texture's format.
std::vector<uint8_t> readLevel(GLint level, TextureFormat format) {
    const GLint width = levelParameter(level, GL_TEXTURE_WIDTH), height = levelParameter(level, GL_TEXTURE_HEIGHT);
    std::vector<uint8_t> pixels(size_t(width) * height * bytesPerPixel(format));
    // GL pads rows to 4 bytes by default. A luminance row 3 texels wide would then take 4 bytes,
    // and glGetTexImage would write past the end of the tightly sized vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format == kLuminance ? GL_LUMINANCE : format == kRGBA ? GL_RGBA : GL_RGB,
                  GL_UNSIGNED_BYTE, pixels.data());
    // Goes back to GL's initial value of 4, not to whatever was set before the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// Walks the levels of the bound texture until one has no width, which is how GL reports a level
// that was not uploaded. A gap in the chain thus ends the list early and fails the comparison with
// the plan. Sixteen levels are enough for a side of 32768.
std::vector<MipLevelSize> uploadedLevels() {
    std::vector<MipLevelSize> levels;
    for (GLint level = 0; level < 16; ++level) {
        const GLint width = levelParameter(level, GL_TEXTURE_WIDTH);
        if (width <= 0) break;
        levels.push_back({uint32_t(width), uint32_t(levelParameter(level, GL_TEXTURE_HEIGHT))});
    }
    return levels;
}

// Sets OpenGL/Driver/TextureColourDepth for one test and puts it back to the
// driver default afterwards.
class ColourDepthSetting {
public:
    explicit ColourDepthSetting(int32_t depth) { writeSetting(settingsRoot(), "OpenGL/Driver/TextureColourDepth", depth); }
    // Runs on every way out of the scope, also when an ASSERT returns early, so a later test does
    // not inherit the depth.
    ~ColourDepthSetting() { writeSetting(settingsRoot(), "OpenGL/Driver/TextureColourDepth", 0); }
};

// Compression is off unless a test turns it on: compressed levels are lossy
// and cannot be compared texel by texel.
class TextureUploadTest : public ::testing::Test {
protected:
    void SetUp() override { OpenGL::enabled().ARB_texture_compression = false; }
    // Made with the fixture and destroyed after the test body. Textures local to a test are
    // therefore destroyed while the context still exists, which their GL clean-up needs.
    HeadlessContext context{8, 8};
};

} // namespace

// Compression overrides the depth. Without it, 32 asks for sized 8-bit formats, and 16 changes RGB
// alone, while luminance and RGBA keep their unsized formats. A depth with no rule of its own,
// such as 24, gives the same as 0.
TEST(TextureInternalFormat, TableBySettingAndFormat) {
    struct Case {
        bool compression;
        int32_t depth;
        GLenum luminance, rgba, rgb;
    };
    const Case cases[] = {
        {true, 32, GL_COMPRESSED_LUMINANCE_ARB, GL_COMPRESSED_RGBA_ARB, GL_COMPRESSED_RGB_ARB},
        {true, 0, GL_COMPRESSED_LUMINANCE_ARB, GL_COMPRESSED_RGBA_ARB, GL_COMPRESSED_RGB_ARB},
        {false, 32, GL_LUMINANCE8, GL_RGBA8, GL_RGB8},
        {false, 16, GL_LUMINANCE, GL_RGBA, GL_RGB5},
        {false, 0, GL_LUMINANCE, GL_RGBA, GL_RGB},
        {false, 24, GL_LUMINANCE, GL_RGBA, GL_RGB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textureInternalFormat(kLuminance, c.compression, c.depth), c.luminance) << c.depth;
        EXPECT_EQ(textureInternalFormat(kRGBA, c.compression, c.depth), c.rgba) << c.depth;
        EXPECT_EQ(textureInternalFormat(kRGB, c.compression, c.depth), c.rgb) << c.depth;
    }
}

TEST_F(TextureUploadTest, FirstBindCreatesTheWholeChainWithItsFilters) {
    ASSERT_TRUE(context.initialised());
    Texture texture;
    fill(texture, 300, 200, kRGB);
    texture.bind();
    ASSERT_NE(texture.textureName, 0u);
    EXPECT_TRUE(glIsTexture(texture.textureName));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture.textureName);
    // For 300 x 200 the plan starts at 256 x 128 and goes down to 1 x 1. With a mipmap filter GL
    // treats a texture with a missing level as incomplete, so the whole chain matters and not just
    // level 0.
    EXPECT_EQ(uploadedLevels(), planMipChain(300, 200, maxTextureSize()).levels);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // GL keeps an error until it is asked for, so this one check covers the bind and the queries
    // above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureUploadTest, EveryLevelHoldsTheFullImageResampled) {
    struct Case {
        uint32_t width, height;
        TextureFormat format;
    };
    // Odd sizes resample level 0; power-of-two sizes upload it as it is.
    // Narrow RGB and luminance rows are not 4-byte aligned.
    const Case cases[] = {{6, 5, kRGB}, {8, 2, kRGB}, {3, 7, kLuminance}, {2, 2, kRGBA}, {5, 3, kRGBA}};
    for (const Case& c : cases) {
        Texture texture;
        // The seed depends on the size, 65 for 6 x 5, so the cases do not share their noise.
        fill(texture, c.width, c.height, c.format, c.width * 10 + c.height);
        texture.bind();
        const MipChain chain = planMipChain(c.width, c.height, maxTextureSize());
        // Must stop the test on a mismatch, since the loop below reads back every planned level
        // and would otherwise ask for levels that do not exist.
        ASSERT_EQ(uploadedLevels(), chain.levels) << c.width << "x" << c.height;
        for (size_t level = 0; level < chain.levels.size(); ++level) {
            const MipLevelSize size = chain.levels[level];
            std::vector<uint8_t> expected(size_t(size.width) * size.height * bytesPerPixel(c.format));
            // Each expected level is taken from the full image. Shrinking the already truncated
            // level above would lose a little at each step and give other bytes.
            resampleBox(texture.pixels.data(), c.width, c.height, bytesPerPixel(c.format), expected.data(),
                        size.width, size.height);
            EXPECT_EQ(readLevel(GLint(level), c.format), expected)
                << c.width << "x" << c.height << " format " << c.format << " level " << level;
        }
    }
}

TEST_F(TextureUploadTest, EmptyTextureIsOneBlackTexel) {
    Texture texture;  // what a failed decode leaves
    texture.bind();
    EXPECT_EQ(uploadedLevels(), (std::vector<MipLevelSize>{{1, 1}}));
    // Starts with a value that is not expected, so a read that writes nothing cannot pass. The
    // expected alpha of 255 makes the texel opaque black, not transparent.
    std::vector<uint8_t> texel(4, 0xAB);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    EXPECT_EQ(texel, (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST_F(TextureUploadTest, PixelsThatDoNotMatchTheSizeUploadAsEmpty) {
    Texture texture;
    fill(texture, 4, 4, kRGB);
    // A 4 x 4 RGB image needs 48 bytes. With only 10 the upload must fall back to the single black
    // texel of an empty texture.
    texture.pixels.resize(10);  // damaged: must not be read past its end
    texture.bind();
    EXPECT_EQ(uploadedLevels(), (std::vector<MipLevelSize>{{1, 1}}));
    EXPECT_EQ(readLevel(0, kRGB), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(TextureUploadTest, MaximumTextureSizeLimitsLevelZero) {
    Texture texture;
    fill(texture, 2048, 2048, kLuminance);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Called directly instead of through bind(), because the limit is an argument here. It uploads
    // to whatever texture is bound, so the test makes, binds and deletes the name itself.
    uploadMipChain(texture, 512);
    const std::vector<MipLevelSize> levels = uploadedLevels();
    // From 512 down to 1 by halving is ten levels.
    ASSERT_EQ(levels.size(), 10u);
    EXPECT_EQ(levels.front(), (MipLevelSize{512, 512}));
    EXPECT_EQ(levels.back(), (MipLevelSize{1, 1}));
    glDeleteTextures(1, &name);
}

TEST_F(TextureUploadTest, UnpackAlignmentIsRestored) {
    // 8 is neither GL's initial 4 nor the 1 that tightly packed rows call for. An upload that
    // leaves its own value behind, or that just resets to 4, is caught.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    Texture texture;
    fill(texture, 3, 3, kRGB);
    texture.bind();
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(TextureUploadTest, LiveTextureIsOnlyBoundAgain) {
    Texture texture;
    fill(texture, 4, 4, kRGB);
    texture.bind();
    const GLuint name = texture.textureName;
    // Changing the pixels shows whether the second bind uploads again.
    std::vector<uint8_t> first = readLevel(0, kRGB);
    std::fill(texture.pixels.begin(), texture.pixels.end(), uint8_t(7));
    // Without this the texture would still be bound from the first call, and a second bind() that
    // did nothing would pass.
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.bind();
    EXPECT_EQ(texture.textureName, name);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), name);
    EXPECT_EQ(readLevel(0, kRGB), first);
}

TEST_F(TextureUploadTest, UncacheDeletesAndTheNextBindUploadsAgain) {
    Texture texture;
    fill(texture, 4, 4, kRGB);
    texture.bind();
    const GLuint name = texture.textureName;
    texture.uncache();
    EXPECT_EQ(texture.textureName, 0u);
    EXPECT_FALSE(glIsTexture(name));
    // The next bind uploads from these pixels, so dropping them together with the GL name would
    // lose the image: 4 x 4 x 3 = 48 bytes.
    ASSERT_EQ(texture.pixels.size(), 48u);  // the pixels stay

    std::fill(texture.pixels.begin(), texture.pixels.end(), uint8_t(9));
    texture.bind();
    // GL may hand out the same number again, so the test asks only for a name that is not zero.
    EXPECT_NE(texture.textureName, 0u);
    EXPECT_EQ(readLevel(0, kRGB), std::vector<uint8_t>(48, 9));
}

TEST_F(TextureUploadTest, NameThatIsNoLongerLiveIsMadeAgain) {
    Texture texture;
    fill(texture, 2, 2, kRGB);
    texture.bind();
    const GLuint stale = texture.textureName;
    // The texture object still holds the old number, so a name other than zero does not prove that
    // the GL texture exists.
    glDeleteTextures(1, &stale);  // as when the context that made it is gone
    texture.bind();
    EXPECT_TRUE(glIsTexture(texture.textureName));
    // Binding an unused name is enough to make glIsTexture true. The two levels, 2 x 2 and 1 x 1,
    // prove that the image was uploaded again as well.
    EXPECT_EQ(uploadedLevels().size(), 2u);
}

TEST_F(TextureUploadTest, DestroyingATextureDeletesItsGLTexture) {
    GLuint name = 0;
    {
        Texture texture;
        fill(texture, 2, 2, kRGB);
        texture.bind();
        // Copied out because the texture object is gone when the name is checked.
        name = texture.textureName;
        ASSERT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureUploadTest, ColourDepthSettingChoosesTheInternalFormat) {
    struct Case {
        int32_t depth;
        TextureFormat format;
        GLint internalFormat;
    };
    const Case cases[] = {{32, kRGB, GL_RGB8}, {32, kRGBA, GL_RGBA8}, {32, kLuminance, GL_LUMINANCE8},
                          {16, kRGB, GL_RGB5}, {16, kRGBA, GL_RGBA},  {0, kRGB, GL_RGB}};
    for (const Case& c : cases) {
        // Must be in place before bind(), which chooses the format during the upload. It goes back
        // to the default at the end of each pass.
        ColourDepthSetting setting(c.depth);
        Texture texture;
        fill(texture, 4, 4, c.format);
        texture.bind();
        // Every level, not only the first, gets the chosen format.
        for (GLint level = 0; level < 3; ++level)
            EXPECT_EQ(levelParameter(level, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat)
                << "depth " << c.depth << " format " << c.format << " level " << level;
    }
}

TEST_F(TextureUploadTest, CompressionInUseUploadsCompressedLevels) {
    if (!OpenGL::supported().ARB_texture_compression) GTEST_SKIP() << "no texture compression here";
    // SetUp has switched this off, so it must be set here, before the bind.
    OpenGL::enabled().ARB_texture_compression = true;
    ColourDepthSetting setting(32);  // compression wins over the setting
    Texture texture;
    fill(texture, 16, 16, kRGBA);
    texture.bind();
    // The driver reports the compressed format it picked for the generic one.
    for (GLint level = 0; level < 5; ++level)
        EXPECT_EQ(levelParameter(level, GL_TEXTURE_COMPRESSED_ARB), GL_TRUE) << "level " << level;
    EXPECT_EQ(uploadedLevels().size(), 5u);
}

} // namespace vantolux
