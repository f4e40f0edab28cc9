#include "pack/install/InstallFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

// How often editFile makes its edit again before it gives up on a file that
// keeps changing under it.
constexpr int kEditAttempts = 5;

fs::path throughLink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(path, error) ? fs::canonical(path) : path;
}

fs::path temporaryOf(const fs::path& target) {
    fs::path temporary = target;
    temporary += ".vantolux-part";
    return temporary;
}

// Writes the temporary copy; the caller renames it or removes it.
fs::path writeTemporary(const fs::path& target, const std::string& bytes, fs::perms permissions) {
    const fs::path temporary = temporaryOf(target);
    std::error_code ignored;
    fs::remove(temporary, ignored);  // a leftover of an interrupted run
    writeFlushed(temporary, bytes, permissions);
    return temporary;
}

void renameOrDrop(const fs::path& temporary, const fs::path& target) {
    try {
        renameFlushed(temporary, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    if (!fs::is_regular_file(path, error)) throw std::runtime_error("'" + pathText(path) + "' is not a file");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets failbit with eofbit; anything else failed.
    if (in.bad() || (!in && !in.eof())) throw std::runtime_error("cannot read '" + pathText(path) + "'");
    return text;
}

void replaceFile(const fs::path& path, const std::string& bytes, fs::perms permissions) {
    const fs::path target = throughLink(path);
    renameOrDrop(writeTemporary(target, bytes, permissions), target);
}

std::optional<std::string> editFile(const fs::path& path,
                                    const std::function<std::optional<std::string>(const std::string&)>& edit) {
    const fs::path target = throughLink(path);
    for (int attempt = 0; attempt < kEditAttempts; ++attempt) {
        const std::optional<std::string> before = readWholeFile(target);
        if (!before) throw std::runtime_error("'" + pathText(target) + "' does not exist");
        const std::optional<std::string> after = edit(*before);
        if (!after) return std::nullopt;
        const fs::path temporary = writeTemporary(target, *after, fs::status(target).permissions());
        // XScreenSaver's settings dialog also replaces the file by a rename:
        // what is read here is its whole old or whole new text.
        if (readWholeFile(target) == before) {
            renameOrDrop(temporary, target);
            return after;
        }
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    throw std::runtime_error("'" + pathText(target) + "' kept changing while it was edited; try again");
}

void removeEmptyFolders(fs::path folder, const fs::path& stop) {
    std::error_code error;
    while (!folder.empty() && folder != stop && folder != folder.parent_path() && fs::is_directory(folder, error) &&
           fs::is_empty(folder, error)) {
        fs::remove(folder, error);
        if (error) return;
        folder = folder.parent_path();
    }
}

} // namespace vantolux::pack
