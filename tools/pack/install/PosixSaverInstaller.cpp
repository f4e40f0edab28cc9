/*
 * Installs and uninstalls a saver for XScreenSaver under the user's data folder, with a JSON
 * record linking the two. Installing checks everything it can first, writes the record, makes the
 * changes, and writes the record again with what really happened. Uninstalling works from that
 * record: it takes the saver off XScreenSaver's list, makes sure nothing there still names it,
 * deletes the files, and removes the record last. Until then an interrupted run can be repeated.
 */
#include "pack/install/PosixSaverInstaller.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "pack/install/DesktopEntry.h"
#include "pack/install/InstallFiles.h"
#include "pack/install/InstallRecords.h"
#include "pack/install/XScreenSaverPrograms.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

// Only named in the printed hint: copying there needs root, which the installer does not ask for.
constexpr const char* kDescriptionFolder = "/usr/share/xscreensaver/config";
constexpr const char* kPrefix = "vantolux";

// XScreenSaver splits a command line at spaces (and may hand it to a shell):
// the saver's path must be one plain word.
void requirePlainPath(const fs::path& path) {
    for (char c : path.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '_' || c == '-' || c == '+' || c == '@';
        if (!plain)
            throw std::runtime_error("cannot install into '" + path.string() +
                                     "': XScreenSaver cannot run a program whose path holds '" + std::string(1, c) +
                                     "' (set XDG_DATA_HOME to a plain folder)");
    }
}

std::string entries(size_t count) { return count == 1 ? "1 entry" : std::to_string(count) + " entries"; }

} // namespace

PosixSaverInstaller::PosixSaverInstaller(fs::path home, fs::path dataHome, bool waylandSession)
    : home_(std::move(home)), dataHome_(std::move(dataHome)), waylandSession_(waylandSession) {}

// Uses the title, or the fallback when nothing of the title survives, and puts the program's
// prefix in front. A cleaned name "night-sky" becomes "vantolux-night-sky", "vantolux-sky" stays
// as it is, and with nothing left the name is just "vantolux".
std::string PosixSaverInstaller::installedName(const std::string& title, const std::string& fallback) const {
    // Lower case and dashes, like the other programs XScreenSaver runs.
    std::string name;
    for (const std::string* source : {&title, &fallback}) {
        name = sanitisedName(*source, "-_", '-');
        // Changes ASCII letters only, so the result does not depend on the locale.
        for (char& c : name) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (!name.empty()) break;
    }
    const std::string prefix = std::string(kPrefix) + "-";
    // The compared prefix includes the dash, so "vantoluxury" does not pass as prefixed already.
    if (name != kPrefix && name.compare(0, prefix.size(), prefix) != 0) name = name.empty() ? kPrefix : prefix + name;
    // The suffix is worked out from the title as given, not from the cleaned name.
    const std::string suffix = distinctNameSuffix(title);
    return suffix.empty() ? name : name + "-" + suffix;
}

