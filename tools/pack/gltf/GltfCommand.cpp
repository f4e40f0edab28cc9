/*
 * Folds option pairs into one GltfSceneOptions, in the order given: a repeated option replaces the
 * earlier value, except --animation, which collects. Theme, frame rate and background go through
 * readers that throw on bad text. A name that matches no branch is passed over silently, so the
 * list in isGltfOption and the branches in gltfSceneOptions must stay in step.
 */
#include "pack/gltf/GltfCommand.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "pack/install/InstallFiles.h"

namespace vantolux::pack {

namespace {

uint32_t readTheme(const std::string& v) {
    if (v == "logo" || v == "Logo") return kThemeLogo;
    if (v == "movie" || v == "Movie") return kThemeMovie;
    if (v == "dynamics" || v == "Dynamics") return kThemeDynamics;
    throw std::runtime_error("--theme: expected logo, movie or dynamics, not \"" + v + "\"");
}

uint32_t readFps(const std::string& v) {
    size_t used = 0;
    unsigned long fps = 0;
    try {
        fps = std::stoul(v, &used);
    } catch (const std::exception&) {
        // Differs from the size of any non-empty value; for an empty one, fps is still 0 and fails
        // the range test.
        used = 0;
    }
    // stoul stops at the first non-digit, so "30fps" gives used 2 against size 5 and is refused.
    if (used != v.size() || fps < 1 || fps > 1000) throw std::runtime_error("--fps: expected a whole number from 1 to 1000");
    return uint32_t(fps);
}

Colour readColour(const std::string& v) {
    std::istringstream in(v);
    Colour c(0, 0, 0, 1);
    char comma = 0;
    in >> c.r >> comma;
    // Kept now because the next read overwrites comma.
    const bool first = comma == ',';
    in >> c.g >> comma;
    const bool second = comma == ',';
    in >> c.b;
    // The last number must end the text, so "1,0,0,1" is refused; an infinite or NaN channel makes
    // the sum non-finite.
    if (!first || !second || in.fail() || !in.eof() || !std::isfinite(c.r + c.g + c.b))
        throw std::runtime_error("--background: expected R,G,B with numbers from 0 to 1");
    // Out-of-range numbers are clamped, not refused: "2,0.5,-1" becomes 1, 0.5, 0.
    return glm::clamp(c, Colour(0.0f), Colour(1.0f));
}

} // namespace

bool isGltfOption(const std::string& a) {
    return a == "--theme" || a == "--title" || a == "--author" || a == "--web" || a == "--fps" || a == "--animation" ||
           a == "--background" || a == "--allow-folder";
}

gltf::GltfSceneOptions gltfSceneOptions(const std::vector<std::pair<std::string, std::string>>& options) {
    gltf::GltfSceneOptions out;
    for (const auto& [name, value] : options) {
        if (name == "--theme") out.theme = readTheme(value);
        else if (name == "--title") out.title = value;
        else if (name == "--author") out.author = value;
        else if (name == "--web") out.web = value;
        else if (name == "--fps") out.import.fps = readFps(value);
        else if (name == "--animation") out.import.animations.push_back(value);
        else if (name == "--background") out.background = readColour(value);
        else if (name == "--allow-folder") out.extraFolder = utf8Path(value);
    }
    return out;
}

} // namespace vantolux::pack
