#include "pack/install/XScreenSaverPrograms.h"

#include <vector>

namespace vantolux::pack {

namespace {

constexpr size_t npos = std::string::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One setting of the file: its physical lines, joined where XScreenSaver
// joins them.
struct Setting {
    size_t begin = 0;             // file offset of its first line
    size_t end = 0;               // file offset past its last line's LF
    size_t firstLineEnd = 0;      // file offset past its first line's LF
    std::string joined;           // the lines, each continuing backslash-LF taken out
    std::vector<size_t> origin;   // the file offset of every character of `joined`
    size_t value = npos;          // where the value starts in `joined` for `programs:`
};

bool programsKey(const std::string& key) {
    static const char kName[] = "programs";
    if (key.size() != sizeof(kName) - 1) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i] >= 'A' && key[i] <= 'Z' ? char(key[i] - 'A' + 'a') : key[i];
        if (c != kName[i]) return false;
    }
    return true;
}

std::vector<Setting> settingsOf(const std::string& text) {
    std::vector<Setting> settings;
    size_t at = 0;
    while (at < text.size()) {
        Setting s;
        s.begin = at;
        while (at < text.size()) {
            const size_t lf = text.find('\n', at);
            const size_t next = lf == npos ? text.size() : lf + 1;
            for (size_t i = at; i < next; ++i) {
                s.joined += text[i];
                s.origin.push_back(i);
            }
            if (s.firstLineEnd == 0) s.firstLineEnd = next;
            at = next;
            // XScreenSaver's reader goes on when a backslash comes right
            // before the LF, once more than those two characters were read.
            const size_t n = s.joined.size();
            if (lf == npos || n <= 2 || s.joined[n - 2] != '\\') break;
            s.joined.resize(n - 2);
            s.origin.resize(n - 2);
        }
        s.end = at;
        const size_t key = s.joined.find_first_not_of(" \t\r\n");
        const size_t colon = s.joined.find(':', key == npos ? s.joined.size() : key);
        if (key != npos && s.joined[key] != '#' && s.joined[key] != '!' && s.joined[key] != ';' && colon != npos &&
            programsKey(s.joined.substr(key, colon - key)))
            s.value = colon + 1;
        settings.push_back(std::move(s));
    }
    return settings;
}

std::string unescaped(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char c = raw[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// One entry of a programs list: `[-] [VISUAL:] ["LABEL"] COMMAND`.
struct Entry {
    size_t begin = 0;                 // in `joined`: its first non-blank character
    size_t end = 0;                   // in `joined`: past its last non-blank character
    size_t separator = npos;          // in `joined`: the `\n` after it
    size_t previousSeparator = npos;  // in `joined`: the `\n` before it
    std::vector<std::string> words;   // the command's words
};

std::vector<std::string> commandWords(const std::string& entry) {
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < entry.size() && isBlank(entry[i])) ++i;
    };
    skipBlanks();
    if (i < entry.size() && entry[i] == '-') {
        ++i;
        skipBlanks();
    }
    size_t visual = i;
    while (visual < entry.size() && entry[visual] != ':' && entry[visual] != '"' && !isBlank(entry[visual])) ++visual;
    if (visual < entry.size() && entry[visual] == ':') {
        i = visual + 1;
        skipBlanks();
    }
    if (i < entry.size() && entry[i] == '"') {
        const size_t close = entry.find('"', i + 1);
        i = close == npos ? entry.size() : close + 1;
        skipBlanks();
    }
    std::vector<std::string> words;
    while (i < entry.size()) {
        const size_t start = i;
        while (i < entry.size() && !isBlank(entry[i])) ++i;
        words.push_back(entry.substr(start, i - start));
        skipBlanks();
    }
    return words;
}

std::vector<Entry> entriesOf(const Setting& s) {
    std::vector<Entry> entries;
    size_t start = s.value;
    size_t previousSeparator = npos;
    const auto finish = [&](size_t end, size_t separator) {
        size_t b = start, e = end;
        while (b < e && isBlank(s.joined[b])) ++b;
        while (e > b && isBlank(s.joined[e - 1])) --e;
        Entry entry;
        entry.words = commandWords(unescaped(s.joined.substr(start, end - start)));
        if (b < e && !entry.words.empty()) {
            entry.begin = b;
            entry.end = e;
            entry.separator = separator;
            entry.previousSeparator = previousSeparator;
            entries.push_back(std::move(entry));
        }
        if (separator != npos) previousSeparator = separator;
    };
    for (size_t i = s.value; i + 1 < s.joined.size(); ++i) {
        if (s.joined[i] != '\\') continue;
        if (s.joined[i + 1] == 'n') {
            finish(i, i);
            start = i + 2;
        }
        ++i;  // the escaped character
    }
    finish(s.joined.size(), npos);
    return entries;
}

bool onlyBlanks(const std::string& text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
}

