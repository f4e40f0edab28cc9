#pragma once
// Stencil shadow volumes, rebuilt on the processor from each caster's current
// vertices whenever they are drawn: a front cap (the lit triangles pushed one
// unit away from the light), a back cap at infinity (positional lights only)
// and sides from the silhouette edges. Extruded vertices have w = 0, so the
// volumes reach infinity and the stencil counts depth-test failures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene/Types.h"

namespace vantolux {

class Light;
class Mesh;
class Model;
struct RenderItem;
struct SubMesh;

// Homogeneous vertices, three per triangle. Emptied after every draw; its
// storage stays, so a steady frame allocates nothing.
class ShadowVolumeBuffer {
public:
    // Room for `count` more vertices after the current ones; write them from
    // the returned pointer, then commit the pointer past the last one written.
    Vec4* reserveMore(size_t count);
    void commit(const Vec4* end) { size_ = size_t(end - storage_.get()); }
    void clear() { size_ = 0; }

    const Vec4* data() const { return storage_.get(); }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<Vec4[]> storage_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The program-wide buffer the builders append to.
ShadowVolumeBuffer& shadowVolumeBuffer();

// One byte per triangle of the sub-mesh last given to a builder (or to a
// facing pass below): 1 when the triangle faces the light.
const std::vector<uint8_t>& facingFlags();

// The facing flags alone, as both builders make them first. `direction` is
// normalised; a triangle seen exactly edge-on does not face the light.
void markDirectionalFacing(const SubMesh& subMesh, const Vec3& direction);
void markPointFacing(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightPosition);

// Append the volume of one sub-mesh, in the caster's object space, to the
// buffer. The vertices are the skinned ones when the mesh shows them.
void appendDirectionalVolume(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightDirection, bool frontCaps,
                             bool sides);
void appendPointVolume(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightPosition, bool frontCaps,
                       bool backCaps, bool sides);

// The selected parts of every caster's volume for one light, one draw per
// caster, under whatever stencil, colour and cull state the caller set. A
// caster whose world matrix has no inverse casts nothing from a positional
// light in this frame (one log line says so).
void drawShadowVolumes(const std::vector<Model*>& casters, Light& light, bool frontCaps, bool backCaps, bool sides);

// One group of the shadowed path: the others fully lit, the receivers with
// ambient light, then each light added to the receivers where no shadow
// volume of that light covers them.
void drawShadowedGroup(const std::vector<RenderItem>& receivers, const std::vector<RenderItem>& others);

} // namespace vantolux
