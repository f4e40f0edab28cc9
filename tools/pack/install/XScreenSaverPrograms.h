#pragma once
// The one edit `vantolux-pack --install` makes to ~/.xscreensaver: a line
// added to its `programs:` list, right after the line that starts the list,
// and taken out again on uninstall. Every other byte stays as it was.
#include <optional>
#include <string>

namespace vantolux::pack {

// A physical line of the programs list for a GL saver: `  GL: "LABEL" COMMAND \n\`
// and the file's own line end. Quotes, backslashes and control characters
// are left out of the label.
std::string xscreensaverProgramLine(const std::string& label, const std::string& command, const std::string& lineEnd);

struct ProgramsEdit {
    std::string text;      // the file with the line added
    std::string header;    // the physical line (with its end) the new line follows
    std::string line;      // the line added, with its line end
    std::string problem;   // why nothing was added (text unchanged), or empty
};

// Adds the entry for LABEL/COMMAND after the line that starts the programs
// list. Refuses (sets `problem`) when there is no such line, or when the list
// does not go on past its first line (nothing can be added without changing
// another line), or when a line running COMMAND is already there.
ProgramsEdit addXScreenSaverProgram(const std::string& text, const std::string& label, const std::string& command);

// Takes out `line` where it follows `header`; nothing when it is not there.
std::optional<std::string> removeXScreenSaverProgram(const std::string& text, const std::string& header,
                                                     const std::string& line);

} // namespace vantolux::pack
