#include "pack/install/Win32SaverInstaller.h"

#include <windows.h>

#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "pack/install/InstallFiles.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kSaverValue = L"SCRNSAVE.EXE";
constexpr const wchar_t* kActiveValue = L"ScreenSaveActive";

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::string printable(const std::string& key, const wchar_t* value) { return "HKCU\\" + key + " " + utf8(value); }

// One string value of the desktop key, as found.
struct StringValue {
    bool present = false;
    DWORD type = REG_SZ;
    std::wstring text;
};

class DesktopKey {
public:
    explicit DesktopKey(const std::wstring& path) : path_(utf8(path)) {
        const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
        if (status != ERROR_SUCCESS)
            throw std::runtime_error("cannot open HKCU\\" + path_ + " (error " + std::to_string(status) + ")");
    }
    ~DesktopKey() { RegCloseKey(key_); }
    DesktopKey(const DesktopKey&) = delete;
    DesktopKey& operator=(const DesktopKey&) = delete;

    StringValue read(const wchar_t* name) const {
        StringValue value;
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return value;
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        size = DWORD(buffer.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS)
            return value;
        buffer.resize(size / sizeof(wchar_t));
        while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
        value.present = true;
        value.type = type;
        value.text = buffer;
        return value;
    }

    void write(const wchar_t* name, const StringValue& value) {
        LONG status;
        if (!value.present) {
            status = RegDeleteValueW(key_, name);
            if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        } else {
            const DWORD type = value.type == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ;
            status = RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(value.text.c_str()),
                                    DWORD((value.text.size() + 1) * sizeof(wchar_t)));
        }
        if (status != ERROR_SUCCESS)
            throw std::runtime_error("cannot set " + printable(path_, name) + " (error " + std::to_string(status) + ")");
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    HKEY key_ = nullptr;
};

nlohmann::json toJson(const StringValue& value) {
    if (!value.present) return nullptr;
    return {{"type", value.type == REG_EXPAND_SZ ? "REG_EXPAND_SZ" : "REG_SZ"}, {"value", utf8(value.text)}};
}

StringValue fromJson(const nlohmann::json& entry) {
    StringValue value;
    if (!entry.is_object()) return value;
    value.present = true;
    value.type = entry.value("type", "REG_SZ") == "REG_EXPAND_SZ" ? REG_EXPAND_SZ : REG_SZ;
    value.text = wide(entry.value("value", ""));
    return value;
}

std::string shown(const StringValue& value) {
    if (!value.present) return "not set";
    // Appended piece by piece: gcc 12 at -O3 warns (wrongly) about "\"" + text.
    std::string out(1, '"');
    out += utf8(value.text);
    out += '"';
    return out;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Tells the running system whether a screen saver is active; the registry
// alone is read only at the next logon.
void announceActive(bool active) {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, SPIF_SENDCHANGE);
}

fs::path recordOf(const fs::path& folder, const std::string& name) { return folder / wide(name + ".install"); }

} // namespace

Win32SaverInstaller::Win32SaverInstaller(fs::path folder, std::wstring desktopKey, bool tellSystem)
    : folder_(std::move(folder)), desktopKey_(std::move(desktopKey)), tellSystem_(tellSystem) {}

std::string Win32SaverInstaller::installedName(const std::string& title, const std::string& fallback) const {
    // The Screen Saver list shows the file name: keep the title readable.
    static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                           "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                           "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const std::string* source : {&title, &fallback}) {
        std::string name = sanitisedName(*source, " -_()", ' ');
        std::string upper = name;
        for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        for (const char* device : kDevices)
            if (upper == device) name += " saver";
        if (!name.empty()) return name;
    }
    return "Vantolux";
}

