// Cost of renderScene on a heavy scene against the least drawing that shows
// the same picture: every sub-mesh once, with its model's matrix and its
// material, under the same eight lights, with no culling, sorting or light
// selection. Both run on one headless context and finish their frame.
// Prints "ratio render-cpu VALUE" (goal: at most 1.15).
#include <cstdio>
#include <functional>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "AlternatingRuns.h"
#include "render/OpenGL.h"
#include "render/Renderer.h"
#include "base/Log.h"
#include "support/HeadlessContext.h"
#include "support/RenderScene.h"

using namespace vantolux;

namespace {

constexpr uint32_t kModelsPerSide = 20;  // 400 models
constexpr uint32_t kGridCells = 8;       // 128 triangles each: 51,200 in all
constexpr uint32_t kPointLights = 12;
constexpr uint32_t kMaterials = 6;

// A wall of small grids in front of the camera, lit by point lights spread
// over it and two directional lights; two of the materials are textured, one
// of those blended.
void buildHeavyScene(test::RenderScene& s) {
    s.addCamera(test::perspectiveView(Vec3(0, 0, 30), Vec3(0, 0, -1), 50.0f));
    std::vector<uint8_t> opaque(16 * 16 * 3), glass(16 * 16 * 4);
    for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = uint8_t(i * 7);
    for (size_t i = 0; i < glass.size(); ++i) glass[i] = uint8_t(64 + i % 128);
    const auto opaqueTexture = int32_t(s.addTexture(16, 16, kRGB, opaque, true));
    const auto glassTexture = int32_t(s.addTexture(16, 16, kRGBA, glass, false));
    std::vector<uint32_t> materials;
    for (uint32_t i = 0; i < kMaterials; ++i) {
        const int32_t texture = i == 0 ? opaqueTexture : i == 1 ? glassTexture : -1;
        materials.push_back(s.addMaterial(Colour(0.2f * float(i % 5), 0.5f, 1.0f - 0.15f * float(i), 1),
                                          Colour(0.1f, 0.1f, 0.1f, 1), texture));
    }
    for (uint32_t i = 0; i < kPointLights; ++i)
        s.addLight(Light::kPoint, Vec4(float(i % 4) * 8 - 12, float(i / 4) * 8 - 8, 4, 1),
                   Colour(0.3f, 0.3f, 0.3f, 1));
    s.addLight(Light::kDirectional, Vec4(0, 0, 1, 0), Colour(0.2f, 0.2f, 0.2f, 1));
    s.addLight(Light::kDirectional, Vec4(1, 1, 1, 0), Colour(0.1f, 0.1f, 0.1f, 1));

    const uint32_t grid = s.addGrid(0.6f, kGridCells);
    for (uint32_t y = 0; y < kModelsPerSide; ++y)
        for (uint32_t x = 0; x < kModelsPerSide; ++x) {
            const float px = (float(x) - float(kModelsPerSide - 1) * 0.5f) * 1.4f;
            const float py = (float(y) - float(kModelsPerSide - 1) * 0.5f) * 1.4f;
            s.addModel(int32_t(grid), materials[(x * 7 + y * 3) % kMaterials],
                       test::translation(px, py, -float((x + y) % 3)));
        }
    s.finish();
}

void setMaterial(Material& material, uint32_t frame) {
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.shininess.lookup(frame) * 128.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, glm::value_ptr(material.specular.lookup(frame)));
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, glm::value_ptr(material.diffuse.lookup(frame)));
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, glm::value_ptr(material.ambient.lookup(frame)));
}

// The same picture drawn plainly: camera and eight lights once, then every
// sub-mesh with its matrix, material and texture, one draw call each.
void drawMinimal(uint32_t frame) {
    SceneTables& s = scene();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    s.cameras[0]->apply(frame);
    glEnable(GL_LIGHTING);
    for (uint32_t i = 0; i < 8; ++i) {
        glEnable(GL_LIGHT0 + i);
        s.lights[i]->apply(i, frame);
    }
    for (Model* model : s.renderableModels) {
        Mesh& mesh = *s.geometries[model->geometry]->meshAt(frame);
        for (const SubMesh& subMesh : mesh.subMeshes) {
            Material& material = *s.materials[model->materialForSlot(subMesh.materialSlot)];
            const int32_t texture = material.textures[Material::kDiffuseLayer];
            setMaterial(material, frame);
            if (texture >= 0) {
                glEnable(GL_TEXTURE_2D);
                s.textures[texture]->bind();
            }
            glPushMatrix();
            glMultMatrixf(glm::value_ptr(model->worldMatrix));
            mesh.draw(subMesh, false);
            glPopMatrix();
            if (texture >= 0) glDisable(GL_TEXTURE_2D);
        }
    }
    for (uint32_t i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    glDisable(GL_LIGHTING);
}

} // namespace

int main() {
    Log::setConsole(nullptr);
    test::HeadlessContext context(320, 240);
    if (!context.initialised()) {
        std::fprintf(stderr, "no headless OpenGL context\n");
        return 1;
    }
    test::RenderScene s;
    buildHeavyScene(s);
    for (auto& geometry : scene().geometries) geometry->cache();
    for (auto& texture : scene().textures) texture->bind();

    // Each run finishes its frame, so the rasteriser's work counts on both sides.
    const std::function<void()> ours = [] {
        renderScene(0);
        glFinish();
    };
    const std::function<void()> minimal = [] {
        drawMinimal(0);
        glFinish();
    };
    for (int i = 0; i < 3; ++i) {  // warm: shader variants, buffers, list storage
        ours();
        minimal();
    }
    const bench::MedianSeconds times = bench::alternate(ours, minimal, 20, std::chrono::seconds(5), 400);
    size_t triangles = 0;
    for (Model* model : scene().renderableModels)
        for (const SubMesh& sub : scene().geometries[model->geometry]->meshAt(0)->subMeshes)
            triangles += sub.indices.size() / 3;
    std::printf("renderScene: %.3f ms; minimal drawing: %.3f ms (%zu models, %zu triangles, %zu lights, %u "
                "materials, %zu runs each)\n",
                times.first * 1e3, times.second * 1e3, scene().renderableModels.size(), triangles,
                scene().lights.size(), kMaterials, times.runs);
    std::printf("ratio render-cpu %.3f\n", times.first / times.second);
    for (auto& texture : scene().textures) texture->uncache();
    for (auto& geometry : scene().geometries) geometry->uncache();
    clearScene();
    return 0;
}
