#pragma once
// The turning-scene theme: the whole scene turns about its centre like a
// logo while it drifts across the view and bounces off the view's edges. It
// moves no model; every frame it rewrites the first key of camera 0.
#include <array>
#include <cstdint>

#include "render/Camera.h"
#include "scene/Types.h"
#include "themes/CapSteps.h"
#include "themes/Theme.h"
#include "themes/ThemeClock.h"

namespace vantolux {

// The drift of the scene inside a square of half-size 10, bouncing off its
// four walls; it moves one step per 1/60 s a displayed frame stands for at
// the configured frame cap (one per frame at 60 or more, see CapSteps).
class LogoDrift {
public:
    // A wall: unit normal pointing into the box and the plane constant, so the
    // signed distance of p is normal · p + constant (positive inside).
    struct Wall {
        Vec3 normal;
        float constant;
    };
    static const std::array<Wall, 4> kWalls;
    // How far inside a wall a hit leaves the offset.
    static constexpr float kMargin = 1.1f;

    // One frame's step at drift speed S (0 to 1): at most one wall is hit,
    // and the rest of the step after a hit is dropped.
    void step(float speed);

    Vec3 offset{0.0f};
    Vec3 direction{0.0f};
};

// Where the eye of camera 0 goes for one frame.
struct LogoView {
    Vec3 centre;       // of the scene's bounding sphere
    float radius;      // of that sphere
    float angle;       // turn angle A, radians
    float size;        // Z, 0 to 1: share of the view the sphere fills
    Vec3 driftOffset;  // inside the drift box, ±8.9
};

// Turn period in milliseconds for a Rotation fraction R: 10500 at 0, 500 at 1.
uint32_t logoTurnPeriod(float rotation);
// Turn angle after `elapsed` milliseconds with that period.
float logoTurnAngle(uint32_t elapsed, uint32_t period);
// Rewrites `state` (the first key of camera 0) for the view: the eye circles
// the centre in the x–y plane at the distance that makes the sphere fill the
// share Z of the view height, shifted by the drift; near and far enclose the
// sphere and the field of view becomes 45 degrees.
void aimLogoCamera(CameraState& state, const LogoView& view);

class Theme_Logo final : public Theme {
public:
    static constexpr uint16_t kDialogTemplate = 348;
    static constexpr const char* kRotationSetting = "Theme/Logo/Rotation";
    static constexpr const char* kSpeedSetting = "Theme/Logo/Speed";
    static constexpr const char* kSizeSetting = "Theme/Logo/Size";

    // Dialog 348's own controls (the shadows check box is shared).
    enum Control : int32_t {
        kRotationTrackbar = 1009,
        kSpeedTrackbar = 1008,
        kSizeTrackbar = 1007,
    };

    // Writes the setting defaults.
    Theme_Logo();

    void initialise() override;
    void finalise() override {}
    void update() override {}
    void frame() override;
    int dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    uint16_t dialogTemplate() override { return kDialogTemplate; }
    int32_t previewHeight() override { return 260; }
    int32_t previewWidth() override { return 260; }
    int32_t previewLeft() override { return 12; }
    int32_t previewTop() override { return 12; }
    void writeSelector(OutputStream& stream) override;
    void readData(InputStream&) override {}

    // Everything of a frame but drawing: clock, turn, drift step and camera 0's
    // first key. Returns the scene frame to draw.
    uint32_t advance();

    const LogoDrift& drift() const { return drift_; }
    const Vec3& sceneCentre() const { return sceneCentre_; }
    float sceneRadius() const { return sceneRadius_; }
    const ThemeClock& clock() const { return clock_; }

private:
    LogoDrift drift_;
    CapSteps steps_;
    Vec3 sceneCentre_{0.0f};
    float sceneRadius_ = 0.0f;
    ThemeClock clock_;
};

} // namespace vantolux
