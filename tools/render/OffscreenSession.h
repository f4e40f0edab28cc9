#pragma once
#include <cstdint>

#include "platforms/headless/OSMesaGLLoader.h"
#include "platforms/headless/OSMesaPixelFormatDriver.h"
#include "platforms/headless/OffscreenWindow.h"
#include "platforms/headless/RecordingMessageBox.h"

namespace vantolux::render {

// The program's OpenGL context on an offscreen window: the same Initialise,
// Resize and Finalise a screen-saver window goes through, rendered by OSMesa.
class OffscreenSession {
public:
    OffscreenSession(uint32_t width, uint32_t height);
    ~OffscreenSession();
    OffscreenSession(const OffscreenSession&) = delete;
    OffscreenSession& operator=(const OffscreenSession&) = delete;

    bool hasContext() const { return hasContext_; }
    uint32_t width() const { return window_.width(); }
    uint32_t height() const { return window_.height(); }
    // The finished frame, RGBA8, rows top first.
    const uint8_t* finishFrame();

private:
    OffscreenWindow window_;
    OSMesaPixelFormatDriver driver_;
    OSMesaGLLoader loader_;
    RecordingMessageBox messageBox_;
    bool hasContext_ = false;
};

} // namespace vantolux::render
