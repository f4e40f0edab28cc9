/*
 * Writes and removes the desktop entry through which MATE and Xfce find the saver. Installing
 * returns a JSON record with the entry's path and the outermost folder that had to be made;
 * uninstalling takes that record back, removes the entry and then the folders left empty. The
 * record is checked against the folder and name in use before anything is deleted.
 */
#include "pack/install/DesktopEntry.h"

#include <algorithm>
#include <stdexcept>

#include "pack/install/InstallFiles.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

// The lead byte gives the length of each sequence, and each byte after it must have the form
// 10xxxxxx. 0xe2 announces three bytes; a stray 0x80 gives length 0 and fails, as does a sequence
// cut off by the end of the text.
bool isUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        i += length;
    }
    return true;
}

// A value of a desktop entry: one line, with the format's escapes.
std::string entryValue(const std::string& text) {
    // Control characters without an escape here are left out, so the value cannot break out of its
    // line.
    std::string value;
    for (char c : text) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\t') value += "\\t";
        else if (c == '\r') value += "\\r";
        else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) value += c;
    }
    // Leading spaces would be dropped by readers.
    if (!value.empty() && value.front() == ' ') value = "\\s" + value.substr(1);
    // Only the first space needs the escape: two spaces and "a" become "\s a".
    return value;
}

fs::path entryOf(const fs::path& folder, const std::string& name) { return folder / (name + ".desktop"); }

} // namespace

// The program path goes into Exec and TryExec without quoting or escapes, so the caller must pass
// one that is a single plain word.
std::string screensaverDesktopEntry(const std::string& title, const std::string& fallback, const fs::path& program) {
    // Bytes of 0x80 and above count as visible, so a title wholly in a non-Latin script is kept.
    const bool visible = std::any_of(title.begin(), title.end(),
                                     [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
    const std::string name = entryValue(visible && isUtf8(title) ? title : fallback);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + name + "\n"
           "Comment=Vantolux screen saver\n"
           "Exec=" + program.string() + " -root\n"
           "TryExec=" + program.string() + "\n"
           "Categories=Screensaver;\n"
           // A reserved category: it needs the desktops named, those whose
           // savers list hacks.
           "OnlyShowIn=MATE;XFCE;\n"
           "StartupNotify=false\n"
           "Terminal=false\n";
}

nlohmann::json installDesktopEntry(const fs::path& folder, const std::string& name, const std::string& title,
                                   const fs::path& program, const nlohmann::json& earlier, std::ostream& out) {
    nlohmann::json record = {{"file", entryOf(folder, name).string()}, {"created", nullptr}};
    // On a second install the folders already exist and the walk below finds nothing, so without
    // this the record of having made them would be lost.
    if (earlier.is_object() && earlier.contains("created")) record["created"] = earlier["created"];
    std::error_code error;
    fs::path outermost;
    // Climbs from the folder to the first parent that exists, and must run before the folders are
    // created. If /d exists but /d/applications does not, then for /d/applications/screensavers
    // the outermost is /d/applications.
    for (fs::path at = folder; !at.empty() && at != at.parent_path() && !fs::exists(at, error); at = at.parent_path())
        outermost = at;
    if (!outermost.empty() && record["created"].is_null()) record["created"] = outermost.string();
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot create '" + folder.string() + "': " + error.message());
    replaceFile(entryOf(folder, name), screensaverDesktopEntry(title, name, program));
    out << "wrote its desktop entry (MATE and Xfce savers) " << entryOf(folder, name).string() << "\n";
    return record;
}

void uninstallDesktopEntry(const fs::path& folder, const std::string& name, const nlohmann::json& record,
                           std::ostream& out) {
    // A saver without a recorded entry passes null here, which is nothing to undo.
    if (!record.is_object() || !record.contains("file") || !record["file"].is_string()) return;
    // Only this saver's entry in this folder goes, whatever the record says.
    const fs::path entry = record["file"].get<std::string>();
    if (entry != entryOf(folder, name)) return;
    std::error_code error;
    if (fs::remove(entry, error)) out << "removed " << entry.string() << "\n";
    // With stop equal to the folder itself, removeEmptyFolders removes nothing; that is the result
    // when no made folder is recorded.
    fs::path stop = folder;
    if (record.contains("created") && record["created"].is_string()) {
        const fs::path created = record["created"].get<std::string>();
        const fs::path relative = folder.lexically_relative(created);
        // The recorded folder must be the entry's folder or a parent of it; otherwise the relative
        // path starts with "..". For /d/applications the relative path is "screensavers" and stop
        // becomes /d, so both folders may go if empty.
        if (!relative.empty() && *relative.begin() != "..") stop = created.parent_path();
    }
    removeEmptyFolders(folder, stop);
}

} // namespace vantolux::pack
