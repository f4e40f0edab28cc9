#include "pack/install/InstallFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantolux::pack {

namespace fs = std::filesystem;

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets failbit with eofbit; anything else failed.
    if (in.bad() || (!in && !in.eof())) throw std::runtime_error("cannot read '" + path.string() + "'");
    return text;
}

void replaceFile(const fs::path& path, const std::string& bytes, fs::perms permissions) {
    std::error_code error;
    const fs::path target = fs::is_symlink(path, error) ? fs::canonical(path) : path;
    const fs::path temporary = target.string() + ".vantolux-part";
    fs::remove(temporary, error);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            throw std::runtime_error("cannot write '" + target.string() + "'");
        }
    }
    fs::permissions(temporary, permissions, error);
    fs::rename(temporary, target, error);
    if (error) {
        // Some systems do not rename over an existing file; copy instead.
        fs::copy_file(temporary, target, fs::copy_options::overwrite_existing, error);
        std::error_code ignored;
        fs::remove(temporary, ignored);
        if (error) throw std::runtime_error("cannot write '" + target.string() + "': " + error.message());
    }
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
