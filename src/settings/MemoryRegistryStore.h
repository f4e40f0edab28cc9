#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "seams/RegistryStore.h"

namespace vantolux {

// A registry held in memory, with the registry's rules: names compare
// without regard to ASCII case, keys are created along a whole path, and
// open handles must be closed. Tests and offscreen tools use it.
class MemoryRegistryStore : public RegistryStore {
public:
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Node {
        std::string keyClass;
        std::map<std::string, RegistryValue, NameLess> values;
        std::map<std::string, std::unique_ptr<Node>, NameLess> subkeys;
    };

    MemoryRegistryStore();

    Key createKey(Key parent, const std::string& path, const std::string& keyClass) override;
    Key openKey(Key parent, const std::string& path) override;
    void closeKey(Key key) override;
    bool queryValue(Key key, const std::string& name, RegistryValue& value) override;
    bool setValue(Key key, const std::string& name, const RegistryValue& value) override;
    Enumerated enumValue(Key key, uint32_t index, std::string& name, RegistryValue& value) override;
    Enumerated enumSubkey(Key key, uint32_t index, std::string& name) override;
    bool deleteKey(Key parent, const std::string& path) override;
    bool deleteValue(Key key, const std::string& name) override;

    // The key at a path below the current user's root; null when absent.
    const Node* find(const std::string& path) const;
    Node& root() { return *root_; }
    // Handles opened or created and not closed yet.
    size_t openHandles() const { return handles_.size(); }
    // Creating a new key with this name fails from now on, wherever it is.
    void refuseKeyNamed(const std::string& name) { refused_.insert(name); }

private:
    Node* nodeOf(Key key) const;
    Node* walk(Node* from, const std::string& path, bool create, const std::string& keyClass);
    Key handleFor(Node* node);

    // Where the last enumeration of a key stopped; any change to the tree
    // bumps the generation and so forgets it.
    template <class Map>
    struct Cursor {
        const void* owner = nullptr;
        uint64_t generation = 0;
        uint32_t index = 0;
        typename Map::iterator at{};
    };

    std::unique_ptr<Node> root_;
    Cursor<decltype(Node::values)> valueCursor_;
    Cursor<decltype(Node::subkeys)> subkeyCursor_;
    uint64_t generation_ = 0;
    std::map<Key, Node*> handles_;
    std::set<std::string, NameLess> refused_;
    Key nextHandle_ = 1;
};

} // namespace vantolux
