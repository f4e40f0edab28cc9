#pragma once
#include <cstdint>
#include <string>

namespace vantolux {

// Registry value types, with the numbers the Windows registry uses.
enum RegistryType : uint32_t { kRegNone = 0, kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

// One value as stored: its type and its raw bytes (a REG_SZ keeps whatever
// terminator it was stored with, a REG_DWORD is 4 little-endian bytes).
struct RegistryValue {
    uint32_t type = kRegNone;
    std::string data;
};

// What settings persistence asks of a hierarchical key/value store: the
// registry on Windows, a text file per saver on Linux, memory in tests.
// Keys are opaque handles; 0 means none. Paths are '\'-separated and relative
// to the parent key. Value name "" is the key's unnamed (default) value.
class RegistryStore {
public:
    using Key = uintptr_t;
    // The root every saver's key lives under (HKEY_CURRENT_USER's value).
    static constexpr Key kCurrentUser = 0x80000001u;

    enum class Enumerated { kItem, kSkipped, kEnd };

    virtual ~RegistryStore() = default;

    // RegCreateKeyExA: creates or opens, with `keyClass` for new keys; 0 on failure.
    virtual Key createKey(Key parent, const std::string& path, const std::string& keyClass) = 0;
    // RegOpenKeyExA for reading; 0 when the key does not exist.
    virtual Key openKey(Key parent, const std::string& path) = 0;
    virtual void closeKey(Key key) = 0;

    virtual bool queryValue(Key key, const std::string& name, RegistryValue& value) = 0;
    virtual bool setValue(Key key, const std::string& name, const RegistryValue& value) = 0;

    // RegEnumValueA / RegEnumKeyExA at `index`: kItem fills the outputs,
    // kSkipped means this index cannot be read (a name too long for the
    // caller's buffer) and enumeration goes on, kEnd means no more items.
    virtual Enumerated enumValue(Key key, uint32_t index, std::string& name, RegistryValue& value) = 0;
    virtual Enumerated enumSubkey(Key key, uint32_t index, std::string& name) = 0;

    // Removes a subkey with everything below it; false when there is none.
    virtual bool deleteKey(Key parent, const std::string& path) = 0;
    virtual bool deleteValue(Key key, const std::string& name) = 0;
};

} // namespace vantolux
