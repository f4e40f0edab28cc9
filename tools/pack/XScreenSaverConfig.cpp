#include "pack/XScreenSaverConfig.h"

#include <algorithm>
#include <stdexcept>

#include "io/MemoryInputStream.h"
#include "scene/PackageReader.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"

namespace vantolux::pack {

namespace {

// The frame-rate slider's top, unless the package's own value is higher.
constexpr int32_t kMaxFpsSliderTop = 120;

// The length of the UTF-8 sequence at `at` that XML allows, or 0: no
// overlong forms, surrogates, code points past U+10FFFF, U+FFFE or U+FFFF.
size_t validSequence(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                          : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
    if (length == 0) return 0;
    uint32_t code = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    static const uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLowest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code == 0xfffe ||
        code == 0xffff)
        return 0;
    return length;
}

} // namespace

std::string xmlText(const std::string& text) {
    static const char kReplacement[] = "\xef\xbf\xbd";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const size_t length = validSequence(text, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += static_cast<unsigned char>(c) < 0x20 ? std::string(kReplacement) : std::string(1, c);
        }
    }
    return out;
}

namespace {

std::string escaped(const std::string& text) { return xmlText(text); }

std::string idOf(const std::string& path) {
    std::string id;
    for (char c : path) id += c == '/' ? '_' : c;
    return id;
}

// XScreenSaver splits an arg line at spaces and may hand it to a shell: only
// names that stay one plain word may go into one.
void requireSafePath(const std::string& path) {
    bool safe = !path.empty() && path.front() != '/' && path.back() != '/' && path.find("//") == std::string::npos;
    for (char c : path)
        safe = safe && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.' || c == '/');
    if (!safe)
        throw std::runtime_error("the setting \"" + path +
                                 "\" cannot be offered to XScreenSaver: setting names there may hold only letters, "
                                 "digits, '_', '-' and '.'");
}

void sliders(std::string& out, const SettingsNode& node, const std::string& path) {
    if (node.children().empty()) {
        if (node.kind() != SettingsNode::kInteger && node.kind() != SettingsNode::kNone) return;
        requireSafePath(path);
        const std::string label = path.substr(path.rfind('/') + 1);
        // The slider starts at the package's own value; its range grows to
        // take a value outside the usual 0 to 1000.
        const int32_t value = node.integer();
        out += "  <number id=\"" + escaped(idOf(path)) + "\" type=\"slider\" arg=\"--set " + escaped(path) +
               "=%\" _label=\"" + escaped(label) + "\" _low-label=\"Low\" _high-label=\"High\" low=\"" +
               std::to_string(std::min(value, 0)) + "\" high=\"" + std::to_string(std::max(value, 1000)) +
               "\" default=\"" + std::to_string(value) + "\"/>\n";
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
    const SettingsNode* maxFps = renderer ? renderer->find("MaxFps") : nullptr;
    if (maxFps && maxFps->kind() == SettingsNode::kInteger) {
        // 0 leaves the pace to the display, so the slider starts there.
        const int32_t value = maxFps->integer();
        out += "  <number id=\"Renderer_MaxFps\" type=\"slider\" arg=\"--set Renderer/MaxFps=%\" "
               "_label=\"Frames per second at most\" _low-label=\"Display rate\" _high-label=\"" +
               std::to_string(std::max(value, kMaxFpsSliderTop)) + "\" low=\"" + std::to_string(std::min(value, 0)) +
               "\" high=\"" + std::to_string(std::max(value, kMaxFpsSliderTop)) + "\" default=\"" +
               std::to_string(value) + "\"/>\n";
    }
    if (shadows) {
        // --set stores what it is given, so both states pass their value:
        // with one of them silent, a box ticked once could never be unticked.
        out += "  <boolean id=\"Renderer_Shadows\" _label=\"Shadows\" arg-set=\"--set Renderer/Shadows=1\" "
               "arg-unset=\"--set Renderer/Shadows=0\" default=\"";
        out += shadows->integer() != 0 ? "true" : "false";
        out += "\"/>\n";
    }
    // The runtime covers every monitor unless the package says otherwise.
    const SettingsNode* display = settings.find("Display");
    const SettingsNode* monitors = display ? display->find("Monitors") : nullptr;
    out += "  <boolean id=\"Display_Monitors\" _label=\"All monitors\" arg-set=\"--set Display/Monitors=1\" "
           "arg-unset=\"--set Display/Monitors=0\" default=\"";
    out += !monitors || monitors->integer() != 0 ? "true" : "false";
    out += "\"/>\n";
    out += "  <_description>" + escaped(title) + ", a Vantolux screen saver.</_description>\n";
    out += "</screensaver>\n";
    return out;
}

} // namespace vantolux::pack