// The path check, the reading of the saver and the owner check all come before the first write, so
// a refusal there leaves the disk as it was.
void PosixSaverInstaller::install(const InstallItem& item, const std::string& name, std::ostream& out) {
    const fs::path saver = folder() / name;
    const fs::path description = folder() / (name + ".xml");
    const fs::path record = installRecordOf(folder(), name);
    requirePlainPath(saver);
    const std::string xml = item.describe ? item.describe(name) : std::string();
    const std::optional<std::string> bytes = readWholeFile(utf8Path(item.saver));
    if (!bytes) throw std::runtime_error("cannot read '" + item.saver + "'");

    // An earlier install of the same name keeps its record of the edit.
    nlohmann::json done = readInstallRecord(record);
    requireSamePackage(done, name, item.title, item.replace);
    // Taken before the record is filled in below, where the same key is set for this install and
    // would hide the difference.
    const bool addedBefore = done.contains("xscreensaver") && done["xscreensaver"].is_object();

    // The outermost folder this install makes is recorded, so uninstall
    // takes away exactly the folders it made (an earlier install's stays).
    std::error_code error;
    fs::path outermost;
    for (fs::path at = folder(); !at.empty() && at != at.parent_path() && !fs::exists(at, error); at = at.parent_path())
        outermost = at;
    // An earlier install's folder is kept, since by now it exists and the walk above would miss
    // it.
    if (!outermost.empty() && !done.contains("created")) done["created"] = outermost.string();
    fs::create_directories(folder(), error);
    if (error) throw std::runtime_error("cannot create '" + folder().string() + "': " + error.message());

    // The record comes first and names every change about to be made, so an
    // install cut short can still be undone.
    const std::string line = xscreensaverProgramLine(item.title, saver.string());
    done["title"] = item.title;
    done["saver"] = saver.string();
    // Null tells uninstall that there is no description to remove.
    done["description"] = xml.empty() ? nlohmann::json(nullptr) : nlohmann::json(description.string());
    // Decided once, so the record written now and the edit further down agree on whether there is
    // a list to change.
    const bool preferencesExist = readWholeFile(preferences()).has_value();
    // Written as if the edit had succeeded; the branches below take it back when it did not.
    if (preferencesExist) done["xscreensaver"] = {{"file", preferences().string()}, {"line", line}};
    replaceFile(record, done.dump(2) + "\n");

    // Mode 0755: XScreenSaver starts this file as a program, so it needs the execute bits that
    // replaceFile does not set by default.
    replaceFile(saver, *bytes, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    out << "installed " << saver.string() << "\n";
    if (!xml.empty()) {
        replaceFile(description, xml);
        out << "wrote its XScreenSaver description " << description.string() << "\n";
    }
    // The earlier desktop record is passed in so that the folders made by a first install are
    // still known after a second.
    done["desktop"] = installDesktopEntry(desktopFolder(), name, item.title, saver,
                                          done.value("desktop", nlohmann::json()), out);

    if (!preferencesExist) {
        out << preferences().string() << " does not exist: run xscreensaver-settings once (it writes the file), "
            << "then install again to add the saver to its list\n";
    } else {
        // Lives outside the lambda because editFile may call it again when the file changes
        // meanwhile; the last call's result is the one that counts.
        ProgramsEdit edit;
        editFile(preferences(), [&](const std::string& text) -> std::optional<std::string> {
            edit = addXScreenSaverProgram(text, item.title, saver.string());
            // Returning nothing makes editFile leave the preferences untouched.
            if (!edit.problem.empty()) return std::nullopt;
            return edit.text;
        });
        if (edit.alreadyListed) {
            // Listed by an earlier install (perhaps re-spaced since), or by hand.
            if (!addedBefore) done["xscreensaver"] = nullptr;
            out << preferences().string() << " already lists " << saver.string() << "\n";
        } else if (!edit.problem.empty()) {
            // Nothing was added, so uninstall must not look for an entry to remove.
            done["xscreensaver"] = nullptr;
            out << preferences().string() << " left as it is: " << edit.problem << "\n";
            out << "  to list the saver, add this line to its programs: " << line;
        } else {
            out << "added to the programs of " << preferences().string() << ": " << edit.line;
        }
    }
    if (!xml.empty())
        out << "for XScreenSaver's settings dialog, copy the description to its folder: sudo cp "
            << description.string() << " " << kDescriptionFolder << "/\n";
    // The second write settles what the first could only announce: the desktop entry and the true
    // outcome of the list edit.
    replaceFile(record, done.dump(2) + "\n");
    out << "recorded the changes in " << record.string() << "\n";
    if (waylandSession_) out << waylandIdleLines(saver.string());
}

std::string waylandIdleLines(const std::string& saver) {
    // Single quotes keep every byte; a quote inside becomes '\''.
    std::string quoted = "'";
    // A path /a'b becomes '/a'\''b': the quote closes, an escaped quote follows, and the quoting
    // opens again.
    for (char c : saver) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command = quoted + " --wayland /s";
    // The saver ends itself on input: neither daemon needs a resume command.
    return "in this Wayland session, start it when idle (add one line to your idle daemon's configuration):\n"
           "  swayidle, e.g. in the sway configuration: exec swayidle timeout 600 \"" + command + "\"\n"
           "  hypridle, in ~/.config/hypr/hypridle.conf: listener { timeout = 600; on-timeout = " + command + " }\n"
           "  as a live wallpaper instead: " + quoted + " --wallpaper\n";
}

// The order matters: the list entry goes before the program it runs, and the record goes only
// after the files it names. Stopping early keeps the record, so the same command can be given
// again.
void PosixSaverInstaller::uninstall(const std::string& nameOrTitle, std::ostream& out) {
    FoundInstall found = findInstall(folder(), nameOrTitle);
    nlohmann::json& done = found.record;
    // Only files of this folder are taken out, whatever the record says.
    const auto own = [&](const char* key) {
        // A missing key, a null and a path outside the folder all come back as an empty path,
        // which the steps below skip.
        const nlohmann::json entry = done.value(key, nlohmann::json());
        const fs::path path = entry.is_string() ? fs::path(entry.get<std::string>()) : fs::path();
        return path.parent_path() == folder() ? path : fs::path();
    };
    const fs::path saver = own("saver");

    if (done.contains("xscreensaver") && done["xscreensaver"].is_object() && !saver.empty()) {
        // Found by the program it runs: XScreenSaver's settings dialog
        // re-spaces the entries and adds the options chosen in it.
        size_t removed = 0;
        // editFile throws when the file does not exist, so a missing preferences file is treated
        // as having no entries.
        if (readWholeFile(preferences()))
            editFile(preferences(), [&](const std::string& text) -> std::optional<std::string> {
                const ProgramsRemoval removal = removeXScreenSaverPrograms(text, saver.string());
                // Set anew on each call, so a repeated edit reports the count of the text that was
                // written and not a sum.
                removed = removal.removed;
                if (removed == 0) return std::nullopt;
                return removal.text;
            });
        if (removed > 0)
            out << "removed from the programs of " << preferences().string() << ": " << entries(removed)
                << " running " << saver.string() << "\n";
        else
            out << preferences().string() << " no longer lists " << saver.string() << "; left as it is\n";
        // Saved at once: if the run stops below, the next one will not take out entries added to
        // the list since then.
        done["xscreensaver"] = nullptr;
        replaceFile(found.path, done.dump(2) + "\n");
    }
    if (!saver.empty()) {
        // Read afresh after the edit, and also when no edit was recorded: an entry put in by hand
        // would otherwise be left pointing at a deleted program.
        const std::optional<std::string> preferencesText = readWholeFile(preferences());
        const size_t naming = preferencesText ? xscreensaverEntriesNaming(*preferencesText, saver.string()) : 0;
        if (naming > 0) {
            out << preferences().string() << " still names " << saver.string() << " in " << entries(naming)
                << " of its programs; kept the saver (take them out, then uninstall again)\n";
            return;
        }
    }

    // Without a desktop record this passes null, and the call does nothing.
    uninstallDesktopEntry(desktopFolder(), found.name, done.value("desktop", nlohmann::json()), out);
    bool undone = true;
    for (const fs::path& path : {saver, own("description")}) {
        std::error_code error;
        if (path.empty()) continue;
        // A file that is already gone gives false without an error and counts as undone, so a
        // repeated uninstall can finish. Only a real error keeps the record.
        if (fs::remove(path, error)) {
            out << "removed " << path.string() << "\n";
        } else if (error) {
            out << "could not remove " << path.string() << ": " << error.message() << "\n";
            undone = false;
        }
    }
    // Lookup works through the record alone, so deleting it now would leave the remaining files
    // beyond the reach of a later uninstall.
    if (!undone) {
        out << "kept " << found.path.string() << " for what is left\n";
        return;
    }
    std::error_code error;
    fs::remove(found.path, error);
    out << "removed " << found.path.string() << "\n";
    // Empty folders go up to the outermost one the install made.
    fs::path stop = dataHome_;
    // Without a usable recorded folder the climb ends below the data folder, which itself stays.
    if (done.contains("created") && done["created"].is_string()) {
        const fs::path created = done["created"].get<std::string>();
        const fs::path relative = folder().lexically_relative(created);
        // For a folder /d/a/b with /d/a recorded, the relative path is "b" and stop becomes /d, so
        // /d/a may go too. A recorded folder that is not a parent gives ".." and is ignored.
        if (!relative.empty() && *relative.begin() != "..") stop = created.parent_path();
    }
    removeEmptyFolders(folder(), stop);
}

} // namespace vantolux::pack
