#include "scene/SceneTables.h"

namespace vantolux {

SceneTables& scene() {
    static SceneTables tables;
    return tables;
}

void setSceneFrame(uint32_t frame) {
    SceneTables& s = scene();
    if (frame == s.sceneFrame) return;
    s.sceneFrame = frame;
    for (auto& model : s.models)
        if (model) model->update(frame);
}

uint32_t frameAt(uint64_t elapsedMilliseconds, const Playback& playback) {
    if (playback.frameCount == 0) return 0;  // invalid package; never divide by zero
    const uint64_t f = elapsedMilliseconds * playback.framesPerSecond / 1000;
    const uint64_t count = playback.frameCount;
    const uint64_t within = f % count;
    if (playback.pingPong && (f / count) % 2 == 1) return static_cast<uint32_t>(count - 1 - within);
    return static_cast<uint32_t>(within);
}

SceneBounds sceneBounds() {
    SceneTables& s = scene();
    for (auto& model : s.models)
        if (model) model->update(0);
    Box box;
    for (auto& model : s.models) {
        if (!model || model->geometry < 0 || static_cast<size_t>(model->geometry) >= s.geometries.size()) continue;
        const Box& g = s.geometries[model->geometry]->boundingBox;
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p((corner & 1) ? g.maximum.x : g.minimum.x, (corner & 2) ? g.maximum.y : g.minimum.y,
                         (corner & 4) ? g.maximum.z : g.minimum.z);
            box.include(transformPoint(model->worldMatrix, p));
        }
    }
    // The scene frame stays as it is, and so must the models: left at frame
    // 0 they would show its pose until the frame changed.
    if (s.sceneFrame != kNoFrame)
        for (auto& model : s.models)
            if (model) model->update(s.sceneFrame);
    const Vec3 centre = (box.minimum + box.maximum) * 0.5f;
    return {centre, glm::length(box.maximum - centre)};
}

void buildRenderableModels() { buildRenderableModels(scene()); }

void buildRenderableModels(SceneTables& s) {
    s.renderableModels.clear();
    for (auto& model : s.models)
        if (model && model->geometry != -1) s.renderableModels.push_back(model.get());
}

void clearScene() {
    SceneTables& s = scene();
    s.sceneFrame = kNoFrame;
    for (auto& r : s.geometries) r.reset();
    for (auto& r : s.materials) r.reset();
    for (auto& r : s.textures) r.reset();
    for (auto& r : s.cameras) r.reset();
    for (auto& r : s.lights) r.reset();
    for (auto& r : s.models) r.reset();
    s.renderableModels.clear();
    s.geometries.clear();
    s.materials.clear();
    s.textures.clear();
    s.cameras.clear();
    s.lights.clear();
    s.models.clear();
    s.background.colour.setKeys({});
    s.ambient.setKeys({});
}

} // namespace vantolux