// Blanks and a continuing backslash-LF from `at`: the offset past the LF, or npos.
size_t continuationAt(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at + 1 < text.size() && text[at] == '\\' && text[at + 1] == '\n' ? at + 2 : npos;
}

std::string withoutEntry(const std::string& text, const Setting& s, const Entry& e) {
    const size_t begin = s.origin[e.begin];
    const size_t end = s.origin[e.end - 1] + 1;
    std::string out = text;
    if (e.separator != npos) {
        const size_t separatorEnd = s.origin[e.separator + 1] + 1;
        const size_t lineBegin = text.rfind('\n', begin == 0 ? 0 : begin - 1);
        const size_t lineStart = lineBegin == npos || begin == 0 ? 0 : lineBegin + 1;
        const size_t lineEnd = continuationAt(text, separatorEnd);
        // An entry on lines of its own takes its lines with it.
        if (lineStart > s.begin && onlyBlanks(text, lineStart, begin) && lineEnd != npos && lineEnd <= s.end)
            return out.erase(lineStart, lineEnd - lineStart);
        return out.erase(begin, separatorEnd - begin);
    }
    // The last entry takes the separator before it.
    const size_t from = e.previousSeparator != npos ? s.origin[e.previousSeparator] : begin;
    return out.erase(from, end - from);
}

} // namespace

std::string xscreensaverProgramLine(const std::string& label, const std::string& command) {
    std::string clean;
    for (char c : label)
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
    std::string line = "  GL: ";
    if (!clean.empty()) line += "\"" + clean + "\" ";
    return line + command + " -root \\n\\\n";
}

ProgramsEdit addXScreenSaverProgram(const std::string& text, const std::string& label, const std::string& command) {
    ProgramsEdit edit;
    edit.text = text;
    const std::vector<Setting> settings = settingsOf(text);
    const Setting* list = nullptr;
    for (const Setting& s : settings)
        if (s.value != npos) list = &s;  // the last one counts
    if (!list) {
        edit.problem = "it has no programs: list (XScreenSaver then uses its own list, which a new list would replace)";
        return edit;
    }
    const std::vector<Entry> entries = entriesOf(*list);
    for (const Entry& e : entries) {
        if (e.words.front() == command) {
            edit.problem = "its programs: list already runs " + command;
            edit.alreadyListed = true;
            return edit;
        }
    }

    // Before the first entry when the setting's own line holds none and goes
    // on; else after the first separator that ends a line that goes on.
    size_t at = npos;
    bool headerBlank = true;
    for (size_t i = list->value; i < list->joined.size() && list->origin[i] < list->firstLineEnd; ++i)
        headerBlank = headerBlank && isBlank(list->joined[i]);
    if (headerBlank && list->end > list->firstLineEnd) at = list->firstLineEnd;
    for (size_t i = 0; at == npos && i < entries.size(); ++i) {
        if (entries[i].separator == npos) continue;
        const size_t lineEnd = continuationAt(text, list->origin[entries[i].separator + 1] + 1);
        if (lineEnd != npos && lineEnd <= list->end) at = lineEnd;
    }
    if (at == npos) {
        const std::string firstLine = text.substr(list->begin, list->firstLineEnd - list->begin);
        if (firstLine.size() >= 3 && firstLine.compare(firstLine.size() - 3, 3, "\\\r\n") == 0)
            edit.problem = "its programs: list does not continue past its first line (XScreenSaver does not continue "
                           "a line that ends in CR LF)";
        else if (list->end == list->firstLineEnd)
            edit.problem = "its programs: list does not continue past its first line";
        else
            edit.problem = "its programs: list has no place between two entries for a line of its own";
        return edit;
    }
    edit.line = xscreensaverProgramLine(label, command);
    edit.text.insert(at, edit.line);
    return edit;
}

ProgramsRemoval removeXScreenSaverPrograms(const std::string& text, const std::string& program) {
    ProgramsRemoval removal;
    removal.text = text;
    // One entry at a time: each removal moves the offsets of the rest.
    for (bool found = true; found;) {
        found = false;
        for (const Setting& s : settingsOf(removal.text)) {
            if (s.value == npos) continue;
            for (const Entry& e : entriesOf(s)) {
                if (e.words.front() != program) continue;
                removal.text = withoutEntry(removal.text, s, e);
                ++removal.removed;
                found = true;
                break;
            }
            if (found) break;
        }
    }
    return removal;
}

size_t xscreensaverEntriesNaming(const std::string& text, const std::string& path) {
    size_t count = 0;
    for (const Setting& s : settingsOf(text)) {
        if (s.value == npos) continue;
        for (const Entry& e : entriesOf(s))
            for (const std::string& word : e.words)
                if (word == path) {
                    ++count;
                    break;
                }
    }
    return count;
}

} // namespace vantolux::pack
