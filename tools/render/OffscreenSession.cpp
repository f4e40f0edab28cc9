#include "render/OffscreenSession.h"

#include "render/OpenGL.h"

namespace vantolux::render {

OffscreenSession::OffscreenSession(uint32_t width, uint32_t height) : window_(width, height) {
    OpenGL::setPlatform(&driver_, &loader_, &messageBox_);
    hasContext_ = OpenGL::Initialise(window_.handle());
    if (hasContext_) OpenGL::Resize(width, height);
}

OffscreenSession::~OffscreenSession() {
    OpenGL::Finalise();
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
}

const uint8_t* OffscreenSession::finishFrame() {
    // The context draws straight into the window's buffer, top row first.
    glFinish();
    return window_.buffer();
}

} // namespace vantolux::render
