#pragma once
// The edits `vantolux-pack --install` makes to ~/.xscreensaver: an entry
// added to its `programs:` list and taken out again on uninstall. The file is
// read the way XScreenSaver reads it: a line ending in a backslash right
// before its LF goes on in the next one (a CR LF end does not), the setting
// name is matched without regard to case, the last `programs:` setting is the
// one that counts, and the list's entries are separated by `\n`. Entries are
// found by the program they run, however the file was spaced or reordered
// since (XScreenSaver's settings dialog rewrites it). Every byte outside the
// entry added or taken out stays as it was.
#include <cstddef>
#include <string>

namespace vantolux::pack {

// The physical line of a programs entry for a GL saver:
// `  GL: "LABEL" COMMAND -root \n\` and an LF (XScreenSaver continues only
// lines that end in LF). Quotes, backslashes and control characters are left
// out of the label.
std::string xscreensaverProgramLine(const std::string& label, const std::string& command);

struct ProgramsEdit {
    std::string text;             // the file with the entry added
    std::string line;             // the line added (empty when nothing was)
    std::string problem;          // why nothing was added (text unchanged), or empty
    bool alreadyListed = false;   // the list already runs COMMAND (then `problem` says so)
};

// Adds the entry for LABEL/COMMAND to the list of the last `programs:`
// setting, as a line of its own between two entries (or before the first
// when the setting's line holds none). Refuses (sets `problem`) when there is
// no list, when it has no such place (a new line would change another one),
// or when an entry already runs COMMAND.
ProgramsEdit addXScreenSaverProgram(const std::string& text, const std::string& label, const std::string& command);

struct ProgramsRemoval {
    std::string text;    // the file without those entries
    size_t removed = 0;  // how many entries were taken out
};

// Takes out every entry, in every `programs:` setting, whose program (the
// command's first word) is PROGRAM. A line that held only such an entry goes
// whole.
ProgramsRemoval removeXScreenSaverPrograms(const std::string& text, const std::string& program);

// How many entries of any `programs:` setting, enabled or not, have PATH as
// one of their command's words.
size_t xscreensaverEntriesNaming(const std::string& text, const std::string& path);

} // namespace vantolux::pack
