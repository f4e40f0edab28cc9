#pragma once
// Files by name, the same on every system. Inside the programs a path is
// UTF-8 text; only the system call sees it in the system's own form. On
// Windows that is UTF-16: the narrow C and C++ calls (fopen, an fstream or a
// std::filesystem::path made from a std::string) go through the ANSI code
// page there and lose every character outside it (C:\Users\Иван).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace vantolux {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// fopen with a UTF-8 name and fopen's modes ("rb", "wb", ...); null, with
// errno set, when the file cannot be opened.
FileHandle openFile(const std::string& path, const char* mode);

// A UTF-8 path as std::filesystem takes it, and a path back as UTF-8 text
// (for messages, records and openFile). std::fstream and std::filesystem
// open through the UTF-16 calls when given such a path.
std::filesystem::path utf8Path(const std::string& text);
std::string pathText(const std::filesystem::path& path);

} // namespace vantolux
