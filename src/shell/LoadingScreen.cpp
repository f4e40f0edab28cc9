#include "shell/LoadingScreen.h"

#include <array>

#include "render/GLHeaders.h"

namespace vantolux {

namespace {

// 5 × 7 glyphs, one row per byte, the leftmost pixel in bit 4.
struct Glyph {
    char letter;
    std::array<uint8_t, 7> rows;
};
constexpr std::array<Glyph, 6> kGlyphs{{
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
}};
constexpr std::array<uint8_t, 7> kG{0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F};

const std::array<uint8_t, 7>& glyphRows(char letter) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.letter == letter) return glyph.rows;
    return kG;
}

// Each glyph pixel is drawn 2 × 2, one row of margin above, 12 pixels apart.
std::vector<uint8_t> renderCaption() {
    std::vector<uint8_t> pixels(kCaptionWidth * kCaptionHeight * 3, 0);
    const char* word = "LOADING";
    for (uint32_t letter = 0; word[letter] != '\0'; ++letter) {
        const auto& rows = glyphRows(word[letter]);
        for (uint32_t gy = 0; gy < 7; ++gy)
            for (uint32_t gx = 0; gx < 5; ++gx) {
                if (!(rows[gy] & (0x10 >> gx))) continue;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        const uint32_t x = 1 + letter * 12 + gx * 2 + dx;
                        const uint32_t y = 1 + gy * 2 + dy;
                        for (uint32_t c = 0; c < 3; ++c) pixels[(y * kCaptionWidth + x) * 3 + c] = 255;
                    }
            }
    }
    return pixels;
}

void quad(float left, float top, float right, float bottom) {
    glBegin(GL_QUADS);
    glVertex2f(left, top);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glEnd();
}

} // namespace

const std::vector<uint8_t>& loadingCaptionPixels() {
    static const std::vector<uint8_t> pixels = renderCaption();
    return pixels;
}

void LoadingScreen::create() {
    GLuint name = 0;
    glGenTextures(1, &name);
    texture_ = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, kCaptionWidth, kCaptionHeight, GL_RGB, GL_UNSIGNED_BYTE,
                      loadingCaptionPixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void LoadingScreen::destroy() {
    if (texture_ == 0) return;
    const GLuint name = texture_;
    glDeleteTextures(1, &name);
    texture_ = 0;
}

void LoadingScreen::draw(uint32_t percentage) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // A virtual 1280 × 1024 screen, y down, whatever the window's size.
    glOrtho(0.0, 1280.0, 1024.0, 0.0, -1.0, 1.0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(57.0f, 521.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(57.0f, 537.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(185.0f, 537.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(185.0f, 521.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);

    glLoadIdentity();
    glOrtho(0.0, 1.0, 1.0, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.0f, 0.05f, 0.0f);

    glColor3f(0.296875f, 0.3984375f, 0.39453125f);
    quad(0.045f, 0.49f, 0.955f, 0.51f);
    glColor3f(1.0f, 1.0f, 1.0f);
    quad(0.05f, 0.495f, 0.05f + float(percentage) * 0.009f, 0.505f);

    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glFinish();
}

} // namespace vantolux
