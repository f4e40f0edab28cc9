#include "pack/install/XScreenSaverPrograms.h"

#include <vector>

namespace vantolux::pack {

namespace {

// Physical lines, each with its end ("\n", "\r\n" or none for the last).
std::vector<std::string> physicalLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

std::string withoutEnd(const std::string& line) {
    size_t n = line.size();
    if (n > 0 && line[n - 1] == '\n') --n;
    if (n > 0 && line[n - 1] == '\r') --n;
    return line.substr(0, n);
}

bool startsProgramsList(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line.compare(first, 9, "programs:") == 0;
}

// Whether a command line runs COMMAND: the command is followed by a space,
// a tab or the end of the entry.
bool runs(const std::string& line, const std::string& command) {
    for (size_t at = line.find(command); at != std::string::npos; at = line.find(command, at + 1)) {
        const size_t after = at + command.size();
        const bool startsWord = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t' || line[at - 1] == '"';
        const bool endsWord = after == line.size() || line[after] == ' ' || line[after] == '\t' || line[after] == '\\';
        if (startsWord && endsWord) return true;
    }
    return false;
}

} // namespace

std::string xscreensaverProgramLine(const std::string& label, const std::string& command, const std::string& lineEnd) {
    std::string clean;
    for (char c : label)
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
    std::string line = "  GL: ";
    if (!clean.empty()) line += "\"" + clean + "\" ";
    return line + command + " -root \\n\\" + lineEnd;
}

ProgramsEdit addXScreenSaverProgram(const std::string& text, const std::string& label, const std::string& command) {
    ProgramsEdit edit;
    edit.text = text;
    const std::vector<std::string> lines = physicalLines(text);
    size_t header = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (startsProgramsList(lines[i])) {
            header = i;
            break;
        }
    }
    if (header == lines.size()) {
        edit.problem = "it has no programs: list (XScreenSaver then uses its own list, which a new list would replace)";
        return edit;
    }
    const std::string headerText = withoutEnd(lines[header]);
    if (headerText.empty() || headerText.back() != '\\' || header + 1 == lines.size() ||
        lines[header].size() == headerText.size()) {
        edit.problem = "its programs: list does not continue past its first line";
        return edit;
    }
    // The list runs while lines end in a backslash.
    for (size_t i = header; i < lines.size(); ++i) {
        const std::string content = withoutEnd(lines[i]);
        if (runs(content, command)) {
            edit.problem = "its programs: list already runs " + command;
            return edit;
        }
        if (content.empty() || content.back() != '\\') break;
    }
    const std::string lineEnd = lines[header].substr(headerText.size());
    edit.header = lines[header];
    edit.line = xscreensaverProgramLine(label, command, lineEnd);
    size_t offset = 0;
    for (size_t i = 0; i <= header; ++i) offset += lines[i].size();
    edit.text.insert(offset, edit.line);
    return edit;
}

std::optional<std::string> removeXScreenSaverProgram(const std::string& text, const std::string& header,
                                                     const std::string& line) {
    if (header.empty() || line.empty()) return std::nullopt;
    size_t offset = 0;
    for (const std::string& physical : physicalLines(text)) {
        offset += physical.size();
        if (physical == header && text.compare(offset, line.size(), line) == 0) {
            std::string out = text;
            out.erase(offset, line.size());
            return out;
        }
    }
    return std::nullopt;
}

} // namespace vantolux::pack
