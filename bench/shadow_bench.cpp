// Cost of building the shadow volume (front caps, back caps and sides) of a
// closed caster of 102,400 triangles for a point light, against one pass that
// only decides which of the same triangles face the light. Prints
// "ratio shadow-build VALUE" (goal: at most 1.5).
//
// Then how that cost grows: the volume of a caster of about 1,000,000
// triangles (twenty tori of 50,000) against one of about 100,000 (two of
// them), per triangle of CPU time (a run of the larger spans many time slices
// and on a busy machine waits for a core in proportion). Prints
// "ratio shadow-scale VALUE" (goal: at most 1.3).
#include <cmath>
#include <cstdio>
#include <functional>

#include "AlternatingRuns.h"
#include "base/Log.h"
#include "pack/MeshBuild.h"
#include "render/Mesh.h"
#include "render/ShadowVolumes.h"

using namespace vantolux;

namespace {

// A torus whose quads share their corners: closed, smooth, no seam, so every
// edge borders two triangles. `around` segments around the ring, `tube`
// around the tube.
SubMesh torus(uint32_t around, uint32_t tube, const Vec3& centre) {
    SubMesh sub;
    const float twoPi = 6.2831853f;
    for (uint32_t i = 0; i < around; ++i)
        for (uint32_t j = 0; j < tube; ++j) {
            const float u = twoPi * float(i) / float(around), v = twoPi * float(j) / float(tube);
            const Vec3 ring(std::cos(u), std::sin(u), 0.0f);
            Vertex vertex{};
            vertex.normal = ring * std::cos(v) + Vec3(0, 0, std::sin(v));
            vertex.position = centre + ring * 2.0f + vertex.normal * 0.6f;
            sub.vertices.push_back(vertex);
        }
    const auto at = [&](uint32_t i, uint32_t j) { return uint16_t((i % around) * tube + j % tube); };
    for (uint32_t i = 0; i < around; ++i)
        for (uint32_t j = 0; j < tube; ++j)
            for (uint16_t index : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                sub.indices.push_back(index);
    sub.edges = pack::buildEdges(sub.vertices, sub.indices);
    return sub;
}

// `count` copies of one torus of 50,000 triangles side by side in a row.
std::unique_ptr<Mesh> tori(size_t count) {
    auto mesh = std::make_unique<Mesh>();
    const SubMesh one = torus(250, 100, Vec3(0.0f));
    for (size_t i = 0; i < count; ++i) {
        SubMesh& sub = mesh->subMeshes.emplace_back(one);
        const Vec3 offset(6.0f * float(i % 5), 6.0f * float(i / 5), 0.0f);
        for (Vertex& vertex : sub.vertices) vertex.position += offset;
    }
    mesh->computeFaceNormals();
    return mesh;
}

size_t triangleCount(const Mesh& mesh) {
    size_t triangles = 0;
    for (const SubMesh& sub : mesh.subMeshes) triangles += sub.indices.size() / 3;
    return triangles;
}

// Every sub-mesh's volume for a point light, then the buffer emptied, as a
// caster is drawn.
void buildVolume(const Mesh& mesh, const Vec3& light) {
    for (const SubMesh& sub : mesh.subMeshes) appendPointVolume(sub, mesh, light, true, true, true);
    shadowVolumeBuffer().clear();
}

void buildAgainstFacing() {
    auto mesh = std::make_unique<Mesh>();
    mesh->subMeshes.push_back(torus(320, 160, Vec3(0.0f)));
    mesh->computeFaceNormals();
    const SubMesh& sub = mesh->subMeshes[0];
    const Vec3 light(3.0f, 1.0f, 4.0f);

    ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    const std::function<void()> build = [&] { buildVolume(*mesh, light); };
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
}

void scale() {
    const std::unique_ptr<Mesh> small = tori(2), large = tori(20);
    const Vec3 light(12.0f, 5.0f, 9.0f);
    const std::function<void()> buildLarge = [&] { buildVolume(*large, light); };
    const std::function<void()> buildSmall = [&] { buildVolume(*small, light); };
    for (int i = 0; i < 2; ++i) {  // the buffer at its largest, once
        buildLarge();
        buildSmall();
    }
    const bench::MedianSeconds times =
        bench::alternate(buildLarge, buildSmall, 10, std::chrono::seconds(4), 100, bench::processCpuTime);
    const double largeTriangles = double(triangleCount(*large)), smallTriangles = double(triangleCount(*small));
    const double perLarge = times.first / largeTriangles, perSmall = times.second / smallTriangles;
    std::printf("volume build per triangle (CPU time): %.2f ns at %.0f triangles, %.2f ns at %.0f (%zu runs each)\n",
                perLarge * 1e9, largeTriangles, perSmall * 1e9, smallTriangles, times.runs);
    std::printf("ratio shadow-scale %.3f\n", perLarge / perSmall);
}

} // namespace

int main() {
    Log::setConsole(nullptr);
    buildAgainstFacing();
    scale();
    return 0;
}
