#pragma once
// The camera-flight theme: plays the scene's animation through one of its
// cameras, chosen in the settings or at random at start and each time the
// animation starts over.
#include <cstdint>

#include "themes/Theme.h"
#include "themes/ThemeClock.h"

namespace vantolux {

class Theme_Movie final : public Theme {
public:
    static constexpr uint16_t kDialogTemplate = 346;
    static constexpr const char* kCameraSetting = "Theme/Movie/Camera";
    // The setting's value for a random camera.
    static constexpr int32_t kRandomCamera = -1;

    // Dialog 346's camera list (the shadows check box is shared).
    static constexpr int kCameraList = 1015;

    // Writes the setting default.
    Theme_Movie();

    // Both choose the camera.
    void initialise() override;
    void update() override;
    void finalise() override {}
    void frame() override;
    int dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    uint16_t dialogTemplate() override { return kDialogTemplate; }
    int32_t previewHeight() override { return 260; }
    int32_t previewWidth() override { return 320; }
    int32_t previewLeft() override { return 12; }
    int32_t previewTop() override { return 12; }
    void writeSelector(OutputStream& stream) override;
    void readData(InputStream&) override {}

    // Everything of a frame but drawing: the clock, and a new random camera
    // when a new animation cycle begins. Returns the scene frame to draw.
    uint32_t advance();

    const ThemeClock& clock() const { return clock_; }
    uint64_t lastCycle() const { return lastCycle_; }

private:
    void chooseCamera();
    void pickRandomCamera();

    ThemeClock clock_;
    uint64_t lastCycle_ = 0;
};

} // namespace vantolux
