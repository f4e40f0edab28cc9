#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/type_ptr.hpp>

#include "render/Camera.h"
#include "render/GLHeaders.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Model.h"
#include "render/OpenGL.h"
#include "render/ShadowVolumes.h"
#include "render/Views.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"

namespace vantolux {

namespace {

constexpr uint32_t kMaxLightsPerItem = 8;

// Distances are sort keys, and a sort needs a strict weak order: NaN (a
// scene moved out of range at run time: infinities that meet) compares false
// both ways, so it sorts as farthest instead.
float orderedDistance(float squared) {
    return std::isnan(squared) ? std::numeric_limits<float>::infinity() : squared;
}

struct LightCandidate {
    float distanceSquared;
    uint32_t tableIndex;  // keeps equally distant lights in table order
    bool operator<(const LightCandidate& other) const {
        return distanceSquared != other.distanceSquared ? distanceSquared < other.distanceSquared
                                                        : tableIndex < other.tableIndex;
    }
};

// Scratch storage of selectLights, kept between calls.
struct LightSelection {
    std::vector<LightCandidate> candidates;
    std::vector<Light*> chosen;
};

LightSelection& lightSelection() {
    static LightSelection selection;
    return selection;
}

// The camera at the current index, which is first reset to 0 when it is out
// of range (another scene, or a theme's choice, may have left it there).
Camera* currentCamera() {
    SceneTables& s = scene();
    if (s.currentCamera < 0 || static_cast<size_t>(s.currentCamera) >= s.cameras.size()) s.currentCamera = 0;
    return s.cameras.empty() ? nullptr : s.cameras[s.currentCamera].get();
}

Material* materialFor(const Model& model, const SubMesh& subMesh) {
    auto& materials = scene().materials;
    const uint32_t index = model.materialForSlot(subMesh.materialSlot);
    return index < materials.size() ? materials[index].get() : nullptr;
}

} // namespace

void RenderLists::clear() {
    opaque.clear();
    blended.clear();
    receivingOpaque.clear();
    receivingBlended.clear();
    late.clear();
}

RenderLists& renderLists() {
    static RenderLists lists;
    return lists;
}

bool shadowConditionsHold(Camera& current) {
    if (readSetting(settingsRoot(), "Renderer/Shadows") == 0) return false;
    // Without depth clamping the shadow volumes need a far plane at infinity,
    // which only a perspective projection has.
    if (!OpenGL::enabled().NV_depth_clamp && !current.stateAt(0).perspective) return false;
    if (OpenGL::describedPixelFormat().stencilBits == 0) return false;
    return !scene().playback.shadowsUnavailable;
}

RenderPath choosePath(Camera& current) {
    return shadowConditionsHold(current) ? RenderPath::kShadowed : RenderPath::kPlain;
}

void buildRenderLists(RenderLists& lists, Camera& current, uint32_t frame, RenderPath path) {
    SceneTables& s = scene();
    const bool shadowed = path == RenderPath::kShadowed;
    for (Model* model : s.renderableModels) {
        if (!model->isVisible(current, frame)) continue;
        if (model->materials.empty()) continue;  // nothing to draw it with
        Mesh* mesh = s.geometries[model->geometry]->meshAt(frame);
        if (!mesh) continue;
        for (const SubMesh& subMesh : mesh->subMeshes) {
            Material* material = materialFor(*model, subMesh);
            if (!material) continue;
            const RenderItem item{&subMesh, mesh, material, model};
            const bool blended = material->isBlended();
            if (model->late)
                lists.late.push_back(item);
            else if (shadowed && model->receivesShadows)
                (blended ? lists.receivingBlended : lists.receivingOpaque).push_back(item);
            else
                (blended ? lists.blended : lists.opaque).push_back(item);
        }
    }
}

float distanceSquared(const RenderItem& item, const Vec3& eye) {
    const Vec3 d = item.model->worldCentre - eye;
    return orderedDistance(glm::dot(d, d));
}

void sortFarToNear(std::vector<RenderItem>& list, const Vec3& eye) {
    std::sort(list.begin(), list.end(), [&eye](const RenderItem& a, const RenderItem& b) {
        return distanceSquared(a, eye) > distanceSquared(b, eye);
    });
}

void sortByMaterialNearToFar(std::vector<RenderItem>& list, const Vec3& eye) {
    const std::less<const Material*> before;
    std::sort(list.begin(), list.end(), [&](const RenderItem& a, const RenderItem& b) {
        if (a.material != b.material) return before(a.material, b.material);
        return distanceSquared(a, eye) < distanceSquared(b, eye);
    });
}

void sortByMaterial(std::vector<RenderItem>& list) {
    const std::less<const Material*> before;
    std::sort(list.begin(), list.end(),
              [&](const RenderItem& a, const RenderItem& b) { return before(a.material, b.material); });
}

std::span<Light* const> selectLights(Model& model, uint32_t frame, uint32_t maximum) {
    auto& lights = scene().lights;
    LightSelection& selection = lightSelection();
    selection.candidates.clear();
    selection.chosen.clear();
    for (uint32_t i = 0; i < lights.size(); ++i) {
        Light& light = *lights[i];
        if (light.type != Light::kPoint && light.type != Light::kSpot) continue;
        const Vec3 d = Vec3(light.position.lookup(frame)) - model.worldCentre;
        selection.candidates.push_back({orderedDistance(glm::dot(d, d)), i});
    }
    // Only the nearest `maximum` can be chosen; the rest need no order.
    const size_t nearest = std::min<size_t>(maximum, selection.candidates.size());
    std::partial_sort(selection.candidates.begin(), selection.candidates.begin() + nearest,
                      selection.candidates.end());
    for (size_t i = 0; i < nearest; ++i) selection.chosen.push_back(lights[selection.candidates[i].tableIndex].get());
    for (auto& light : lights) {
        if (selection.chosen.size() >= maximum) break;
        if (light->type == Light::kDirectional) selection.chosen.push_back(light.get());
    }
    return selection.chosen;
}

void drawItem(const RenderItem& item, MaterialPass pass) {
    if (item.mesh->skinned) item.mesh->skin(*item.model);
    glPushMatrix();
    glMultMatrixf(glm::value_ptr(item.model->worldMatrix));
    pass(*item.model, *item.material, *item.mesh, *item.subMesh);
    glPopMatrix();
}

void drawListLit(const std::vector<RenderItem>& list, uint32_t frame) {
    for (const RenderItem& item : list) {
        const std::span<Light* const> lights = selectLights(*item.model, frame, kMaxLightsPerItem);
        glEnable(GL_LIGHTING);
        for (uint32_t i = 0; i < lights.size(); ++i) {
            glEnable(GL_LIGHT0 + i);
            lights[i]->apply(i, frame);
        }
        drawItem(item, completePass);
        for (uint32_t i = 0; i < lights.size(); ++i) glDisable(GL_LIGHT0 + i);
        glDisable(GL_LIGHTING);
    }
    if (scene().showShadowVolumes) drawBoundingBoxes(list);
}

void drawBoundingBoxes(const std::vector<RenderItem>& list) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glColor3f(0.1f, 0.1f, 0.1f);
    for (const RenderItem& item : list) {
        const Box& box = item.mesh->boundingBox;
        const auto corner = [&box](int bits) {
            glVertex3f((bits & 1) ? box.maximum.x : box.minimum.x, (bits & 2) ? box.maximum.y : box.minimum.y,
                       (bits & 4) ? box.maximum.z : box.minimum.z);
        };
        glPushMatrix();
        glMultMatrixf(glm::value_ptr(item.model->worldMatrix));
        glBegin(GL_LINES);
        // Each edge joins two corners that differ in exactly one axis bit.
        for (int bits = 0; bits < 8; ++bits)
            for (int axis = 1; axis < 8; axis <<= 1)
                if (!(bits & axis)) {
                    corner(bits);
                    corner(bits | axis);
                }
        glEnd();
        glPopMatrix();
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

namespace {

// One view's picture of the scene, already moved to the frame.
void drawSceneView(uint32_t frame) {
    SceneTables& s = scene();
    Camera* camera = currentCamera();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, glm::value_ptr(s.ambient.lookup(frame)));
    s.background.draw(frame);
    if (!camera) return;  // a valid package always has one

    RenderLists& lists = renderLists();
    const RenderPath path = choosePath(*camera);
    const bool shadowed = path == RenderPath::kShadowed;
    // Shadow volumes reach infinity: without depth clamping the far plane
    // must be there too, or it would clip them.
    if (shadowed && !OpenGL::enabled().NV_depth_clamp)
        camera->applyInfinite(frame);
    else
        camera->apply(frame);
    buildRenderLists(lists, *camera, frame, path);
    const Vec3 eye = camera->stateAt(frame).position;
    sortFarToNear(lists.receivingBlended, eye);
    sortFarToNear(lists.blended, eye);
    sortByMaterialNearToFar(lists.receivingOpaque, eye);
    sortByMaterialNearToFar(lists.opaque, eye);
    sortByMaterial(lists.late);
    if (shadowed) {
        drawShadowedGroup(lists.receivingOpaque, lists.opaque);
        drawShadowedGroup(lists.receivingBlended, lists.blended);
    } else {
        drawListLit(lists.opaque, frame);
        drawListLit(lists.blended, frame);
    }

    // Late items are drawn last, under whatever lighting state the lists left.
    for (const RenderItem& item : lists.late) drawItem(item, completePass);
    lists.clear();
}

} // namespace

void renderScene(uint32_t frame) {
    // Moved (and skinned) once, drawn in every view.
    setSceneFrame(frame);
    forEachView([frame](bool) { drawSceneView(frame); });
}

} // namespace vantolux
