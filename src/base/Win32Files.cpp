// Windows: the UTF-16 call, so no name passes through the ANSI code page.
#include "base/Files.h"

#include <cerrno>
#include <cstdio>

#include "base/Utf16.h"

namespace vantolux {

FileHandle openFile(const std::string& path, const char* mode) {
    const std::wstring name = wide(path);
    // A name that is not valid UTF-8 would open some other file.
    if (utf8(name) != path) {
        errno = EINVAL;
        return nullptr;
    }
    return FileHandle(_wfopen(name.c_str(), wide(mode).c_str()));
}

} // namespace vantolux
