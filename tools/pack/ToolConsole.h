#pragma once
// Where a tool's words go. In a console (or with its output redirected) they
// go to standard output and error as usual; a program started without one,
// as a file dropped onto it in Explorer starts it, says them in a message box,
// since nobody would read them otherwise.
#include <functional>
#include <ostream>
#include <string>

namespace vantolux::pack {

struct ToolConsole {
    bool readsOutput = true;
    // Shows `text` under `caption`; `failed` picks the error's look.
    std::function<void(const std::string& caption, const std::string& text, bool failed)> showMessage;
};

// What Windows tells a console program about where its words would go.
struct ConsoleFacts {
    bool hasErrorStream = true;      // a standard error handle at all
    bool errorIsConsole = true;      // that handle is a console, not a file or a pipe
    unsigned consoleProcesses = 2;   // processes attached to the console, this one included
};

// Whether anyone reads a console program's streams. Redirected, yes; with no
// stream at all, no; in a console, only when another process shares it (the
// shell that started the tool). A console this process has to itself was
// made for it at the start, as for a file dropped onto it in Explorer; the
// count alone decides, since under Windows Terminal as the default terminal
// that console's window is a hidden stand-in, visible or not.
bool consoleReadsOutput(const ConsoleFacts& facts);

// The system's answer for this process (PosixToolConsole.cpp, Win32ToolConsole.cpp).
ToolConsole systemToolConsole();

enum class ReportWhen {
    kAlways,     // what the tool says is its answer (vantolux-pack)
    kOnFailure,  // a window answers; only a failure needs telling (vantolux-view)
};

using ToolRun = std::function<int(std::ostream& out, std::ostream& err)>;

// Runs the tool with `out` and `err`, or, when the console reads nothing,
// with gathered streams shown in one message box at the end. Returns the
// tool's exit status.
int runReporting(const ToolConsole& console, const std::string& caption, ReportWhen when, const ToolRun& run,
                 std::ostream& out, std::ostream& err);

} // namespace vantolux::pack
