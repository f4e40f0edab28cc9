#pragma once
#include <cstdint>
#include <vector>

namespace vantolux {

// The caption picture: 128 × 16 RGB pixels, rows top first, the word
// LOADING in white capitals on black.
constexpr uint32_t kCaptionWidth = 128;
constexpr uint32_t kCaptionHeight = 16;
const std::vector<uint8_t>& loadingCaptionPixels();

// What a window shows while the scene is uploaded: the caption and a
// progress bar. Needs the window's OpenGL context to be current.
class LoadingScreen {
public:
    // Uploads the caption as a mip-mapped texture.
    void create();
    // Deletes the caption texture.
    void destroy();
    // Draws the screen for `percentage` (0 to 100) and leaves OpenGL's state
    // as it found it.
    void draw(uint32_t percentage);

    uint32_t captionTexture() const { return texture_; }

private:
    uint32_t texture_ = 0;
};

} // namespace vantolux
