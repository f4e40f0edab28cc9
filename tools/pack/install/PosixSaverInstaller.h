#pragma once
// --install on Linux: the saver and its XScreenSaver description go into
// $XDG_DATA_HOME/vantolux/savers (else ~/.local/share/vantolux/savers), and
// the saver is added to the programs list of ~/.xscreensaver. XScreenSaver
// runs the command lines of that list; its settings dialog reads
// descriptions only from its system folder, so the description is kept next
// to the saver and the tool says how to copy it there. A desktop entry in
// $XDG_DATA_HOME/applications/screensavers lists it for MATE and Xfce.
// Installed names start with "vantolux-", so that neither the saver nor its
// description can take the name of one of XScreenSaver's own. In a Wayland
// session it also prints the swayidle and hypridle lines that start the saver
// when idle; it edits no idle daemon's configuration.
#include <filesystem>

#include "pack/install/SaverInstaller.h"

namespace vantolux::pack {

class PosixSaverInstaller : public SaverInstaller {
public:
    PosixSaverInstaller(std::filesystem::path home, std::filesystem::path dataHome, bool waylandSession = false);

    std::string installedName(const std::string& title, const std::string& fallback) const override;
    void install(const InstallItem& item, const std::string& name, std::ostream& out) override;
    void uninstall(const std::string& nameOrTitle, std::ostream& out) override;
    std::filesystem::path recordsFolder() const override { return folder(); }

    std::filesystem::path folder() const { return dataHome_ / "vantolux" / "savers"; }
    std::filesystem::path preferences() const { return home_ / ".xscreensaver"; }
    std::filesystem::path desktopFolder() const { return dataHome_ / "applications" / "screensavers"; }

private:
    std::filesystem::path home_;
    std::filesystem::path dataHome_;
    bool waylandSession_;
};

// The lines that start `saver` on Wayland when the session is idle: for
// swayidle, for hypridle, and the live-wallpaper command. The path is quoted
// for the shell the daemons run their commands with.
std::string waylandIdleLines(const std::string& saver);

} // namespace vantolux::pack
