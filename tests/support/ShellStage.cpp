#include "support/ShellStage.h"

#include <algorithm>

#include "render/OpenGL.h"
#include "scene/PackageWriter.h"
#include "themes/Theme.h"

namespace vantolux::test {

std::vector<DisplayModeSettings> stageDisplayModes() {
    return {{640, 480, 32, 60}, {800, 600, 16, 0}, {800, 600, 8, 60}, {1024, 768, 32, 75}};
}

DisplayModeSettings stageDesktopMode() { return {320, 240, 32, 60}; }

ShellStage::ShellStage() : display(stageDisplayModes(), stageDesktopMode()) {
    releaseTheme();
    OpenGL::setPlatform(&driver_, &loader_, &messageBox);
    OpenGL::useSettings(&settings);
}

ShellStage::~ShellStage() {
    OpenGL::useSettings(nullptr);
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
    releaseTheme();
}

size_t ShellStage::linesContaining(const std::string& text) const {
    const std::vector<std::string> lines = log.lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

ShellPlatform ShellStage::platform(const std::string& programPath) {
    return ShellPlatform{windows, display, registry, loading, messageBox, settings, programPath,
                         [this](uintptr_t owner) { configured.push_back(owner); }};
}

void writeSaver(const TempFile& file, const PackageParts& parts) {
    std::vector<uint8_t> bytes{'M', 'Z', 0x90, 0x00};
    const std::vector<uint8_t> container = compressPackage(parts.write());
    bytes.insert(bytes.end(), container.begin(), container.end());
    file.write(bytes);
}

} // namespace vantolux::test
