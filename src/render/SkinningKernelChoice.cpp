// Processors without a wider loop of their own take the portable one.
#include "render/SkinningKernels.h"

namespace vantolux {

SkinKernel affineSkinKernel() { return skinSubMeshPortable; }

FaceNormalKernel fastFaceNormalKernel() { return nullptr; }

} // namespace vantolux
