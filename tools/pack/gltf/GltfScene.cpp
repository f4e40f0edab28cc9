#include "pack/gltf/GltfScene.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "base/Files.h"
#include "pack/MeshBuild.h"
#include "settings/FrameRateSetting.h"

namespace vantolux::pack::gltf {

namespace {

constexpr float kFieldOfView = 45.0f;
// Seconds the Movie theme's orbit takes when the file has no longer animation.
constexpr uint32_t kOrbitSeconds = 12;

// The generated camera looks at the model's front (glTF's +z, the runtime's
// -y) turned this far to its side and from this far above: a three-quarter
// view shows a model's form better than a straight front view.
constexpr float kSideDegrees = 30.0f;
constexpr float kAboveDegrees = 20.0f;

// What the Logo theme's Size setting (0 to 1000) does: the eye stands where
// the scene's sphere fills the view height at 1000 and much less below.
constexpr const char* kLogoSizeSetting = "Theme/Logo/Size";
// The share of the view height an imported model's height fills under Logo.
constexpr float kLogoHeightShare = 0.8f;

CameraState framing(const Vec3& centre, float radius, float angle, float distance) {
    CameraState s{};
    const float above = glm::radians(kAboveDegrees);
    const Vec3 towardsEye(std::cos(above) * std::sin(angle), -std::cos(above) * std::cos(angle), std::sin(above));
    s.position = centre + towardsEye * distance;
    s.direction = -towardsEye;
    s.up = Vec3(0, 0, 1);
    s.fieldOfView = kFieldOfView;
    s.perspective = 1;
    s.nearDistance = std::max(distance - radius * 2.0f, distance * 0.01f);
    s.farDistance = distance + radius * 3.0f;
    s.orthoDistance = distance;
    return s;
}

// The Logo Size at which a model of this height inside a sphere of this
// radius fills kLogoHeightShare of the view height (at most the whole
// sphere). Inverts the theme's placement: the eye distance
// e = r (1 + 8.1 (1 - Z)), the centre seen from e / sin h - e + r, with the
// half field of view h of 22.5°.
int32_t logoSizeFor(float radius, float height) {
    const float h = glm::radians(22.5f);
    const float sphereShare = std::min(1.0f, kLogoHeightShare * 2.0f * radius / std::max(height, 1e-6f));
    const float sphereAngle = std::atan(sphereShare * std::tan(h));
    const float centreDistance = radius / std::sin(sphereAngle);
    const float eye = (centreDistance - radius) / (1.0f / std::sin(h) - 1.0f);
    const float size = 1.0f - (eye / radius - 1.0f) / 8.1f;
    return int32_t(std::lround(std::clamp(size, 0.0f, 1.0f) * 1000.0f));
}

} // namespace

void addDefaultStage(const ImportSummary& summary, uint32_t theme, uint32_t fps, AuthoredScene& out) {
    SceneTables& t = out.tables;
    const bool empty = summary.bounds.minimum.x > summary.bounds.maximum.x;
    const Vec3 centre = empty ? Vec3(0.0f) : (summary.bounds.minimum + summary.bounds.maximum) * 0.5f;
    const float radius = empty ? 1.0f : std::max(radiusOf(summary.bounds), 1e-3f);
    // Far enough that the whole sphere around the bounds fits the view.
    const float distance = radius / std::sin(glm::radians(kFieldOfView * 0.5f)) * 1.1f;
    uint32_t last = t.playback.frameCount - 1;
    const float side = glm::radians(kSideDegrees);
    CameraState front = framing(centre, radius, side, distance);
    if (theme == kThemeDynamics) {
        // The Dynamics theme throws copies of the models through the view of
        // camera 0 and places them as seen from the origin looking along +y
        // with +z up, sized by the view at the near distance: a camera in
        // that frame, with a short depth range, keeps them large on screen.
        CameraState s{};
        s.direction = Vec3(0, 1, 0);
        s.up = Vec3(0, 0, 1);
        s.fieldOfView = 50.0f;
        s.perspective = 1;
        s.nearDistance = 3.0f;
        s.farDistance = 10.0f;
        s.orthoDistance = 10.0f;
        auto camera = std::make_unique<Camera>();
        camera->name = "Dynamics";
        camera->keys.setKeys({{0, last, s}});
        t.cameras.insert(t.cameras.begin(), std::move(camera));
        front = s;
    } else if (summary.cameras == 0) {
        auto camera = std::make_unique<Camera>();
        camera->name = "Front";
        camera->keys.setKeys({{0, last, front}});
        t.cameras.push_back(std::move(camera));
        if (theme == kThemeMovie) {
            if (t.playback.frameCount < kOrbitSeconds * fps) {
                t.playback.frameCount = kOrbitSeconds * fps;
                last = t.playback.frameCount - 1;
            }
            std::vector<CameraKey> keys;
            for (uint32_t f = 0; f <= last; ++f)
                keys.push_back({f, f, framing(centre, radius, side + glm::two_pi<float>() * float(f) / float(last + 1), distance)});
            auto orbit = std::make_unique<Camera>();
            orbit->name = "Orbit";
            orbit->keys.setKeys(std::move(keys));
            t.cameras.push_back(std::move(orbit));
        }
    } else {
        front = t.cameras.front()->keys.keys().front().value;
    }
    if (summary.lights == 0) {
        auto light = std::make_unique<Light>();
        light->type = Light::kDirectional;
        // From above and behind the camera, so what it sees is lit.
        const Vec3 towards = normalise(-normalise(front.direction) + normalise(front.up));
        light->position.setKeys({{0, last, Vec4(towards, 0.0f)}});
        light->diffuse.setKeys({{0, last, Colour(1.0f)}});
        light->specular.setKeys({{0, last, Colour(1.0f)}});
        light->constantAttenuation.setKeys({{0, last, 1.0f}});
        light->linearAttenuation.setKeys({{0, last, 0.0f}});
        light->quadraticAttenuation.setKeys({{0, last, 0.0f}});
        light->castsShadows = true;
        t.lights.push_back(std::move(light));
    }
    t.ambient.setKeys({{0, last, Colour(0.2f, 0.2f, 0.2f, 1.0f)}});
}

void loadGltfScene(const std::filesystem::path& file, const GltfSceneOptions& options, AuthoredScene& out) {
    GltfDocument document;
    loadGltfFile(file, document, options.extraFolder);
    out.warnings = document.warnings;
    const ImportSummary summary = importGltf(document.model, options.import, out, out.warnings);

    Playback& p = out.tables.playback;
    p.framesPerSecond = options.import.fps;
    p.frameCount = summary.frameCount;
    p.title = options.title.empty() ? pathText(file.stem()) : options.title;
    p.author = options.author;
    p.web = options.web;
    out.themeSelector = options.theme;
    addDefaultStage(summary, options.theme, options.import.fps, out);
    const uint32_t last = p.frameCount - 1;
    out.tables.background.colour.setKeys({{0, last, options.background.value_or(Colour(0.08f, 0.09f, 0.11f, 1.0f))}});
    out.settings.setInteger(0);
    if (options.theme == kThemeLogo && summary.bounds.maximum != summary.bounds.minimum)
        writeSetting(out.settings, kLogoSizeSetting,
                     logoSizeFor(radiusOf(summary.bounds), summary.bounds.maximum.z - summary.bounds.minimum.z));
    defaultMaxFps(out.settings);
    collectWarnings(out);
}

} // namespace vantolux::pack::gltf
