/*
 * Brings up the program-wide OpenGL state on an offscreen window and reads its pixels back. The
 * constructor installs the platform objects and settings before initialising, and the destructor
 * undoes this in reverse. Pixel reads share one block reader and convert OpenGL's bottom-up rows
 * to top-down coordinates.
 */
#include "support/HeadlessContext.h"

#include <algorithm>
#include <stdexcept>

#include "render/OpenGL.h"

namespace vantolux::test {
namespace {

// Reads a block of the colour buffer, bottom row first as OpenGL gives it,
// with default packing whatever the test left set.
void readBlock(int x, int y, int width, int height, uint8_t* out) {
    glFinish();
    // Saves the caller's packing state, which the matching pop restores after the read.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glPopClientAttrib();
}

} // namespace

// The casts to int matter: a uint8_t would be streamed as a character.
void PrintTo(const Rgba& colour, std::ostream* out) {
    *out << "rgba(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", " << int(colour.a)
         << ")";
}

HeadlessContext::HeadlessContext(uint32_t width, uint32_t height, SettingsNode* settings)
    : window_(width, height) {
    // Throwing here, before any global is touched, leaves the live context alone, as this object's
    // destructor will not run.
    if (OpenGL::hasContext()) throw std::logic_error("HeadlessContext: another context is still alive");
    if (!settings) {
        ownSettings_ = std::make_unique<SettingsNode>();
        settings = ownSettings_.get();
    }
    OpenGL::setPlatform(&driver_, &loader_, &messageBox_);
    OpenGL::useSettings(settings);
    initialised_ = OpenGL::Initialise(window_.handle());
    OpenGL::Resize(width, height);
}

HeadlessContext::~HeadlessContext() {
    // Finalise comes first, while the driver and loader are still installed; the global pointers
    // are then cleared before the members they refer to are destroyed.
    OpenGL::Finalise();
    OpenGL::useSettings(nullptr);
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
}

std::vector<uint8_t> HeadlessContext::pixels() const {
    const size_t rowBytes = size_t(width()) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * height());
    // After a failed initialisation the result is a zero-filled image of the full size.
    if (!initialised_ || bottomUp.empty()) return bottomUp;
    readBlock(0, 0, int(width()), int(height()), bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (uint32_t row = 0; row < height(); ++row)
        std::copy_n(&bottomUp[(height() - 1 - row) * rowBytes], rowBytes, &topDown[row * rowBytes]);
    return topDown;
}

Rgba HeadlessContext::pixel(uint32_t x, uint32_t y) const {
    if (!initialised_ || x >= width() || y >= height()) throw std::out_of_range("HeadlessContext::pixel");
    uint8_t rgba[4] = {};
    // Flips y: at height 64, row 0 from the top is OpenGL row 63.
    readBlock(int(x), int(height() - 1 - y), 1, 1, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

Rgba HeadlessContext::pixelIn(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) const {
    const size_t at = (size_t(y) * width() + x) * 4;
    // The size check also catches a buffer too short for this window's dimensions.
    if (x >= width() || y >= height() || at + 4 > pixels.size()) throw std::out_of_range("HeadlessContext::pixelIn");
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

} // namespace vantolux::test
