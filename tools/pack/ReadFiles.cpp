/*
 * Keeps a per-thread chain of open read logs, linked through previous_, where a read is noted only
 * in the innermost one.
 */
#include "pack/ReadFiles.h"

#include <algorithm>

namespace vantolux::pack {

namespace {
thread_local FileReadLog* openLog = nullptr;
thread_local std::vector<std::filesystem::path>* openList = nullptr;
} // namespace

void noteFileRead(const std::filesystem::path& file) {
    if (!openList) return;
    if (std::find(openList->begin(), openList->end(), file) == openList->end()) openList->push_back(file);
}

FileReadLog::FileReadLog() : previous_(openLog) {
    openLog = this;
    openList = &files_;
}

// Logs must close in reverse order of opening, on the thread that opened them.
FileReadLog::~FileReadLog() {
    openLog = previous_;
    openList = previous_ ? &previous_->files_ : nullptr;
}

} // namespace vantolux::pack
