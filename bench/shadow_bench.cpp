// Cost of building the shadow volume (front caps, back caps and sides) of a
// closed caster of 102,400 triangles for a point light, against one pass that
// only decides which of the same triangles face the light. Prints
// "ratio shadow-build VALUE" (goal: at most 3.0).
#include <cmath>
#include <cstdio>
#include <functional>

#include "AlternatingRuns.h"
#include "pack/MeshBuild.h"
#include "render/Mesh.h"
#include "render/ShadowVolumes.h"
#include "base/Log.h"

using namespace vantolux;

namespace {

constexpr uint32_t kAround = 320;  // segments around the ring
constexpr uint32_t kTube = 160;    // segments around the tube

// A torus whose quads share their corners: closed, smooth, no seam, so every
// edge borders two triangles.
std::unique_ptr<Mesh> torus() {
    auto mesh = std::make_unique<Mesh>();
    SubMesh& sub = mesh->subMeshes.emplace_back();
    const float twoPi = 6.2831853f;
    for (uint32_t i = 0; i < kAround; ++i)
        for (uint32_t j = 0; j < kTube; ++j) {
            const float u = twoPi * float(i) / kAround, v = twoPi * float(j) / kTube;
            const Vec3 ring(std::cos(u), std::sin(u), 0.0f);
            Vertex vertex{};
            vertex.normal = ring * std::cos(v) + Vec3(0, 0, std::sin(v));
            vertex.position = ring * 2.0f + vertex.normal * 0.6f;
            sub.vertices.push_back(vertex);
        }
    const auto at = [](uint32_t i, uint32_t j) { return uint16_t((i % kAround) * kTube + j % kTube); };
    for (uint32_t i = 0; i < kAround; ++i)
        for (uint32_t j = 0; j < kTube; ++j)
            for (uint16_t index : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                sub.indices.push_back(index);
    sub.edges = pack::buildEdges(sub.vertices, sub.indices);
    mesh->computeFaceNormals();
    return mesh;
}

} // namespace

int main() {
    Log::setConsole(nullptr);
    const std::unique_ptr<Mesh> mesh = torus();
    const SubMesh& sub = mesh->subMeshes[0];
    const Vec3 light(3.0f, 1.0f, 4.0f);

    ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    const std::function<void()> build = [&] {
        appendPointVolume(sub, *mesh, light, true, true, true);
        buffer.clear();
    };
    const std::function<void()> facing = [&] { markPointFacing(sub, *mesh, light); };
    for (int i = 0; i < 3; ++i) {  // grows the buffer and the working arrays once
        build();
        facing();
    }
    appendPointVolume(sub, *mesh, light, true, true, true);
    const size_t volumeVertices = buffer.size();
    buffer.clear();

    const bench::MedianSeconds times = bench::alternate(build, facing, 20, std::chrono::seconds(4), 300);
    std::printf("volume build: %.3f ms; facing pass: %.3f ms (%zu triangles, %zu edges, %zu volume vertices, %zu "
                "runs each)\n",
                times.first * 1e3, times.second * 1e3, sub.indices.size() / 3, sub.edges.size(), volumeVertices,
                times.runs);
    std::printf("ratio shadow-build %.3f\n", times.first / times.second);
    return 0;
}
