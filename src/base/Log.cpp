#include "base/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/Files.h"

namespace vantolux {

namespace {

// The file and the console are shared; a line is written whole under the
// lock, so lines of two threads never mix.
struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::FILE* console = stdout;
};

LogState& state() {
    static LogState s;
    return s;
}

// Nesting belongs to the thread that opened the scope: a loader thread's
// texture scopes and the drawing thread's resize scopes each indent their
// own lines and never pop the other's. The stack is a plain array, so it
// has no destructor: static objects that log while the program exits (after
// the main thread's thread-locals are gone) still find it intact. Scopes
// deeper than its capacity are counted and share the deepest level.
struct IndentStack {
    static constexpr size_t kCapacity = 256;
    uint32_t levels[kCapacity];
    size_t size;

    bool empty() const { return size == 0; }
    uint32_t back() const { return levels[std::min(size, kCapacity) - 1]; }
    void push_back(uint32_t level) {
        if (size < kCapacity) levels[size] = level;
        ++size;
    }
    void pop_back() { --size; }
    void clear() { size = 0; }
};

IndentStack& indents() {
    thread_local IndentStack stack{};
    return stack;
}

} // namespace

void Log::open(const char* fileName) {
    LogState& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = openFile(fileName, "wb").release();
}

void Log::close() {
    LogState& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.file) return;
    std::fclose(s.file);
    s.file = nullptr;
}

bool Log::isOpen() {
    LogState& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.file != nullptr;
}

void Log::message(const char* format, ...) {
    char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    const uint32_t d = depth();
    LogState& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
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

void Log::pushIndent(uint32_t depth) { indents().push_back(depth != 0 ? depth : Log::depth() + 1); }

void Log::popIndent() {
    if (indents().empty()) {
        message("Log::popIndent() - Error no indent level to pop");
        return;
    }
    indents().pop_back();
}

uint32_t Log::depth() { return indents().empty() ? 0 : indents().back(); }

void Log::setConsole(std::FILE* console) {
    LogState& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.console = console;
}

void Log::reset() {
    close();
    indents().clear();
}

} // namespace vantolux
