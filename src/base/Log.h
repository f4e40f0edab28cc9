#pragma once
#include <cstdint>
#include <cstdio>

namespace vantolux {

// The program's indented trace: every line goes to standard output, and to
// "ScreenSaver.log" while it is open. Nesting, not levels or time stamps, shows
// which operation a line belongs to.
class Log {
public:
    static constexpr const char* kFileName = "ScreenSaver.log";
    static constexpr uint32_t kBufferSize = 1024;

    static void open(const char* fileName);  // UTF-8
    static void close();
    static bool isOpen();

    // printf-style; a message longer than the buffer is truncated.
    static void message(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    // 0 pushes the current depth plus one; every caller passes 0.
    static void pushIndent(uint32_t depth = 0);
    static void popIndent();
    static uint32_t depth();

    // Where lines are echoed besides the file: standard output by default;
    // tools whose standard output is data send them elsewhere or (null) nowhere.
    static void setConsole(std::FILE* console);

    // Drops the indent stack and closes the file (tests start from a clean log).
    static void reset();
};

// Writes a header line, indents, and restores the indentation on every way out.
class LogScope {
public:
    template <class... Args>
    explicit LogScope(const char* format, Args... args) {
        if constexpr (sizeof...(Args) == 0)
            Log::message("%s", format);
        else
            Log::message(format, args...);
        Log::pushIndent(0);
    }
    ~LogScope() { Log::popIndent(); }
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;
};

} // namespace vantolux
