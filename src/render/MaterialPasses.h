#pragma once
// The three ways one sub-mesh is drawn with its material, and the sphere-mapped
// reflection added on top. Each pass sets up, draws and restores on its own,
// so the renderer and the shadow passes can combine them freely.
#include <array>
#include <cstdint>

namespace vantolux {

class Material;
class Mesh;
class Model;
struct SubMesh;

using MaterialPass = void (*)(Model& model, Material& material, Mesh& mesh, const SubMesh& subMesh);

// Ambient light only: the first pass of a shadowed scene.
void ambientPass(Model& model, Material& material, Mesh& mesh, const SubMesh& subMesh);
// One light added on top of what is drawn, while the stencil masks shadows.
void additiveLightPass(Model& model, Material& material, Mesh& mesh, const SubMesh& subMesh);
// Fully lit in one go: unshadowed drawing and whole-model drawing.
void completePass(Model& model, Material& material, Mesh& mesh, const SubMesh& subMesh);
// Adds the reflection texture, sphere-mapped; leaves lighting enabled.
void reflectionPass(Material& material, Mesh& mesh, const SubMesh& subMesh);

enum MaterialPassIndex : uint32_t { kAmbientPass = 0, kAdditiveLightPass = 1, kCompletePass = 2 };
extern const std::array<MaterialPass, 3> kMaterialPasses;

} // namespace vantolux
