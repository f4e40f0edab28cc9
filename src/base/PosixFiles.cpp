// POSIX names are bytes: UTF-8 goes to the system as it is.
#include "base/Files.h"

namespace vantolux {

FileHandle openFile(const std::string& path, const char* mode) { return FileHandle(std::fopen(path.c_str(), mode)); }

} // namespace vantolux
