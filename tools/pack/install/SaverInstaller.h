#pragma once
// Where `vantolux-pack --install` puts a finished saver and how the system is
// told to use it: one implementation per platform (Win32SaverInstaller,
// PosixSaverInstaller), chosen by the build. Each records what it changed in
// a small file next to the installed saver, so that --uninstall undoes
// exactly that.
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace vantolux::pack {

struct InstallItem {
    std::string saver;  // the finished saver to copy
    std::string title;  // the package's title
    // The XScreenSaver description of the saver under a program name
    // (POSIX only; may throw for settings it cannot offer).
    std::function<std::string(const std::string& program)> describe;
    // Take over an install of the same name made from another package.
    bool replace = false;
};

class SaverInstaller {
public:
    virtual ~SaverInstaller() = default;
    // The name (no folder, no extension) a saver is installed under: the
    // title cut down to characters that are safe in a file name and on a
    // command line, else `fallback` so cut, else "vantolux".
    virtual std::string installedName(const std::string& title, const std::string& fallback) const = 0;
    // Copies the saver in, makes the system use it, prints each change on
    // `out`. Installing again replaces the files and changes nothing twice.
    // An install of `name` made from a package of another title is refused
    // unless `item.replace`. Throws std::runtime_error naming what failed.
    virtual void install(const InstallItem& item, const std::string& name, std::ostream& out) = 0;
    // Undoes what the install recorded, printing each change. `nameOrTitle`
    // is the installed name or the package's title; only an install with a
    // record is undone.
    virtual void uninstall(const std::string& nameOrTitle, std::ostream& out) = 0;
    // The folder that holds the installed savers and their records.
    virtual std::filesystem::path recordsFolder() const = 0;
};

// Undoes every install that has a record in the installer's folder, one
// after another, printing each change on `out`. A record that cannot be
// undone, or only in part, is said on `err` and left in place (with
// whatever it still names); nothing the records do not name is touched.
// Returns how many installs were not undone.
size_t uninstallAll(SaverInstaller& installer, std::ostream& out, std::ostream& err);

// The installer of the platform the tool was built for, with its folders from
// the user's environment. Throws when the environment does not name them.
std::unique_ptr<SaverInstaller> makeSaverInstaller();

// Keeps ASCII letters and digits, and the characters of `allowed`; every run
// of other characters (and of `replacement` itself) becomes one
// `replacement`. Leading and trailing
// replacements, spaces and dots go; the result has at most 64 characters.
std::string sanitisedName(const std::string& text, const std::string& allowed, char replacement);

// What sets the installed name of `title` apart from other titles that cut
// down to the same name: for a title with characters beyond ASCII, six hex
// digits of a hash of the whole title (the same on every run); else nothing.
std::string distinctNameSuffix(const std::string& title);

} // namespace vantolux::pack
