#pragma once
#include <cstdint>
#include <vector>

namespace vantolux {

// A window without a screen: an RGBA8 buffer the headless context renders
// into. Its handle is a small number, as a window handle would be; the
// headless pixel-format driver finds the window by it. Main thread only.
class OffscreenWindow {
public:
    OffscreenWindow(uint32_t width, uint32_t height);
    ~OffscreenWindow();
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    // The live window with this handle, null when there is none.
    static OffscreenWindow* fromHandle(uintptr_t handle);

    uintptr_t handle() const { return handle_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint8_t* buffer() { return buffer_.data(); }

    // Like a window's pixel format: set once, then fixed.
    int pixelFormat() const { return pixelFormat_; }
    bool setPixelFormat(int format);

private:
    uintptr_t handle_;
    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> buffer_;
    int pixelFormat_ = 0;
};

} // namespace vantolux
