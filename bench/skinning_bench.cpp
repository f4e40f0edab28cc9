// Cost of skinning a mesh of 102,400 vertices with four bone influences each,
// against streaming the same bytes (static vertices and weights in, skinned
// vertices out) with a plain copy loop. Prints "ratio skinning VALUE"
// (goal: at most 2.0).
#include <cstdio>
#include <functional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "AlternatingRuns.h"
#include "render/Mesh.h"
#include "render/Model.h"
#include "scene/SceneTables.h"
#include "base/Log.h"

using namespace vantolux;

namespace {

constexpr uint32_t kSubMeshes = 2;
constexpr uint32_t kVerticesPerSubMesh = 51200;
constexpr int32_t kBones = 24;

// The skinned model first, then its bones, each turned and moved a little
// differently (affine, as animated bones are).
void addModels() {
    SceneTables& s = scene();
    for (int32_t i = 0; i <= kBones; ++i) {
        auto model = std::make_unique<Model>();
        const float f = float(i);
        Matrix m = glm::translate(Matrix(1.0f), Vec3(0.1f * f, -0.05f * f, 0.02f * f));
        m = glm::rotate(m, 0.03f * f, normalise(Vec3(1.0f, 0.5f * f, 0.25f)));
        model->localTransform = KeyedTrack<Matrix>({{0, 0xFFFFFFFEu, m}});
        model->inverseBindMatrix = glm::translate(Matrix(1.0f), Vec3(-0.01f * f, 0, 0));
        s.models.push_back(std::move(model));
    }
}

std::unique_ptr<Mesh> skinnedMesh() {
    auto mesh = std::make_unique<Mesh>();
    mesh->skinned = true;
    uint32_t seed = 1;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (uint32_t m = 0; m < kSubMeshes; ++m) {
        SubMesh& sub = mesh->subMeshes.emplace_back();
        sub.vertices.resize(kVerticesPerSubMesh);
        sub.weights.resize(kVerticesPerSubMesh);
        for (uint32_t j = 0; j < kVerticesPerSubMesh; ++j) {
            Vertex& v = sub.vertices[j];
            v.position = Vec3(float(j % 256) * 0.01f, float(j / 256) * 0.01f, float(m));
            v.normal = normalise(Vec3(float(next() % 100) - 50.0f, float(next() % 100) - 50.0f, 40.0f));
            v.texCoord[0] = float(j % 256) / 256.0f;
            VertexWeights& w = sub.weights[j];
            float remaining = 1.0f;
            for (int i = 0; i < 4; ++i) {
                w.bones[i] = 1 + int32_t(next() % kBones);
                w.weights[i] = i < 3 ? remaining * 0.5f : remaining;
                remaining -= w.weights[i];
            }
        }
        // Triangles of consecutive vertices: skinning refreshes their normals too.
        for (uint32_t j = 0; j < kVerticesPerSubMesh - kVerticesPerSubMesh % 3; ++j) sub.indices.push_back(uint16_t(j));
    }
    return mesh;
}

// The same bytes moved without the arithmetic: each vertex copied, each
// weights record read (into the copy, so the reads cannot be dropped).
int32_t copyLoop(Mesh& mesh) {
    int32_t boneSum = 0;
    for (SubMesh& sub : mesh.subMeshes) {
        const Vertex* in = sub.vertices.data();
        const VertexWeights* weights = sub.weights.data();
        Vertex* out = sub.skinnedVertices.data();
        for (size_t j = 0; j < sub.vertices.size(); ++j) {
            out[j] = in[j];
            const VertexWeights& w = weights[j];
            out[j].texCoord[1] = w.weights[0] + w.weights[1] + w.weights[2] + w.weights[3];
            boneSum += w.bones[0] + w.bones[1] + w.bones[2] + w.bones[3];
        }
    }
    return boneSum;
}

} // namespace

int main() {
    Log::setConsole(nullptr);
    addModels();
    setSceneFrame(0);
    const std::unique_ptr<Mesh> mesh = skinnedMesh();
    Model& skinnedModel = *scene().models[0];

    uint32_t frame = 0;
    const std::function<void()> skin = [&] {
        scene().sceneFrame = ++frame;  // a new scene frame: skinning runs
        mesh->skin(skinnedModel);
    };
    volatile int32_t sink = 0;
    const std::function<void()> copy = [&] { sink = sink + copyLoop(*mesh); };
    skin();  // sizes the skinned arrays, lists the bones
    for (int i = 0; i < 3; ++i) {
        skin();
        copy();
    }
    const bench::MedianSeconds times = bench::alternate(skin, copy, 20, std::chrono::seconds(4), 300);
    std::printf("skinning: %.3f ms; copy loop: %.3f ms (%u vertices, 4 influences each, %d bones, %zu runs each)\n",
                times.first * 1e3, times.second * 1e3, kSubMeshes * kVerticesPerSubMesh, kBones, times.runs);
    std::printf("ratio skinning %.3f\n", times.first / times.second);
    clearScene();
    return 0;
}
