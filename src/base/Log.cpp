#include "base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/Files.h"

namespace vantolux {

namespace {

struct LogState {
    std::FILE* file = nullptr;
    std::vector<uint32_t> indents;
    std::FILE* console = stdout;
};

LogState& state() {
    static LogState s;
    return s;
}

} // namespace

void Log::open(const char* fileName) {
    LogState& s = state();
    if (s.file) std::fclose(s.file);
    s.file = openFile(fileName, "wb").release();
}

void Log::close() {
    LogState& s = state();
    if (!s.file) return;
    std::fclose(s.file);
    s.file = nullptr;
}

bool Log::isOpen() { return state().file != nullptr; }

void Log::message(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    LogState& s = state();
    const uint32_t d = depth();
    for (uint32_t i = 0; i < d; ++i) {
        if (s.file) std::fputc('\t', s.file);
        if (s.console) std::fputc('\t', s.console);
    }
    if (s.file) {
        std::fprintf(s.file, "%s\r\n", buffer);
        std::fflush(s.file);
    }
    if (s.console) std::fprintf(s.console, "%s\r\n", buffer);
}

void Log::pushIndent(uint32_t depth) {
    LogState& s = state();
    s.indents.push_back(depth != 0 ? depth : Log::depth() + 1);
}

void Log::popIndent() {
    LogState& s = state();
    if (s.indents.empty()) {
        message("Log::popIndent() - Error no indent level to pop");
        return;
    }
    s.indents.pop_back();
}

uint32_t Log::depth() {
    const LogState& s = state();
    return s.indents.empty() ? 0 : s.indents.back();
}

void Log::setConsole(std::FILE* console) { state().console = console; }

void Log::reset() {
    close();
    state().indents.clear();
}

} // namespace vantolux
