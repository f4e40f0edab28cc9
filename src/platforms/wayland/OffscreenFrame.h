#pragma once
#include <cstdint>

#include "seams/DisplayModes.h"

namespace vantolux {

// The saver's one window on Wayland is a framebuffer object the size of the
// virtual screen: every view of the frame is drawn into it once, and each
// output's part is then copied to that output's surface. Its colour,
// 24-bit depth and 8-bit stencil match what the context logic is told.
class OffscreenFrame {
public:
    // Loads the framebuffer entry points of the current context; false when
    // the context has none.
    bool load();
    // Makes (or resizes) the buffers and binds the frame for drawing.
    // False when the driver refuses the size.
    bool bind(uint32_t width, uint32_t height);
    // Copies `part` (y down from the frame's top) into the current surface's
    // own framebuffer of `width` × `height`, then binds the frame again.
    void copyTo(const MonitorRect& part, uint32_t width, uint32_t height);
    // Deletes the buffers (the context must be current).
    void release();

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

private:
    uint32_t framebuffer_ = 0;
    uint32_t colour_ = 0;
    uint32_t depthStencil_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

} // namespace vantolux
