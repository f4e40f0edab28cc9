#include "settings/MemoryRegistryStore.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace vantolux {

namespace {

std::vector<std::string> splitPath(const std::string& path, bool& valid) {
    std::vector<std::string> parts;
    valid = true;
    if (path.empty()) return parts;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) valid = false;
        parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// The index-th entry of a map. Enumeration asks for 0, 1, 2, ... in turn:
// the cursor remembers where the last answer was, so a whole enumeration is
// linear instead of walking from the start for every index.
template <class Map, class Cursor>
auto nth(Map& map, uint32_t index, Cursor& cursor, const void* owner, uint64_t generation) {
    if (index >= map.size()) return map.end();
    if (cursor.owner != owner || cursor.generation != generation || cursor.index > index) {
        cursor = {owner, generation, 0, map.begin()};
    }
    cursor.at = std::next(cursor.at, index - cursor.index);
    cursor.index = index;
    return cursor.at;
}

} // namespace

// ASCII folding only, as the registry does, and without a locale look-up per
// byte: a settings file at the size cap makes millions of comparisons.
bool MemoryRegistryStore::NameLess::operator()(const std::string& a, const std::string& b) const {
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    };
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned x = fold(a[i]);
        const unsigned y = fold(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

MemoryRegistryStore::MemoryRegistryStore() : root_(std::make_unique<Node>()) {}

MemoryRegistryStore::Node* MemoryRegistryStore::nodeOf(Key key) const {
    if (key == kCurrentUser) return root_.get();
    auto it = handles_.find(key);
    return it == handles_.end() ? nullptr : it->second;
}

RegistryStore::Key MemoryRegistryStore::handleFor(Node* node) {
    const Key key = nextHandle_++;
    handles_[key] = node;
    return key;
}

MemoryRegistryStore::Node* MemoryRegistryStore::walk(Node* from, const std::string& path, bool create,
                                                     const std::string& keyClass) {
    bool valid = true;
    const std::vector<std::string> parts = splitPath(path, valid);
    if (!from || !valid) return nullptr;
    Node* node = from;
    for (const std::string& part : parts) {
        auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) {
            if (!create || refused_.count(part)) return nullptr;
            auto created = std::make_unique<Node>();
            created->keyClass = keyClass;
            it = node->subkeys.emplace(part, std::move(created)).first;
            ++generation_;
        }
        node = it->second.get();
    }
    return node;
}

RegistryStore::Key MemoryRegistryStore::createKey(Key parent, const std::string& path, const std::string& keyClass) {
    Node* node = walk(nodeOf(parent), path, true, keyClass);
    return node ? handleFor(node) : 0;
}

RegistryStore::Key MemoryRegistryStore::openKey(Key parent, const std::string& path) {
    Node* node = walk(nodeOf(parent), path, false, "");
    return node ? handleFor(node) : 0;
}

void MemoryRegistryStore::closeKey(Key key) { handles_.erase(key); }

bool MemoryRegistryStore::queryValue(Key key, const std::string& name, RegistryValue& value) {
    Node* node = nodeOf(key);
    if (!node) return false;
    auto it = node->values.find(name);
    if (it == node->values.end()) return false;
    value = it->second;
    return true;
}

bool MemoryRegistryStore::setValue(Key key, const std::string& name, const RegistryValue& value) {
    Node* node = nodeOf(key);
    if (!node) return false;
    if (node->values.insert_or_assign(name, value).second) ++generation_;
    return true;
}

RegistryStore::Enumerated MemoryRegistryStore::enumValue(Key key, uint32_t index, std::string& name,
                                                         RegistryValue& value) {
    Node* node = nodeOf(key);
    if (!node) return Enumerated::kEnd;
    auto it = nth(node->values, index, valueCursor_, node, generation_);
    if (it == node->values.end()) return Enumerated::kEnd;
    name = it->first;
    value = it->second;
    return Enumerated::kItem;
}

RegistryStore::Enumerated MemoryRegistryStore::enumSubkey(Key key, uint32_t index, std::string& name) {
    Node* node = nodeOf(key);
    if (!node) return Enumerated::kEnd;
    auto it = nth(node->subkeys, index, subkeyCursor_, node, generation_);
    if (it == node->subkeys.end()) return Enumerated::kEnd;
    name = it->first;
    return Enumerated::kItem;
}

bool MemoryRegistryStore::deleteKey(Key parent, const std::string& path) {
    const size_t slash = path.rfind('\\');
    Node* owner = slash == std::string::npos ? nodeOf(parent)
                                             : walk(nodeOf(parent), path.substr(0, slash), false, "");
    if (!owner) return false;
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    auto it = owner->subkeys.find(last);
    if (it == owner->subkeys.end()) return false;
    // Handles into the removed subtree would dangle: they are closed with it.
    const Node* removed = it->second.get();
    std::vector<const Node*> pending{removed};
    std::vector<const Node*> doomed;
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        doomed.push_back(n);
        for (const auto& [subName, sub] : n->subkeys) pending.push_back(sub.get());
    }
    for (auto h = handles_.begin(); h != handles_.end();)
        h = std::find(doomed.begin(), doomed.end(), h->second) != doomed.end() ? handles_.erase(h) : std::next(h);
    owner->subkeys.erase(it);
    ++generation_;
    return true;
}

bool MemoryRegistryStore::deleteValue(Key key, const std::string& name) {
    Node* node = nodeOf(key);
    if (!node || node->values.erase(name) == 0) return false;
    ++generation_;
    return true;
}

const MemoryRegistryStore::Node* MemoryRegistryStore::find(const std::string& path) const {
    return const_cast<MemoryRegistryStore*>(this)->walk(root_.get(), path, false, "");
}

} // namespace vantolux
