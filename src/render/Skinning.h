#pragma once
// Deforming skinned meshes by their bones on the processor.
#include "render/Mesh.h"

namespace vantolux {

class Model;

// The work of Mesh::skin without its once-per-frame check and without
// catching: moves every skinned vertex of `mesh` by up to four bones of
// `model`'s skin and refreshes the bounding boxes and face normals. Throws
// SingularMatrix, before any vertex changes, when the model's world matrix or
// a bone's skin matrix has no inverse.
void skinVertices(Mesh& mesh, Model& model);

} // namespace vantolux
