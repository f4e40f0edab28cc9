#include "pack/install/PosixSaverInstaller.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "pack/install/InstallFiles.h"
#include "pack/install/XScreenSaverPrograms.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDescriptionFolder = "/usr/share/xscreensaver/config";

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

fs::path recordOf(const fs::path& folder, const std::string& name) { return folder / (name + ".install"); }

} // namespace

PosixSaverInstaller::PosixSaverInstaller(fs::path home, fs::path dataHome, bool waylandSession)
    : home_(std::move(home)), dataHome_(std::move(dataHome)), waylandSession_(waylandSession) {}

std::string PosixSaverInstaller::installedName(const std::string& title, const std::string& fallback) const {
    // Lower case and dashes, like the other programs XScreenSaver runs.
    for (const std::string* source : {&title, &fallback}) {
        std::string name = sanitisedName(*source, "-_", '-');
        for (char& c : name) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (!name.empty()) return name;
    }
    return "vantolux";
}

void PosixSaverInstaller::install(const InstallItem& item, const std::string& name, std::ostream& out) {
    const fs::path saver = folder() / name;
    const fs::path description = folder() / (name + ".xml");
    const fs::path record = recordOf(folder(), name);
    requirePlainPath(saver);
    const std::string xml = item.describe ? item.describe(name) : std::string();
    const std::optional<std::string> bytes = readWholeFile(item.saver);
    if (!bytes) throw std::runtime_error("cannot read '" + item.saver + "'");

    // An earlier install of the same name keeps its record of the edit.
    nlohmann::json done = nlohmann::json::object();
    if (const std::optional<std::string> earlier = readWholeFile(record)) {
        try {
            done = nlohmann::json::parse(*earlier);
        } catch (const nlohmann::json::exception&) {
            throw std::runtime_error("the install record '" + record.string() +
                                     "' is damaged; remove it and the saver next to it, then install again");
        }
    }

    // The outermost folder this install makes is recorded, so uninstall
    // takes away exactly the folders it made (an earlier install's stays).
    std::error_code error;
    fs::path outermost;
    for (fs::path at = folder(); !at.empty() && at != at.parent_path() && !fs::exists(at, error); at = at.parent_path())
        outermost = at;
    if (!outermost.empty() && !done.contains("created")) done["created"] = outermost.string();
    fs::create_directories(folder(), error);
    if (error) throw std::runtime_error("cannot create '" + folder().string() + "': " + error.message());
    replaceFile(saver, *bytes, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    out << "installed " << saver.string() << "\n";
    if (!xml.empty()) {
        replaceFile(description, xml);
        out << "wrote its XScreenSaver description " << description.string() << "\n";
    }

    const bool listed = done.contains("xscreensaver") && done["xscreensaver"].is_object();
    const std::optional<std::string> preferencesText = readWholeFile(preferences());
    if (listed && preferencesText &&
        preferencesText->find(done["xscreensaver"]["line"].get<std::string>()) != std::string::npos) {
        out << preferences().string() << " already lists " << saver.string() << "\n";
    } else if (!preferencesText) {
        done["xscreensaver"] = nullptr;
        out << preferences().string() << " does not exist: run xscreensaver-settings once (it writes the file), "
            << "then install again to add the saver to its list\n";
    } else {
        const ProgramsEdit edit = addXScreenSaverProgram(*preferencesText, item.title, saver.string());
        if (!edit.problem.empty()) {
            done["xscreensaver"] = nullptr;
            out << preferences().string() << " left as it is: " << edit.problem << "\n";
            out << "  to list the saver, add this line to its programs: " << xscreensaverProgramLine(item.title, saver.string(), "\n");
        } else {
            const fs::perms permissions = fs::status(preferences()).permissions();
            replaceFile(preferences(), edit.text, permissions);
            done["xscreensaver"] = {{"file", preferences().string()}, {"header", edit.header}, {"line", edit.line}};
            out << "added to the programs of " << preferences().string() << ": " << edit.line;
        }
    }
    if (!xml.empty())
        out << "for XScreenSaver's settings dialog, copy the description to its folder: sudo cp "
            << description.string() << " " << kDescriptionFolder << "/\n";

    done["saver"] = saver.string();
    done["description"] = xml.empty() ? nlohmann::json(nullptr) : nlohmann::json(description.string());
    replaceFile(record, done.dump(2) + "\n");
    out << "recorded the changes in " << record.string() << "\n";
    if (waylandSession_) out << waylandIdleLines(saver.string());
}

std::string waylandIdleLines(const std::string& saver) {
    // Single quotes keep every byte; a quote inside becomes '\''.
    std::string quoted = "'";
    for (char c : saver) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command = quoted + " --wayland /s";
    // The saver ends itself on input: neither daemon needs a resume command.
    return "in this Wayland session, start it when idle (add one line to your idle daemon's configuration):\n"
           "  swayidle, e.g. in the sway configuration: exec swayidle timeout 600 \"" + command + "\"\n"
           "  hypridle, in ~/.config/hypr/hypridle.conf: listener { timeout = 600; on-timeout = " + command + " }\n"
           "  as a live wallpaper instead: " + quoted + " --wallpaper\n";
}

void PosixSaverInstaller::uninstall(const std::string& name, std::ostream& out) {
    const fs::path record = recordOf(folder(), name);
    const std::optional<std::string> text = readWholeFile(record);
    if (!text) throw std::runtime_error("no saver named '" + name + "' is installed (no " + record.string() + ")");
    nlohmann::json done;
    try {
        done = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error("the install record '" + record.string() + "' is damaged");
    }

    // Only files of this folder are removed, whatever the record says.
    const auto removeOwn = [&](const nlohmann::json& entry) {
        if (!entry.is_string()) return;
        const fs::path path = entry.get<std::string>();
        if (path.parent_path() != folder()) return;
        std::error_code error;
        if (fs::remove(path, error)) out << "removed " << path.string() << "\n";
    };

    if (done.contains("xscreensaver") && done["xscreensaver"].is_object()) {
        const nlohmann::json& edit = done["xscreensaver"];
        const std::optional<std::string> current = readWholeFile(preferences());
        const std::optional<std::string> restored =
            current ? removeXScreenSaverProgram(*current, edit.value("header", ""), edit.value("line", ""))
                    : std::nullopt;
        if (restored) {
            replaceFile(preferences(), *restored, fs::status(preferences()).permissions());
            out << "removed from the programs of " << preferences().string() << ": "
                << edit.value("line", "");
        } else {
            out << preferences().string() << " no longer holds the line the install added; left as it is\n";
        }
    }
    removeOwn(done.value("saver", nlohmann::json()));
    removeOwn(done.value("description", nlohmann::json()));
    std::error_code error;
    fs::remove(record, error);
    out << "removed " << record.string() << "\n";
    // Empty folders go up to the outermost one the install made.
    fs::path stop = dataHome_;
    if (done.contains("created") && done["created"].is_string()) {
        const fs::path created = done["created"].get<std::string>();
        const fs::path relative = folder().lexically_relative(created);
        if (!relative.empty() && *relative.begin() != "..") stop = created.parent_path();
    }
    removeEmptyFolders(folder(), stop);
}

} // namespace vantolux::pack
