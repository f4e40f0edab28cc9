#include "platforms/win32/WglLoader.h"

#include <windows.h>
#include <GL/gl.h>

namespace vantolux {

const char* WglLoader::extensionString() {
    if (wglGetCurrentContext() == nullptr) return nullptr;
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

GLProc WglLoader::getProcAddress(const char* name) {
    PROC proc = wglGetProcAddress(name);
    // Some drivers answer small sentinel values instead of null for names
    // they do not know.
    const auto value = reinterpret_cast<intptr_t>(proc);
    if (value >= -1 && value <= 3) return nullptr;
    return reinterpret_cast<GLProc>(proc);
}

} // namespace vantolux
