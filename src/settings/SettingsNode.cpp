#include "settings/SettingsNode.h"

#include "io/CountingInputStream.h"
#include "base/PackageError.h"
#include "io/StreamFields.h"

namespace vantolux {

SettingsNode::~SettingsNode() {
    kind_ = kNone;
    string_.clear();
    integer_ = 0;
    children_.clear();
}

SettingsNode& SettingsNode::child(const std::string& name) {
    auto it = children_.find(name);
    if (it == children_.end()) it = children_.emplace(name, std::make_unique<SettingsNode>()).first;
    return *it->second;
}

SettingsNode& SettingsNode::path(std::string_view path) {
    SettingsNode* node = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        node = &node->child(std::string(path.substr(0, slash)));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return *node;
}

const SettingsNode* SettingsNode::find(const std::string& name) const {
    const auto it = children_.find(name);
    return it == children_.end() ? nullptr : it->second.get();
}

void SettingsNode::setInteger(int32_t value) {
    kind_ = kInteger;
    integer_ = value;
}

void SettingsNode::setString(std::string value) {
    kind_ = kString;
    string_ = std::move(value);
}

void SettingsNode::assignValue(const SettingsNode& other) {
    kind_ = other.kind_;
    string_ = other.string_;
    integer_ = other.integer_;
}

void SettingsNode::clear() {
    children_.clear();
    kind_ = kNone;
    string_.clear();
    integer_ = 0;
}

void SettingsNode::read(InputStream& stream) { readAt(stream, 0); }

void SettingsNode::readAt(InputStream& stream, uint32_t depth) {
    if (depth > kMaxDepth) {
        throw PackageError("settings nested deeper than " + std::to_string(kMaxDepth) + " levels",
                           offsetInPackage(stream));
    }
    kind_ = readI32(stream);
    if (kind_ == kInteger) {
        integer_ = readI32(stream);
    } else {
        string_ += readString(stream);
    }
    for (;;) {
        const std::string name = readString(stream);
        if (name.empty()) return;
        child(name).readAt(stream, depth + 1);
    }
}

void SettingsNode::write(OutputStream& stream) const {
    writeI32(stream, kind_);
    if (kind_ == kInteger)
        writeI32(stream, integer_);
    else
        writeString(stream, string_);
    for (const auto& [name, node] : children_) {
        writeString(stream, name);
        node->write(stream);
    }
    writeU8(stream, 0);
}

int32_t readSetting(SettingsNode& root, std::string_view path) { return root.path(path).integer(); }

void writeSetting(SettingsNode& root, std::string_view path, int32_t value) { root.path(path).setInteger(value); }

int32_t defaultSetting(SettingsNode& root, std::string_view path, int32_t value) {
    SettingsNode& node = root.path(path);
    if (node.kind() == SettingsNode::kNone) node.setInteger(value);
    return node.integer();
}

SettingsNode& settingsRoot() {
    static SettingsNode root;
    return root;
}

} // namespace vantolux
