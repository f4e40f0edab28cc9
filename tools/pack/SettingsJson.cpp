// The settings tree of a scene description.
#include "pack/SceneJsonParts.h"

namespace vantolux::pack {

namespace {

// Declared ahead because readNode and readChildren call each other, one step deeper per level of
// the tree.
void readNode(const Field& f, SettingsNode& node, uint32_t depth);

void readChildren(const Field& children, SettingsNode& node, uint32_t depth) {
    if (!children.isObject()) children.fail("expected an object of named child nodes");
    for (const auto& [name, value] : children.json().items()) {
        // The child's path is extended by its name, so an error deep in the tree shows the full
        // way to it.
        const Field child(value, children.path() + "." + name);
        // An empty name would end the child list early; a zero byte would cut it.
        if (name.empty()) child.fail("a settings node needs a name");
        if (name.find('\0') != std::string::npos) child.fail("a settings name cannot hold a zero byte");
        readNode(child, node.child(name), depth + 1);
    }
}

void readNode(const Field& f, SettingsNode& node, uint32_t depth) {
    // The root is at depth 0, so kMaxDepth levels below it are accepted. The test comes first,
    // which bounds the recursion.
    if (depth > SettingsNode::kMaxDepth)
        f.fail("settings nested deeper than " + std::to_string(SettingsNode::kMaxDepth) + " levels");
    if (f.isNumber()) return node.setInteger(f.as<int32_t>());
    if (f.isString()) return node.setString(f.as<std::string>());
    if (!f.isObject()) f.fail("expected a settings node: an integer, a string or an object");

    // Any of these three names selects the full form, so a child that is itself called "value" has
    // to be written as {"children": {"value": 3}}.
    const bool fullForm = f.has("kind") || f.has("value") || f.has("children");
    if (!fullForm) {
        // Shorthand: every member is a child; the node itself holds integer 0,
        // as interior nodes conventionally do.
        node.setInteger(0);
        return readChildren(f, node, depth);
    }
    f.expectObject({"kind", "value", "children"});
    const std::optional<Field> value = f.member("value");
    // Without "kind" the value decides: {"value": "a"} becomes a string node, while a number or no
    // value gives an integer node.
    const int32_t kind = f.get<int32_t>("kind", value && value->isString() ? SettingsNode::kString
                                                                           : SettingsNode::kInteger);
    if (kind == SettingsNode::kInteger) {
        if (value && !value->isNumber()) value->fail("a node of kind 1 holds an integer");
        node.setInteger(value ? value->as<int32_t>() : 0);
    } else {
        // Every kind other than kInteger is stored as a string. The kind is set after the string,
        // so the number given is the one the node ends up with.
        if (value && !value->isString()) value->fail("a node of kind " + std::to_string(kind) + " holds a string");
        node.setString(value ? value->as<std::string>() : std::string());
        node.setKind(kind);
    }
    if (auto children = f.member("children")) readChildren(*children, node, depth);
}

} // namespace

void readSettings(const Field& field, SettingsNode& node) { readNode(field, node, 0); }

} // namespace vantolux::pack
