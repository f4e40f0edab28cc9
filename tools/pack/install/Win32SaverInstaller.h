#pragma once
// --install on Windows: the saver is copied to %LOCALAPPDATA%\Vantolux\Screen
// Savers (Windows has no per-user folder of its own for screen savers, and the
// system folders need an administrator) and made the active screen saver
// through HKCU\Control Panel\Desktop: SCRNSAVE.EXE names it, ScreenSaveActive
// is "1". The values found before each install are recorded next to the
// saver, before anything is changed, so --uninstall puts them back.
#include <filesystem>

#include "pack/install/SaverInstaller.h"

namespace vantolux::pack {

class Win32SaverInstaller : public SaverInstaller {
public:
    // `desktopKey`: the key below HKEY_CURRENT_USER that holds the values;
    // `tellSystem`: also tell the running system whether a saver is active.
    // (Tests use a key of their own and leave the system alone.)
    explicit Win32SaverInstaller(std::filesystem::path folder, std::wstring desktopKey = L"Control Panel\\Desktop",
                                 bool tellSystem = true);

    std::string installedName(const std::string& title, const std::string& fallback) const override;
    void install(const InstallItem& item, const std::string& name, std::ostream& out) override;
    void uninstall(const std::string& nameOrTitle, std::ostream& out) override;
    std::filesystem::path recordsFolder() const override { return folder_; }

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::wstring desktopKey_;
    bool tellSystem_;
};

} // namespace vantolux::pack
