/*
 * Walks the settings tree depth first and writes one line for each leaf, its path built from the
 * names met on the way down.
 */
#include "platforms/linux-desktop/SettingsReport.h"

#include "settings/SettingsNode.h"

namespace vantolux {

namespace {

void printNode(std::ostream& out, const SettingsNode& node, const std::string& path) {
    // The root has an empty path and prints no line of its own, even without children.
    if (!path.empty() && node.children().empty()) {
        out << path << " = ";
        if (node.kind() == SettingsNode::kString)
            out << '"' << node.string() << '"';
        else
            out << node.integer();
        out << '\n';
    }
    for (const auto& [name, child] : node.children()) printNode(out, *child, path.empty() ? name : path + "/" + name);
}

} // namespace

void printSettings(std::ostream& out, const SettingsNode& root, const std::string& title,
                   const std::string& storedIn) {
    out << "Settings of \"" << title << "\", stored in " << storedIn << ":\n";
    printNode(out, root, "");
}

} // namespace vantolux
