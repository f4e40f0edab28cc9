#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/Camera.h"
#include "render/Geometry.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/Model.h"
#include "render/Texture.h"
#include "scene/KeyedTrack.h"

namespace vantolux {

struct Background {
    bool image = false;          // texture 0 is drawn as a full-screen image
    KeyedTrack<Colour> colour;   // clear colour when there is no image

    // Clears the frame buffer to the background of the frame.
    void draw(uint32_t frame);
};

struct Playback {
    uint32_t framesPerSecond = 0;
    uint32_t frameCount = 1;
    uint8_t reserved0 = 0;  // read, ignored, written back as read
    bool pingPong = false;
    uint8_t reserved1 = 0;
    bool shadowsUnavailable = false;
    std::string author;
    std::string web;
    std::string title;
};

// Everything a package describes, owned by table; records refer to each
// other by index (-1 = none).
struct SceneTables {
    std::vector<std::unique_ptr<Geometry>> geometries;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Camera>> cameras;
    std::vector<std::unique_ptr<Light>> lights;
    std::vector<std::unique_ptr<Model>> models;
    std::vector<Model*> renderableModels;  // models with a geometry, in table order

    Background background;
    KeyedTrack<Colour> ambient;
    float reservedFloat = 1.0f;
    bool showShadowVolumes = false;
    Playback playback;
    uint32_t sceneFrame = kNoFrame;
    int32_t currentCamera = 0;
};

// The program-wide scene.
SceneTables& scene();

// Moves every model to frame F (nothing when F is already the scene frame).
void setSceneFrame(uint32_t frame);

// Elapsed milliseconds to a scene frame with the playback rules. The product
// is computed in 64 bits, so long runs do not wrap.
uint32_t frameAt(uint64_t elapsedMilliseconds, const Playback& playback);
inline uint32_t frameAt(uint64_t elapsedMilliseconds) { return frameAt(elapsedMilliseconds, scene().playback); }

struct SceneBounds {
    Vec3 centre;
    float radius;
};
// Centre and radius of the renderable models at frame 0 (the scene frame is
// left as it is).
SceneBounds sceneBounds();

void buildRenderableModels();
void buildRenderableModels(SceneTables& tables);

// Destroys every record and empties every table; the scene frame becomes none.
void clearScene();

} // namespace vantolux
