#pragma once
// The files a scene build opens, so a tool that follows edits knows what to
// watch. Each thread keeps its own list, and only while a log is open on it.
#include <filesystem>
#include <vector>

namespace vantolux::pack {

// Notes `file` in the open log of this thread, if there is one. Called before
// the file is opened, so a file that is missing is still followed.
void noteFileRead(const std::filesystem::path& file);

class FileReadLog {
public:
    FileReadLog();
    ~FileReadLog();
    FileReadLog(const FileReadLog&) = delete;
    FileReadLog& operator=(const FileReadLog&) = delete;

    const std::vector<std::filesystem::path>& files() const { return files_; }

private:
    std::vector<std::filesystem::path> files_;
    FileReadLog* previous_;
};

} // namespace vantolux::pack
