#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace vantolux {

// One node of the hierarchical settings store. Values are reached by walking
// child names from the root, e.g. "Theme/Dynamics/Speed".
class SettingsNode {
public:
    enum Kind : int32_t { kNone = 0, kInteger = 1, kString = 2 };

    // Deepest nesting a serialized block may have; deeper data is damage, and
    // would otherwise recurse without bound.
    static constexpr uint32_t kMaxDepth = 64;

    using Children = std::map<std::string, std::unique_ptr<SettingsNode>>;

    SettingsNode() = default;
    virtual ~SettingsNode();
    SettingsNode(const SettingsNode&) = delete;
    SettingsNode& operator=(const SettingsNode&) = delete;

    // The child with exactly this name, created first if there is none.
    SettingsNode& child(const std::string& name);
    // Walks a '/'-separated path with child(), creating what is missing.
    SettingsNode& path(std::string_view path);
    // Looks a child up without creating it.
    const SettingsNode* find(const std::string& name) const;

    int32_t kind() const { return kind_; }
    int32_t integer() const { return integer_; }
    const std::string& string() const { return string_; }
    const Children& children() const { return children_; }

    void setInteger(int32_t value);
    void setString(std::string value);
    // Copies kind, string and integer from another node (not its children).
    void assignValue(const SettingsNode& other);
    // Back to a node without a value or children.
    void clear();

    // Merges a serialized node (value, then children) into this one. A block
    // cut short or nested beyond kMaxDepth raises PackageError.
    void read(InputStream& stream);
    void write(OutputStream& stream) const;

    // Sets the kind without touching the values (packages may carry any kind).
    void setKind(int32_t kind) { kind_ = kind; }

private:
    void readAt(InputStream& stream, uint32_t depth);

    Children children_;
    int32_t kind_ = kNone;
    std::string string_;
    int32_t integer_ = 0;
};

// Reads an integer setting by path; missing nodes are created and read as 0.
int32_t readSetting(SettingsNode& root, std::string_view path);
void writeSetting(SettingsNode& root, std::string_view path, int32_t value);
// Writes `value` only where the node has no value yet, then returns the setting.
int32_t defaultSetting(SettingsNode& root, std::string_view path, int32_t value);

// The program-wide settings root.
SettingsNode& settingsRoot();

} // namespace vantolux
