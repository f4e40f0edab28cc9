// replaceFile's flushes on Windows: the new file is flushed before it is
// moved over the old one, and the move itself is written through.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "pack/install/InstallFiles.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, DWORD error) {
    throw std::runtime_error("cannot " + what + " '" + pathText(path) + "' (error " + std::to_string(error) + ")");
}

} // namespace

void writeFlushed(const fs::path& temporary, const std::string& bytes, fs::perms) {
    const HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("create", temporary, GetLastError());
    DWORD error = 0;
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        done += written;
    }
    if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
    CloseHandle(file);
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        fail("write", temporary, error);
    }
}

void renameFlushed(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("replace", to, GetLastError());
}

} // namespace vantolux::pack
