// The stencil passes of a shadowed frame: for each light, the volumes of all
// casters are counted into the stencil buffer (depth-fail), and the light is
// added to the receivers only where the count is back at the clear value.
#include <glm/gtc/type_ptr.hpp>

#include "render/GLHeaders.h"
#include "render/Light.h"
#include "render/Mesh.h"
#include "render/Model.h"
#include "render/OpenGL.h"
#include "render/Renderer.h"
#include "render/ShadowVolumes.h"
#include "render/SingularMatrix.h"
#include "scene/SceneTables.h"
#include "base/Log.h"

namespace vantolux {

namespace {

// The stencil value of a pixel inside no volume: in the middle of the range,
// so counting up and down wraps neither way for ordinary depths of overlap.
constexpr GLint kStencilClear = 128;

// Renderable models with the casts-shadows flag, gathered afresh per group;
// the storage stays.
std::vector<Model*>& gatherCasters() {
    static std::vector<Model*> casters;
    casters.clear();
    for (Model* model : scene().renderableModels)
        if (model->castsShadows) casters.push_back(model);
    return casters;
}

// The light in the caster's object space, or false when the caster's world
// matrix cannot be undone for a positional light.
bool lightInObjectSpace(const Model& caster, Light& light, uint32_t frame, Vec3& result) {
    const Vec3 value(light.position.lookup(frame));
    const Matrix& world = caster.worldMatrix;
    if (light.type == Light::kDirectional) {
        // The transpose undoes the rotation of the world matrix.
        result = glm::transpose(glm::mat3(world)) * value;
        return true;
    }
    try {
        result = transformPoint(inverseOf(world), value);
        return true;
    } catch (const SingularMatrix& error) {
        if (firstSingularInFrame(&caster, frame))
            Log::message("drawShadowVolumes() - Error %s, a caster's shadow volume is skipped in this frame",
                         error.what());
        return false;
    }
}

bool depthClampEnabled() { return OpenGL::enabled().NV_depth_clamp; }

// Counts the light's volumes into a freshly cleared stencil buffer, then sets
// the stencil test to pass only where no volume covers the pixel.
void buildStencilMask(const std::vector<Model*>& casters, Light& light) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glStencilMask(~0u);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The additive pass of the previous light turned depth writes back on;
    // volume faces must not land in the depth buffer.
    glDepthMask(GL_FALSE);
    if (depthClampEnabled()) glEnable(GL_DEPTH_CLAMP_NV);

    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_INCR_WRAP, GL_KEEP);
    drawShadowVolumes(casters, light, true, true, true);
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_DECR_WRAP, GL_KEEP);
    drawShadowVolumes(casters, light, true, true, true);

    glCullFace(GL_BACK);
    if (depthClampEnabled()) glDisable(GL_DEPTH_CLAMP_NV);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, kStencilClear, ~0u);
    glStencilMask(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The debug view: each part of the light's volumes as additive outlines
// through everything, front caps red, back caps green, sides cyan.
void drawVisibleVolumes(const std::vector<Model*>& casters, Light& light) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    if (depthClampEnabled()) glEnable(GL_DEPTH_CLAMP_NV);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(0.1f, 0.0f, 0.0f);
    drawShadowVolumes(casters, light, true, false, false);
    glColor3f(0.0f, 0.1f, 0.0f);
    drawShadowVolumes(casters, light, false, true, false);
    glColor3f(0.0f, 0.01f, 0.01f);
    drawShadowVolumes(casters, light, false, false, true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (depthClampEnabled()) glDisable(GL_DEPTH_CLAMP_NV);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

void addLight(const std::vector<RenderItem>& receivers, Light& light, uint32_t frame) {
    for (const RenderItem& item : receivers) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        light.apply(0, frame);
        drawItem(item, additiveLightPass);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
    }
}

} // namespace

void drawShadowVolumes(const std::vector<Model*>& casters, Light& light, bool frontCaps, bool backCaps, bool sides) {
    SceneTables& s = scene();
    const uint32_t frame = s.sceneFrame;
    ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    for (Model* caster : casters) {
        if (caster->geometry < 0 || size_t(caster->geometry) >= s.geometries.size()) continue;
        // A skinned mesh was skinned for this frame by the visibility test
        // or by drawing; the volume uses it as it is.
        const Mesh* mesh = s.geometries[size_t(caster->geometry)]->meshAt(frame);
        if (!mesh) continue;
        Vec3 lightValue;
        if (!lightInObjectSpace(*caster, light, frame, lightValue)) continue;

        glPushMatrix();
        glMultMatrixf(glm::value_ptr(caster->worldMatrix));
        glEnableClientState(GL_VERTEX_ARRAY);
        for (const SubMesh& subMesh : mesh->subMeshes) {
            if (light.type == Light::kDirectional)
                appendDirectionalVolume(subMesh, *mesh, lightValue, frontCaps, sides);
            else
                appendPointVolume(subMesh, *mesh, lightValue, frontCaps, backCaps, sides);
        }
        glVertexPointer(4, GL_FLOAT, sizeof(Vec4), buffer.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(buffer.size()));
        buffer.clear();
        glDisableClientState(GL_VERTEX_ARRAY);
        glPopMatrix();
    }
}

void drawShadowedGroup(const std::vector<RenderItem>& receivers, const std::vector<RenderItem>& others) {
    SceneTables& s = scene();
    const uint32_t frame = s.sceneFrame;
    drawListLit(others, frame);

    // No light source is on: the receivers show ambient light and emission,
    // and their depth is what every light's pass lands on.
    glEnable(GL_LIGHTING);
    for (const RenderItem& item : receivers) drawItem(item, ambientPass);
    glDisable(GL_LIGHTING);

    glDepthMask(GL_FALSE);
    glClearStencil(kStencilClear);
    const std::vector<Model*>& casters = gatherCasters();
    for (auto& owned : s.lights) {
        Light& light = *owned;
        if (light.castsShadows) buildStencilMask(casters, light);
        // A light of type 1 sets up no OpenGL light, so a pass for it would
        // add the previous light a second time: it adds nothing, but its
        // volumes are built and shown like any other light's.
        if (light.type != Light::kIgnored) addLight(receivers, light, frame);
        if (!light.castsShadows) continue;
        glDisable(GL_STENCIL_TEST);
        if (s.showShadowVolumes) drawVisibleVolumes(casters, light);
    }
    glDepthMask(GL_TRUE);

    if (s.showShadowVolumes) {
        drawBoundingBoxes(receivers);
        drawBoundingBoxes(others);
    }
}

} // namespace vantolux
