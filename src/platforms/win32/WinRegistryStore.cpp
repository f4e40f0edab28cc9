#include "platforms/win32/WinRegistryStore.h"

#include <windows.h>

#include <optional>

namespace vantolux {

namespace {

// HKEY_CURRENT_USER is a sign-extended 32-bit constant on 64-bit Windows, so
// the seam's portable number is mapped rather than cast.
HKEY toHkey(RegistryStore::Key key) {
    if (key == RegistryStore::kCurrentUser) return HKEY_CURRENT_USER;
    return reinterpret_cast<HKEY>(key);
}

RegistryStore::Key fromHkey(HKEY key) { return reinterpret_cast<RegistryStore::Key>(key); }

bool isPredefined(RegistryStore::Key key) { return key == RegistryStore::kCurrentUser; }

// A path with an empty component ("a\\b", a leading or trailing '\') is not a
// key name this program makes; refusing it keeps odd titles from landing
// somewhere unexpected.
bool isPlainPath(const std::string& path) {
    if (path.empty()) return true;
    if (path.front() == '\\' || path.back() == '\\') return false;
    return path.find("\\\\") == std::string::npos;
}

// The ANSI functions convert a path in a buffer of MAX_PATH characters: a
// longer path (a saver title near the key-name limit) is refused whole. Going
// one key name at a time keeps every call within it.
template <typename Step>
RegistryStore::Key walkPath(HKEY parent, const std::string& path, Step step) {
    HKEY current = parent;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        HKEY next = nullptr;
        const LONG result = step(current, part, next);
        if (current != parent) RegCloseKey(current);
        if (result != ERROR_SUCCESS) return 0;
        current = next;
        if (end == std::string::npos) return fromHkey(current);
        start = end + 1;
    }
}

bool readData(HKEY key, const char* name, RegistryValue& value) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (size > WinRegistryStore::kMaxValueBytes) return false;
    std::string data(size, '\0');
    if (size > 0 &&
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    data.resize(size);
    value.type = type;
    value.data = std::move(data);
    return true;
}

// Only a name too long for the buffer is worth stepping over: any other
// error (a key deleted under us, access lost) answers the same at every
// later index, so going on would never end.
std::optional<RegistryStore::Enumerated> enumerationStop(LONG result) {
    if (result == ERROR_SUCCESS) return std::nullopt;
    if (result == ERROR_MORE_DATA) return RegistryStore::Enumerated::kSkipped;
    return RegistryStore::Enumerated::kEnd;
}

} // namespace

RegistryStore::Key WinRegistryStore::createKey(Key parent, const std::string& path, const std::string& keyClass) {
    if (!isPlainPath(path)) return 0;
    return walkPath(toHkey(parent), path, [&](HKEY from, const std::string& part, HKEY& key) {
        return RegCreateKeyExA(from, part.c_str(), 0, const_cast<char*>(keyClass.c_str()), REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr);
    });
}

RegistryStore::Key WinRegistryStore::openKey(Key parent, const std::string& path) {
    if (!isPlainPath(path)) return 0;
    return walkPath(toHkey(parent), path, [&](HKEY from, const std::string& part, HKEY& key) {
        return RegOpenKeyExA(from, part.c_str(), 0, KEY_READ, &key);
    });
}

void WinRegistryStore::closeKey(Key key) {
    if (key != 0 && !isPredefined(key)) RegCloseKey(toHkey(key));
}

bool WinRegistryStore::queryValue(Key key, const std::string& name, RegistryValue& value) {
    return readData(toHkey(key), name.empty() ? nullptr : name.c_str(), value);
}

bool WinRegistryStore::setValue(Key key, const std::string& name, const RegistryValue& value) {
    return RegSetValueExA(toHkey(key), name.empty() ? nullptr : name.c_str(), 0, value.type,
                          reinterpret_cast<const BYTE*>(value.data.data()), DWORD(value.data.size())) ==
           ERROR_SUCCESS;
}

RegistryStore::Enumerated WinRegistryStore::enumValue(Key key, uint32_t index, std::string& name,
                                                      RegistryValue& value) {
    char buffer[kNameBufferSize];
    DWORD length = kNameBufferSize;
    const LONG result = RegEnumValueA(toHkey(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (const auto stop = enumerationStop(result)) return *stop;
    name.assign(buffer, length);
    // The name is read again by value: its data may be of any size.
    if (!readData(toHkey(key), name.empty() ? nullptr : name.c_str(), value)) return Enumerated::kSkipped;
    return Enumerated::kItem;
}

RegistryStore::Enumerated WinRegistryStore::enumSubkey(Key key, uint32_t index, std::string& name) {
    char buffer[kNameBufferSize];
    DWORD length = kNameBufferSize;
    const LONG result = RegEnumKeyExA(toHkey(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (const auto stop = enumerationStop(result)) return *stop;
    name.assign(buffer, length);
    return Enumerated::kItem;
}

bool WinRegistryStore::deleteKey(Key parent, const std::string& path) {
    if (path.empty() || !isPlainPath(path)) return false;
    // Given a subkey name, RegDeleteTreeA removes that key itself as well.
    return RegDeleteTreeA(toHkey(parent), path.c_str()) == ERROR_SUCCESS;
}

bool WinRegistryStore::deleteValue(Key key, const std::string& name) {
    return RegDeleteValueA(toHkey(key), name.empty() ? nullptr : name.c_str()) == ERROR_SUCCESS;
}

} // namespace vantolux
