#include "pack/install/Win32DesktopValues.h"

#include <cstring>
#include <stdexcept>

namespace vantolux::pack {

namespace {

struct Identity {
    bool known = false;
    DWORD volume = 0, high = 0, low = 0;
};

Identity identityOf(const std::wstring& path) {
    Identity identity;
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        identity.known = true;
        identity.volume = info.dwVolumeSerialNumber;
        identity.high = info.nFileIndexHigh;
        identity.low = info.nFileIndexLow;
    }
    CloseHandle(file);
    return identity;
}

// The full path, in long form where the file exists.
std::wstring normalised(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    std::wstring longForm(full.size() + MAX_PATH, L'\0');
    length = GetLongPathNameW(full.c_str(), longForm.data(), DWORD(longForm.size()));
    if (length == 0 || length >= longForm.size()) return full;
    longForm.resize(length);
    return longForm;
}

std::wstring expanded(const std::wstring& text) {
    const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0) return text;
    std::wstring out(size, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), out.data(), size);
    if (written == 0 || written > size) return text;
    out.resize(written - 1);
    return out;
}

const char* typeName(DWORD type) {
    switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_DWORD: return "REG_DWORD";
    default: return nullptr;
    }
}

} // namespace

RegistryValue RegistryValue::text(const std::wstring& text, DWORD type) {
    RegistryValue value;
    value.present = true;
    value.type = type;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    value.data.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
    return value;
}

std::wstring RegistryValue::asText() const {
    if (!present || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

DesktopKey::DesktopKey(const std::wstring& path) : path_(utf8(path)) {
    const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                        nullptr, &key_, nullptr);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot open HKCU\\" + path_ + " (error " + std::to_string(status) + ")");
}

DesktopKey::~DesktopKey() { RegCloseKey(key_); }

RegistryValue DesktopKey::read(const wchar_t* name) const {
    RegistryValue value;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return value;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key_, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return value;
    data.resize(size);
    value.present = true;
    value.type = type;
    value.data = std::move(data);
    return value;
}

void DesktopKey::write(const wchar_t* name, const RegistryValue& value) {
    LONG status;
    if (!value.present) {
        status = RegDeleteValueW(key_, name);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else {
        status = RegSetValueExW(key_, name, 0, value.type, value.data.data(), DWORD(value.data.size()));
    }
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot set " + printable(name) + " (error " + std::to_string(status) + ")");
}

std::string DesktopKey::printable(const wchar_t* name) const { return "HKCU\\" + path_ + " " + utf8(name); }

nlohmann::json toJson(const RegistryValue& value) {
    if (!value.present) return nullptr;
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
        return {{"type", typeName(value.type)}, {"value", utf8(value.asText())}};
    if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD)) {
        DWORD number = 0;
        memcpy(&number, value.data.data(), sizeof(number));
        return {{"type", "REG_DWORD"}, {"value", number}};
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (BYTE b : value.data) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xf];
    }
    return {{"type", value.type}, {"hex", hex}};
}

RegistryValue fromJson(const nlohmann::json& entry) {
    RegistryValue value;
    if (!entry.is_object()) return value;
    const nlohmann::json type = entry.value("type", nlohmann::json("REG_SZ"));
    if (type == "REG_DWORD" && entry.value("value", nlohmann::json()).is_number_unsigned()) {
        const DWORD number = entry["value"].get<DWORD>();
        value.present = true;
        value.type = REG_DWORD;
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&number);
        value.data.assign(bytes, bytes + sizeof(number));
        return value;
    }
    if (type.is_number_unsigned() && entry.value("hex", nlohmann::json()).is_string()) {
        const std::string hex = entry["hex"].get<std::string>();
        value.present = true;
        value.type = type.get<DWORD>();
        for (size_t i = 0; i + 1 < hex.size(); i += 2) value.data.push_back(BYTE(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return value;
    }
    return RegistryValue::text(wide(entry.value("value", "")), type == "REG_EXPAND_SZ" ? REG_EXPAND_SZ : REG_SZ);
}

std::string shown(const RegistryValue& value) {
    if (!value.present) return "not set";
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
        // Appended piece by piece: gcc 12 at -O3 warns (wrongly) about "\"" + text.
        std::string out(1, '"');
        out += utf8(value.asText());
        out += '"';
        return out;
    }
    const nlohmann::json json = toJson(value);
    if (value.type == REG_DWORD && json["value"].is_number()) return std::to_string(json["value"].get<DWORD>()) + " (REG_DWORD)";
    return "data of type " + std::to_string(value.type);
}

bool namesFile(const RegistryValue& value, const std::filesystem::path& file) {
    if (!value.present || (value.type != REG_SZ && value.type != REG_EXPAND_SZ)) return false;
    std::wstring named = value.asText();
    if (value.type == REG_EXPAND_SZ) named = expanded(named);
    if (named.empty()) return false;
    for (wchar_t& c : named)
        if (c == L'/') c = L'\\';
    const Identity a = identityOf(named), b = identityOf(file.wstring());
    if (a.known && b.known) return a.volume == b.volume && a.high == b.high && a.low == b.low;
    const std::wstring x = normalised(named), y = normalised(file.wstring());
    return CompareStringOrdinal(x.c_str(), int(x.size()), y.c_str(), int(y.size()), TRUE) == CSTR_EQUAL;
}

} // namespace vantolux::pack
