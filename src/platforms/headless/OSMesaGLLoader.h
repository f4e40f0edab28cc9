#pragma once
#include "seams/GLLoader.h"

namespace vantolux {

// Extension string and entry points of the current OSMesa context.
class OSMesaGLLoader : public GLLoader {
public:
    const char* extensionString() override;
    GLProc getProcAddress(const char* name) override;
};

} // namespace vantolux
