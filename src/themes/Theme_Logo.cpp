#include "themes/Theme_Logo.h"

#include <cmath>

#include "io/StreamFields.h"
#include "render/GLHeaders.h"
#include "render/Renderer.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "base/Log.h"

namespace vantolux {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kDriftBoxHalfSize = 10.0f;

float sliderFraction(const char* path) { return float(readSetting(settingsRoot(), path)) * 0.001f; }

LogoDrift::Wall wallThrough(const Vec3& normal, const Vec3& point) { return {normal, -glm::dot(normal, point)}; }

} // namespace

const std::array<LogoDrift::Wall, 4> LogoDrift::kWalls = {
    wallThrough(Vec3(-1, 0, 0), Vec3(kDriftBoxHalfSize, 0, 0)),
    wallThrough(Vec3(1, 0, 0), Vec3(-kDriftBoxHalfSize, 0, 0)),
    wallThrough(Vec3(0, -1, 0), Vec3(0, kDriftBoxHalfSize, 0)),
    wallThrough(Vec3(0, 1, 0), Vec3(0, -kDriftBoxHalfSize, 0)),
};

void LogoDrift::step(float speed) {
    const Vec3 travel = speed * direction;
    for (const Wall& wall : kWalls) {
        const float distance = glm::dot(wall.normal, offset) + wall.constant;
        const float approach = glm::dot(wall.normal, travel);
        // Only a wall being approached from no further than 1 unit outside
        // it; an offset far beyond a wall is left to drift on.
        if (!(approach < 0.0f && distance >= -1.0f)) continue;
        float t = 0.0f;
        if (distance > kMargin) {
            t = (kMargin - distance) / approach;
            if (t < 0.0f || t > 1.0f) continue;
        }
        offset += t * travel;
        direction = normalise(direction - 2.0f * glm::dot(direction, wall.normal) * wall.normal);
        direction.z = 0.0f;
        return;
    }
    offset += travel;
}

uint32_t logoTurnPeriod(float rotation) {
    const float period = (1.0f - rotation) * 10000.0f + 500.0f;
    // A Rotation beyond the slider's range (edited registry) would make the
    // period 0 or negative; it is held at 1 ms rather than dividing by zero.
    if (!(period >= 1.0f)) return 1;
    if (period >= 4294967295.0f) return UINT32_MAX;
    return uint32_t(period);
}

float logoTurnAngle(uint32_t elapsed, uint32_t period) {
    return float(elapsed % period) * kTwoPi / float(period);
}

void aimLogoCamera(CameraState& state, const LogoView& view) {
    const float r = view.radius;
    // Half the vertical field of view, read before it is rewritten: the
    // authored value on the first frame, 22.5 degrees after that.
    const float h = state.fieldOfView * 0.5f * kDegreesToRadians;
    const float eyeDistance = r + (1.0f - (0.9f * view.size + 0.1f)) * (10.0f * r - r);
    const float nearDistance = eyeDistance / std::sin(h) - eyeDistance;
    state.nearDistance = nearDistance;
    state.fieldOfView = 45.0f;
    state.farDistance = nearDistance + 2.0f * r;

    // The largest sideways shift at which the sphere still fits the view height.
    const float shift = (nearDistance + r) * std::tan(h) - r / std::cos(h);
    const float x = view.driftOffset.x * 0.1f * shift;
    const float y = view.driftOffset.y * 0.1f * shift;

    const Vec3 orbit = normalise(Vec3(std::cos(view.angle), -std::sin(view.angle), 0.0f));
    state.direction = -orbit;
    const Vec3 side = normalise(glm::cross(state.up, state.direction));
    state.position = view.centre + (nearDistance + r) * orbit + x * side + y * state.up;
}

Theme_Logo::Theme_Logo() {
    SettingsNode& root = settingsRoot();
    writeSetting(root, kRotationSetting, 500);
    writeSetting(root, kSpeedSetting, 500);
    writeSetting(root, kSizeSetting, 500);
}

void Theme_Logo::writeSelector(OutputStream& stream) { writeU32(stream, kThemeLogo); }

void Theme_Logo::initialise() {
    LogScope scope("Theme_Logo::Initialise()");
    glEnable(GL_LIGHT0);
    const SceneBounds bounds = sceneBounds();
    sceneCentre_ = bounds.centre;
    sceneRadius_ = bounds.radius;
    Log::message("Scene centre is %.2f %.2f %.2f", double(sceneCentre_.x), double(sceneCentre_.y),
                 double(sceneCentre_.z));
    Log::message("Scene bounding radius is %.2f", double(sceneRadius_));
    drift_.direction = normalise(Vec3(1.0f, 0.5f, 0.0f));
    steps_.start(settingsRoot());
}

uint32_t Theme_Logo::advance() {
    const float rotation = sliderFraction(kRotationSetting);
    const float speed = sliderFraction(kSpeedSetting);
    const float size = sliderFraction(kSizeSetting);
    clock_.resume();
    const uint32_t elapsed = clock_.elapsed();

    const float angle = logoTurnAngle(elapsed, logoTurnPeriod(rotation));
    for (uint32_t n = steps_.next(); n > 0; --n) drift_.step(speed);
    if (speed == 0.0f) drift_.offset = Vec3(0.0f);

    // Without a first key of camera 0, or without a model to measure (no
    // finite sphere), the authored views are left alone.
    SceneTables& s = scene();
    if (!s.cameras.empty() && !s.cameras[0]->keys.empty() && std::isfinite(sceneRadius_))
        aimLogoCamera(s.cameras[0]->keys.keyValue(0), {sceneCentre_, sceneRadius_, angle, size, drift_.offset});
    // The product elapsed × frames per second is formed in 64 bits, so the
    // animation does not jump back after 2^32 / fps milliseconds.
    return frameAt(elapsed);
}

void Theme_Logo::frame() { renderScene(advance()); }

} // namespace vantolux
