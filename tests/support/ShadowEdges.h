#pragma once
// Shadow volumes need each caster's edge list, which the authoring tool
// computes; scenes built in code get theirs here. Header-only, so only the
// test program (which links the tool library) needs it.
#include "pack/MeshBuild.h"
#include "scene/SceneTables.h"

namespace vantolux::test {

// Fills the edges of every sub-mesh of every mesh frame of the geometry.
inline void addEdges(uint32_t geometry) {
    for (MeshFrame& frame : scene().geometries[geometry]->meshFrames)
        for (SubMesh& sub : frame.mesh->subMeshes) sub.edges = pack::buildEdges(sub.vertices, sub.indices);
}

} // namespace vantolux::test
