#pragma once
#include "seams/GLLoader.h"

namespace vantolux {

// Extension string and entry points of the current WGL context.
class WglLoader final : public GLLoader {
public:
    const char* extensionString() override;
    GLProc getProcAddress(const char* name) override;
};

} // namespace vantolux
