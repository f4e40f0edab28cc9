#pragma once
// The values of HKCU\Control Panel\Desktop that the Windows installer sets
// and puts back, of whatever type they were found with, and how a value is
// told to name a given file.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Utf16.h"

namespace vantolux::pack {

// One registry value as found: its type and raw data.
struct RegistryValue {
    bool present = false;
    DWORD type = REG_SZ;
    std::vector<BYTE> data;

    static RegistryValue text(const std::wstring& text, DWORD type = REG_SZ);
    // The text of a string value (REG_SZ, REG_EXPAND_SZ), else empty.
    std::wstring asText() const;
    bool operator==(const RegistryValue&) const = default;
};

class DesktopKey {
public:
    explicit DesktopKey(const std::wstring& path);
    ~DesktopKey();
    DesktopKey(const DesktopKey&) = delete;
    DesktopKey& operator=(const DesktopKey&) = delete;

    RegistryValue read(const wchar_t* name) const;
    // Sets the value as given, or deletes it when not `present`.
    void write(const wchar_t* name, const RegistryValue& value);
    // "HKCU\<key> <name>", for messages.
    std::string printable(const wchar_t* name) const;

private:
    std::string path_;
    HKEY key_ = nullptr;
};

// For the install record: strings as {"type": "REG_SZ", "value": TEXT},
// a REG_DWORD as {"type": "REG_DWORD", "value": N}, anything else as its
// type number and data in hex; null for a value that was not there.
nlohmann::json toJson(const RegistryValue& value);
RegistryValue fromJson(const nlohmann::json& entry);
// The value as a message shows it: "TEXT", N (REG_DWORD), or "not set".
std::string shown(const RegistryValue& value);

// Whether a SCRNSAVE.EXE value names `file`: the same file when both can be
// opened, else the same full long path without regard to case. A
// REG_EXPAND_SZ value is expanded first, and '/' counts as '\'.
bool namesFile(const RegistryValue& value, const std::filesystem::path& file);

} // namespace vantolux::pack
