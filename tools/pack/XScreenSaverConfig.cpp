#include "pack/XScreenSaverConfig.h"

#include "io/MemoryInputStream.h"
#include "scene/PackageReader.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"

namespace vantolux::pack {

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string idOf(const std::string& path) {
    std::string id;
    for (char c : path) id += (c == '/' || c == ' ') ? '_' : c;
    return id;
}

void sliders(std::string& out, const SettingsNode& node, const std::string& path) {
    if (node.children().empty()) {
        if (node.kind() != SettingsNode::kInteger && node.kind() != SettingsNode::kNone) return;
        const std::string label = path.substr(path.rfind('/') + 1);
        const int32_t value = node.integer() < 0 ? 0 : node.integer() > 1000 ? 1000 : node.integer();
        out += "  <number id=\"" + escaped(idOf(path)) + "\" type=\"slider\" arg=\"--set " + escaped(path) +
               "=%\" _label=\"" + escaped(label) + "\" _low-label=\"Low\" _high-label=\"High\" low=\"0\" high=\"1000\" default=\"" +
               std::to_string(value) + "\"/>\n";
        return;
    }
    for (const auto& [name, child] : node.children()) sliders(out, *child, path + "/" + name);
}

} // namespace

std::string xscreensaverConfig(const std::vector<uint8_t>& package, const std::string& program) {
    SettingsNode settings;
    MemoryInputStream stream(package);
    // The theme object is not made (it would bring OpenGL into the tool):
    // the settings are the package's own block, and themes read no data.
    std::string title;
    try {
        readPackage(stream, settings);
        title = scene().playback.title;
    } catch (...) {
        clearScene();
        throw;
    }
    clearScene();

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<screensaver name=\"" + escaped(program) + "\" _label=\"" + escaped(title.empty() ? program : title) +
           "\">\n";
    out += "  <command arg=\"-root\"/>\n";
    if (const SettingsNode* theme = settings.find("Theme")) sliders(out, *theme, "Theme");
    const SettingsNode* renderer = settings.find("Renderer");
    const SettingsNode* shadows = renderer ? renderer->find("Shadows") : nullptr;
    if (shadows) {
        // XScreenSaver passes one argument for the box's non-default state.
        out += "  <boolean id=\"Renderer_Shadows\" _label=\"Shadows\" ";
        out += shadows->integer() != 0 ? "arg-unset=\"--set Renderer/Shadows=0\"/>\n"
                                       : "arg-set=\"--set Renderer/Shadows=1\"/>\n";
    }
    out += "  <_description>" + escaped(title) + ", a Vantolux screen saver.</_description>\n";
    out += "</screensaver>\n";
    return out;
}

} // namespace vantolux::pack
