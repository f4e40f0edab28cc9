#pragma once
// Extension detection: which of the known extensions the current context
// offers, their entry points, and the user's switches in the settings tree.
#include <span>
#include <string_view>

#include "render/OpenGL.h"

namespace vantolux {

class GLLoader;
class SettingsNode;

struct GLExtensionInfo {
    const char* name;  // without the "GL_" prefix; also the settings key
    bool GLCapabilities::*flag;
};

// The sixteen extensions in detection order (the order of GLCapabilities).
std::span<const GLExtensionInfo> glExtensions();

// True when the blank-separated list holds `name` as a whole token.
bool extensionListHas(const char* list, std::string_view name);

// Detects every extension into `supported` (cleared first) and loads the
// entry points of those that have some. An extension whose string is present
// but whose entry points do not all resolve counts as unsupported.
void detectExtensions(GLLoader& loader, GLCapabilities& supported, GLEntryPoints& entryPoints);

// Enables each supported extension whose OpenGL/Extensions switch is
// non-zero, giving the switch 1 where it holds no value yet. Unsupported
// extensions are disabled and their switches neither read nor created.
void applyExtensionSettings(const GLCapabilities& supported, GLCapabilities& enabled, SettingsNode& root);

} // namespace vantolux
