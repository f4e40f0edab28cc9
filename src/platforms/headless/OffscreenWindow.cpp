/*
 * Keeps a registry from handle to live window, filled by the constructor and emptied by the
 * destructor, so the handle of a destroyed window finds null instead of a dangling pointer.
 */
#include "platforms/headless/OffscreenWindow.h"

#include <cstddef>
#include <map>

namespace vantolux {
namespace {

std::map<uintptr_t, OffscreenWindow*>& liveWindows() {
    static std::map<uintptr_t, OffscreenWindow*> windows;
    return windows;
}

uintptr_t nextHandle() {
    static uintptr_t last = 0;
    // Incremented before use, so the first handle is 1 and 0 stays free to mean no window.
    return ++last;
}

} // namespace

OffscreenWindow::OffscreenWindow(uint32_t width, uint32_t height)
    : handle_(nextHandle()), width_(width), height_(height), buffer_(std::size_t(width) * height * 4) {
    liveWindows()[handle_] = this;
}

OffscreenWindow::~OffscreenWindow() { liveWindows().erase(handle_); }

OffscreenWindow* OffscreenWindow::fromHandle(uintptr_t handle) {
    auto found = liveWindows().find(handle);
    return found == liveWindows().end() ? nullptr : found->second;
}

bool OffscreenWindow::setPixelFormat(int format) {
    // Zero means not set yet; asking again for the same format succeeds.
    if (pixelFormat_ != 0 && pixelFormat_ != format) return false;
    pixelFormat_ = format;
    return true;
}

} // namespace vantolux
