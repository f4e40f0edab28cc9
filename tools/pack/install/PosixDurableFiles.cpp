// replaceFile's flushes on POSIX systems: fsync of the new file before the
// rename and of the folder after it, so the rename never reaches the disk
// before the bytes it points at.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "pack/install/InstallFiles.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error("cannot " + what + " '" + path.string() + "': " + std::strerror(error));
}

} // namespace

void writeFlushed(const fs::path& temporary, const std::string& bytes, fs::perms permissions) {
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail("create", temporary, errno);
    int error = 0;
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno != EINTR) error = errno;
        else if (n == 0) error = EIO;
    }
    // The exact permissions, whatever the umask.
    if (error == 0 && fchmod(fd, mode_t(permissions) & 07777) != 0) error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        fail("write", temporary, error);
    }
}

void renameFlushed(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) fail("replace", to, errno);
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("open the folder", folder, errno);
    const int error = fsync(fd) != 0 ? errno : 0;
    close(fd);
    if (error != 0) fail("flush the folder", folder, error);
}

} // namespace vantolux::pack