void Win32SaverInstaller::install(const InstallItem& item, const std::string& name, std::ostream& out) {
    const fs::path saver = folder_ / wide(name + ".scr");
    const fs::path record = recordOf(folder_, name);
    DesktopKey desktop(desktopKey_);

    // The values from before the first install stay the ones to restore.
    nlohmann::json done = nlohmann::json::object();
    if (const std::optional<std::string> earlier = readWholeFile(record)) {
        try {
            done = nlohmann::json::parse(*earlier);
        } catch (const nlohmann::json::exception&) {
            throw std::runtime_error("the install record '" + utf8(record.wstring()) +
                                     "' is damaged; remove it and the saver next to it, then install again");
        }
    }
    const StringValue saverBefore = desktop.read(kSaverValue);
    const StringValue activeBefore = desktop.read(kActiveValue);
    if (!done.contains("before")) done["before"] = {{"SCRNSAVE.EXE", toJson(saverBefore)}, {"ScreenSaveActive", toJson(activeBefore)}};

    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) throw std::runtime_error("cannot create '" + utf8(folder_.wstring()) + "': " + error.message());
    // CopyFileW, not std::filesystem::copy_file: MinGW's libstdc++ refuses
    // to overwrite an existing file even when told to.
    if (!CopyFileW(wide(item.saver).c_str(), saver.c_str(), FALSE))
        throw std::runtime_error("cannot copy '" + item.saver + "' to '" + utf8(saver.wstring()) + "' (error " +
                                 std::to_string(GetLastError()) + ")");
    out << "installed " << utf8(saver.wstring()) << "\n";

    StringValue saverAfter{true, REG_SZ, saver.wstring()};
    StringValue activeAfter{true, REG_SZ, L"1"};
    if (!saverBefore.present || saverBefore.text != saverAfter.text) {
        desktop.write(kSaverValue, saverAfter);
        out << "set " << printable(desktop.path(), kSaverValue) << " to " << shown(saverAfter) << " (was "
            << shown(saverBefore) << ")\n";
    }
    if (!activeBefore.present || activeBefore.text != activeAfter.text) {
        desktop.write(kActiveValue, activeAfter);
        out << "set " << printable(desktop.path(), kActiveValue) << " to " << shown(activeAfter) << " (was "
            << shown(activeBefore) << ")\n";
    }
    if (tellSystem_) announceActive(true);
    done["saver"] = utf8(saver.wstring());
    replaceFile(record, done.dump(2) + "\n");
    out << "recorded the changes in " << utf8(record.wstring()) << "\n";
}

void Win32SaverInstaller::uninstall(const std::string& name, std::ostream& out) {
    const fs::path record = recordOf(folder_, name);
    const std::optional<std::string> text = readWholeFile(record);
    if (!text)
        throw std::runtime_error("no saver named '" + name + "' is installed (no " + utf8(record.wstring()) + ")");
    nlohmann::json done;
    try {
        done = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error("the install record '" + utf8(record.wstring()) + "' is damaged");
    }
    const fs::path saver = folder_ / wide(name + ".scr");
    DesktopKey desktop(desktopKey_);
    const StringValue current = desktop.read(kSaverValue);
    if (current.present && samePath(current.text, saver.wstring())) {
        const nlohmann::json before = done.value("before", nlohmann::json::object());
        for (const wchar_t* value : {kSaverValue, kActiveValue}) {
            const StringValue restored = fromJson(before.value(utf8(value), nlohmann::json()));
            desktop.write(value, restored);
            out << "restored " << printable(desktop.path(), value) << " to " << shown(restored) << "\n";
        }
        const StringValue active = desktop.read(kActiveValue);
        if (tellSystem_) announceActive(active.present && active.text == L"1");
    } else {
        out << printable(desktop.path(), kSaverValue) << " names another saver now (" << shown(current)
            << "); left as it is\n";
    }
    std::error_code error;
    if (fs::remove(saver, error)) out << "removed " << utf8(saver.wstring()) << "\n";
    else if (error) out << "could not remove " << utf8(saver.wstring()) << ": " << error.message() << "\n";
    fs::remove(record, error);
    out << "removed " << utf8(record.wstring()) << "\n";
    removeEmptyFolders(folder_, folder_.parent_path().parent_path());
}

} // namespace vantolux::pack
