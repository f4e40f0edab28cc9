#include "settings/RegistryPersistence.h"

#include <cstring>
#include <vector>

#include "settings/SettingsNode.h"
#include "settings/StableShortName.h"

namespace vantolux {

namespace {

using Key = RegistryStore::Key;
using Enumerated = RegistryStore::Enumerated;

// Deepest key nesting loading follows; a store holding deeper trees is
// damaged and must not exhaust the stack.
constexpr uint32_t kMaxLoadDepth = SettingsNode::kMaxDepth;

std::vector<std::string_view> titleParts(std::string_view title) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= title.size()) {
        size_t end = title.find('\\', start);
        if (end == std::string_view::npos) end = title.size();
        std::string_view part = title.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// The value a node writes, or none for kinds the registry does not hold.
bool valueOf(const SettingsNode& node, RegistryValue& value) {
    if (node.kind() == SettingsNode::kNone || node.kind() == SettingsNode::kInteger) {
        const uint32_t bits = uint32_t(node.integer());
        value.type = kRegDword;
        value.data = {char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF), char(bits >> 24)};
        return true;
    }
    if (node.kind() == SettingsNode::kString) {
        value.type = kRegSz;
        value.data = node.string();
        value.data.push_back('\0');
        return true;
    }
    return false;
}

void writeValue(RegistryStore& store, Key key, const std::string& name, const SettingsNode& node) {
    RegistryValue value;
    if (valueOf(node, value)) store.setValue(key, name, value);
}

void saveNode(RegistryStore& store, const SettingsNode& node, Key parent, const std::string& name) {
    const Key key = store.createKey(parent, name, kRegistryKeyClass);
    writeValue(store, key, "", node);
    if (key == 0) return;
    for (const auto& [childName, child] : node.children()) {
        if (!child->children().empty())
            saveNode(store, *child, key, childName);
        else
            writeValue(store, key, childName, *child);
    }
    store.closeKey(key);
}

std::string stringData(const std::string& data) { return data.substr(0, std::strlen(data.c_str())); }

bool dwordData(const RegistryValue& value, int32_t& integer) {
    if (value.data.size() != 4) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(value.data.data());
    integer = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

// The unnamed value keeps the node's kind; a named one sets it.
void readValue(const RegistryValue& value, SettingsNode& node, bool setsKind) {
    int32_t integer = 0;
    if (value.type == kRegSz) {
        const int32_t kind = node.kind();
        node.setString(stringData(value.data));
        node.setKind(setsKind ? SettingsNode::kString : kind);
    } else if (value.type == kRegDword && dwordData(value, integer)) {
        const int32_t kind = node.kind();
        node.setInteger(integer);
        node.setKind(setsKind ? SettingsNode::kInteger : kind);
    }
}

void loadNode(RegistryStore& store, SettingsNode& node, Key parent, const std::string& name, uint32_t depth) {
    if (depth > kMaxLoadDepth) return;
    const Key key = store.openKey(parent, name);
    if (key == 0) return;

    RegistryValue value;
    if (store.queryValue(key, "", value)) readValue(value, node, false);

    std::string entry;
    for (uint32_t index = 0;; ++index) {
        const Enumerated result = store.enumValue(key, index, entry, value);
        if (result == Enumerated::kEnd) break;
        if (result == Enumerated::kSkipped || entry.size() > kMaxRegistryName || entry.empty()) continue;
        readValue(value, node.child(entry), true);
    }
    for (uint32_t index = 0;; ++index) {
        const Enumerated result = store.enumSubkey(key, index, entry);
        if (result == Enumerated::kEnd) break;
        if (result == Enumerated::kSkipped || entry.size() > kMaxRegistryName || entry.empty()) continue;
        // Subkey names are read into a copy: the recursion reuses `entry`.
        const std::string subkey = entry;
        loadNode(store, node.child(subkey), key, subkey, depth + 1);
    }
    store.closeKey(key);
}

} // namespace

std::string saverKeyPath(std::string_view title) {
    std::string path = kScreenSaversKey;
    const std::vector<std::string_view> parts = titleParts(title);
    if (parts.empty()) return path + "Untitled";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) path += '\\';
        // The registry refuses a key name longer than this, and with it the
        // whole tree below: a long part keeps its start and a hash instead.
        if (parts[i].size() > kMaxRegistryName)
            path += shortenWithStableHash(parts[i], kMaxRegistryName - kStableHashSuffixLength, parts[i]);
        else
            path += parts[i];
    }
    return path;
}

void saveRegistry(RegistryStore& store, const SettingsNode& root, std::string_view title) {
    saveNode(store, root, RegistryStore::kCurrentUser, saverKeyPath(title));
}

void loadRegistry(RegistryStore& store, SettingsNode& root, std::string_view title) {
    loadNode(store, root, RegistryStore::kCurrentUser, saverKeyPath(title), 0);
}

} // namespace vantolux
