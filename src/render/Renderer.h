#pragma once
// Draws one complete frame of the scene: moves the models to the frame, clears
// to the background, culls the models against the current camera, sorts the
// visible sub-meshes into render lists and draws them lit.
#include <cstdint>
#include <span>
#include <vector>

#include "render/MaterialPasses.h"
#include "scene/Types.h"

namespace vantolux {

class Camera;
class Light;
class Material;
class Mesh;
class Model;
struct SubMesh;

// One sub-mesh to draw, with everything its draw needs; refers, owns nothing.
struct RenderItem {
    const SubMesh* subMesh;
    Mesh* mesh;
    Material* material;
    Model* model;
};

// Filled and emptied within every frame; their storage stays for the next
// one, so a steady scene draws without allocating.
struct RenderLists {
    std::vector<RenderItem> opaque;
    std::vector<RenderItem> blended;
    std::vector<RenderItem> receivingOpaque;  // shadowed frames only
    std::vector<RenderItem> receivingBlended; // shadowed frames only
    std::vector<RenderItem> late;

    void clear();
};

// The program-wide lists renderScene fills.
RenderLists& renderLists();

// Moves the scene to the frame once and draws it in every view (Views.h).
void renderScene(uint32_t frame);

enum class RenderPath { kPlain, kShadowed };

// Whether the settings, the context, the current camera and the package all
// allow stencil shadows, tested in that order.
bool shadowConditionsHold(Camera& current);
// The path a frame takes: shadowed exactly when the conditions hold.
RenderPath choosePath(Camera& current);

// Appends the visible models' sub-meshes to the lists; receivers go to their
// own lists only on the shadowed path.
void buildRenderLists(RenderLists& lists, Camera& current, uint32_t frame, RenderPath path);

// Squared distance from `eye` to the item's model centre, as a sort key: NaN
// counts as infinitely far.
float distanceSquared(const RenderItem& item, const Vec3& eye);
void sortFarToNear(std::vector<RenderItem>& list, const Vec3& eye);
// Items of one material adjacent, each run near to far.
void sortByMaterialNearToFar(std::vector<RenderItem>& list, const Vec3& eye);
void sortByMaterial(std::vector<RenderItem>& list);

// The lights for a fully lit pass over `model`: point and spot lights nearest
// first, then directional lights in table order, at most `maximum`. The view
// stays valid until the next call.
std::span<Light* const> selectLights(Model& model, uint32_t frame, uint32_t maximum);

// The model's world matrix around one material pass of the item.
void drawItem(const RenderItem& item, MaterialPass pass);
// Each item with the complete pass under its up to eight lights.
void drawListLit(const std::vector<RenderItem>& list, uint32_t frame);
// Additive grey outlines of each item's mesh box, drawn through everything.
void drawBoundingBoxes(const std::vector<RenderItem>& list);

} // namespace vantolux
