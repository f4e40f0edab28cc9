#include "shell/CommandLine.h"

#include <cstdint>

namespace vantolux {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether `text` ends in the extension of a program Windows starts as a
// screen saver or an application.
bool endsInProgramExtension(std::string_view text) {
    if (text.size() < 4) return false;
    char tail[4];
    for (size_t k = 0; k < 4; ++k) tail[k] = lower(text[text.size() - 4 + k]);
    const std::string_view extension(tail, 4);
    return extension == ".scr" || extension == ".exe";
}

// The program path: a quoted path up to its closing quote; unquoted, up to
// the first blank that follows ".scr" or ".exe", or the end of a line that
// ends in one (Windows writes a saver's long path unquoted, blanks and all,
// and a "-P" in a folder name must not pass for a switch), else up to the
// first blank. The quote or blank that
// ends it is stepped over.
size_t skipProgramPath(std::string_view line) {
    size_t i = 0;
    if (!line.empty() && line[0] == '"') {
        i = 1;
        while (i < line.size() && line[i] != '"') ++i;
        return i < line.size() ? i + 1 : i;
    }
    for (size_t blank = line.find(' '); blank != std::string_view::npos; blank = line.find(' ', blank + 1))
        if (endsInProgramExtension(line.substr(0, blank))) return blank + 1;
    if (endsInProgramExtension(line)) return line.size();
    while (i < line.size() && line[i] != ' ') ++i;
    return i < line.size() ? i + 1 : i;
}

// The first digits after the switch letter, read as strtol would on a 32-bit
// long: a number too large for it stops at LONG_MAX.
uintptr_t handleAfter(std::string_view line, size_t i, uintptr_t desktopWindow) {
    while (i < line.size() && !isDigit(line[i])) ++i;
    if (i == line.size()) return desktopWindow;
    constexpr uint64_t kLongMax = 0x7FFFFFFF;
    uint64_t value = 0;
    for (; i < line.size() && isDigit(line[i]); ++i) {
        value = value * 10 + uint64_t(line[i] - '0');
        if (value > kLongMax) return uintptr_t(kLongMax);
    }
    return uintptr_t(value);
}

} // namespace

CommandLine parseCommandLine(std::string_view line, uintptr_t desktopWindow) {
    size_t i = skipProgramPath(line);
    while (i < line.size() && line[i] != '/' && line[i] != '-') ++i;
    if (i == line.size()) return {RunMode::Configure, 0};

    const size_t letter = i + 1;
    const char c = letter < line.size() ? line[letter] : '\0';
    switch (c) {
    case 'a':
    case 'A':
        return {RunMode::ChangePassword, handleAfter(line, letter + 1, desktopWindow)};
    case 'c':
    case 'C':
        return {RunMode::Configure, handleAfter(line, letter + 1, desktopWindow)};
    case 'p':
    case 'P':
        return {RunMode::Preview, handleAfter(line, letter + 1, desktopWindow)};
    case 't':
    case 'T':
        return {RunMode::Test, desktopWindow};
    default:
        return {RunMode::FullScreen, desktopWindow};
    }
}

} // namespace vantolux
