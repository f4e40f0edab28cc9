#pragma once
#include <cstdint>
#include <vector>

#include "scene/KeyedTrack.h"
#include "scene/Types.h"

namespace vantolux {

class Camera;

// One scene object: a node of the transform hierarchy, animated by a track of
// local transforms, optionally showing a Geometry with a list of materials.
class Model {
public:
    Model() = default;
    virtual void update(uint32_t frame);
    virtual ~Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void load(InputStream& stream);
    void write(OutputStream& stream) const;

    // The material-table index a sub-mesh's slot picks (slot modulo length).
    uint32_t materialForSlot(uint32_t slot) const { return materials[slot % materials.size()]; }

    // Switch the model's render flags on around its drawing; the end restores
    // the fixed defaults (depth writes and test on, culling on, one-sided
    // lighting, counter-clockwise front faces, lighting on).
    void beginRenderState() const;
    void endRenderState() const;
    // A world matrix with a negative determinant turns the winding around.
    bool isMirrored() const;

    // The renderer's culling test against the camera's last-applied frustum.
    // Skins a skinned mesh first (visible or not) and refreshes the
    // geometry's box and radius and the world-space centre.
    bool isVisible(const Camera& camera, uint32_t frame);
    // Draws every sub-mesh of the frame's mesh with the complete pass, under
    // the caller's modelview matrix (the world matrix is not applied).
    void draw(uint32_t frame);

    std::vector<uint32_t> materials;
    std::vector<uint32_t> children;  // kept, not read
    std::vector<uint32_t> reserved;  // kept, not read
    Matrix inverseBindMatrix{1.0f};
    Matrix bindShapeMatrix{1.0f};
    Matrix pivotMatrix{1.0f};
    KeyedTrack<Matrix> localTransform;
    int32_t geometry = -1;
    bool vertexColours = false;
    bool receivesShadows = false;
    bool castsShadows = false;
    bool depthWrite = true;
    bool depthTest = true;
    bool twoSided = false;
    bool late = false;
    bool lighting = true;
    int32_t parent = -1;
    uint32_t reservedWord = 0;

    Matrix globalMatrix{1.0f};
    Matrix worldMatrix{1.0f};  // global matrix × pivot matrix
    Vec3 worldCentre{0.0f};
    uint32_t lastUpdatedFrame = 0xFFFFFFFFu;
};

} // namespace vantolux
