#include "pack/install/Win32SaverInstaller.h"

#include <stdexcept>

#include "pack/install/InstallFiles.h"
#include "pack/install/InstallRecords.h"
#include "pack/install/Win32DesktopValues.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kSaverValue = L"SCRNSAVE.EXE";
constexpr const wchar_t* kActiveValue = L"ScreenSaveActive";

// Tells the running system whether a screen saver is active; the registry
// alone is read only at the next logon.
void announceActive(bool active) {
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, SPIF_SENDCHANGE);
}

// The saver's path as Windows' own Screen Saver dialog writes SCRNSAVE.EXE:
// the short (8.3) form, which has no blanks, when the volume keeps short
// names; the long form otherwise (the runtime reads that unquoted too).
std::wstring screenSaverValuePath(const fs::path& saver) {
    const std::wstring path = saver.wstring();
    const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (length == 0) return path;
    std::wstring shortPath(length, L'\0');
    const DWORD written = GetShortPathNameW(path.c_str(), shortPath.data(), length);
    if (written == 0 || written >= length) return path;
    shortPath.resize(written);
    return shortPath;
}

bool isActive(const RegistryValue& value) {
    if (value.type == REG_DWORD) return toJson(value).value("value", 0u) != 0;
    return value.asText() == L"1";
}

} // namespace

Win32SaverInstaller::Win32SaverInstaller(fs::path folder, std::wstring desktopKey, bool tellSystem)
    : folder_(std::move(folder)), desktopKey_(std::move(desktopKey)), tellSystem_(tellSystem) {}

std::string Win32SaverInstaller::installedName(const std::string& title, const std::string& fallback) const {
    // The Screen Saver list shows the file name: keep the title readable.
    static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                           "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                           "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    std::string name;
    for (const std::string* source : {&title, &fallback}) {
        name = sanitisedName(*source, " -_()", ' ');
        std::string upper = name;
        for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        for (const char* device : kDevices)
            if (upper == device) name += " saver";
        if (!name.empty()) break;
    }
    if (name.empty()) name = "Vantolux";
    const std::string suffix = distinctNameSuffix(title);
    return suffix.empty() ? name : name + " " + suffix;
}

void Win32SaverInstaller::install(const InstallItem& item, const std::string& name, std::ostream& out) {
    const fs::path saver = folder_ / wide(name + ".scr");
    const fs::path record = installRecordOf(folder_, name);
    nlohmann::json done = readInstallRecord(record);
    requireSamePackage(done, name, item.title, item.replace);
    const std::optional<std::string> bytes = readWholeFile(utf8Path(item.saver));
    if (!bytes) throw std::runtime_error("cannot read '" + item.saver + "'");
    DesktopKey desktop(desktopKey_);

    // The choice that stands before this install is the one to restore,
    // unless it is this saver itself (an install again).
    const RegistryValue saverBefore = desktop.read(kSaverValue);
    const RegistryValue activeBefore = desktop.read(kActiveValue);
    if (!namesFile(saverBefore, saver))
        done["before"] = {{"SCRNSAVE.EXE", toJson(saverBefore)}, {"ScreenSaveActive", toJson(activeBefore)}};
    else if (!done.contains("before"))
        done["before"] = {{"SCRNSAVE.EXE", nullptr}, {"ScreenSaveActive", toJson(activeBefore)}};
    done["title"] = item.title;
    done["saver"] = utf8(saver.wstring());

    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) throw std::runtime_error("cannot create '" + utf8(folder_.wstring()) + "': " + error.message());
    // The record comes first, so that the values found are kept whatever
    // happens next.
    replaceFile(record, done.dump(2) + "\n");
    out << "recorded the values to restore in " << utf8(record.wstring()) << "\n";
    replaceFile(saver, *bytes);
    out << "installed " << utf8(saver.wstring()) << "\n";

    const RegistryValue saverAfter = RegistryValue::text(screenSaverValuePath(saver));
    const RegistryValue activeAfter = RegistryValue::text(L"1");
    if (saverBefore != saverAfter) {
        desktop.write(kSaverValue, saverAfter);
        out << "set " << desktop.printable(kSaverValue) << " to " << shown(saverAfter) << " (was " << shown(saverBefore)
            << ")\n";
    }
    if (activeBefore != activeAfter) {
        desktop.write(kActiveValue, activeAfter);
        out << "set " << desktop.printable(kActiveValue) << " to " << shown(activeAfter) << " (was "
            << shown(activeBefore) << ")\n";
    }
    if (tellSystem_) announceActive(true);
}

void Win32SaverInstaller::uninstall(const std::string& nameOrTitle, std::ostream& out) {
    const FoundInstall found = findInstall(folder_, nameOrTitle);
    const nlohmann::json& done = found.record;
    // Only a saver of this folder is taken out, whatever the record says.
    fs::path saver = folder_ / wide(found.name + ".scr");
    if (done.value("saver", nlohmann::json()).is_string()) {
        const fs::path recorded = wide(done["saver"].get<std::string>());
        if (recorded.parent_path() == folder_) saver = recorded;
    }
    const nlohmann::json before = done.value("before", nlohmann::json::object());

    DesktopKey desktop(desktopKey_);
    const RegistryValue current = desktop.read(kSaverValue);
    if (namesFile(current, saver)) {
        for (const wchar_t* value : {kSaverValue, kActiveValue}) {
            const RegistryValue restored = fromJson(before.value(utf8(value), nlohmann::json()));
            desktop.write(value, restored);
            out << "restored " << desktop.printable(value) << " to " << shown(restored) << "\n";
        }
        if (tellSystem_) announceActive(isActive(desktop.read(kActiveValue)));
    } else {
        out << desktop.printable(kSaverValue) << " names another saver now (" << shown(current) << "); left as it is\n";
    }

    // An install made while this saver was the active one would restore it:
    // it restores what this install found instead.
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != L".install" || it->path() == found.path) continue;
        try {
            nlohmann::json other = readInstallRecord(it->path());
            const nlohmann::json otherBefore = other.value("before", nlohmann::json::object());
            if (!otherBefore.is_object() ||
                !namesFile(fromJson(otherBefore.value("SCRNSAVE.EXE", nlohmann::json())), saver))
                continue;
            other["before"] = before;
            replaceFile(it->path(), other.dump(2) + "\n");
            out << "the install recorded in " << utf8(it->path().wstring()) << " now restores "
                << shown(fromJson(before.value("SCRNSAVE.EXE", nlohmann::json()))) << "\n";
        } catch (const std::runtime_error&) {
            // A damaged record is left to its own uninstall.
        }
    }

    // Never take away the saver the system would start.
    if (namesFile(desktop.read(kSaverValue), saver)) {
        out << desktop.printable(kSaverValue) << " still names " << utf8(saver.wstring())
            << "; kept the saver and its record\n";
        return;
    }
    if (fs::remove(saver, error)) {
        out << "removed " << utf8(saver.wstring()) << "\n";
    } else if (error) {
        out << "could not remove " << utf8(saver.wstring()) << ": " << error.message() << "; kept its record\n";
        return;
    }
    fs::remove(found.path, error);
    out << "removed " << utf8(found.path.wstring()) << "\n";
    removeEmptyFolders(folder_, folder_.parent_path().parent_path());
}

} // namespace vantolux::pack
