/*
 * Judges whether a tool's words have a reader, and runs the tool either on the given streams or
 * with its words gathered for one message box.
 */
#include "pack/ToolConsole.h"

#include <sstream>

namespace vantolux::pack {

bool consoleReadsOutput(const ConsoleFacts& facts) {
    if (!facts.hasErrorStream) return false;
    if (!facts.errorIsConsole) return true;
    return facts.consoleProcesses != 1;
}

int runReporting(const ToolConsole& console, const std::string& caption, ReportWhen when, const ToolRun& run,
                 std::ostream& out, std::ostream& err) {
    // Without a showMessage function there is nowhere else for the words, so the streams serve
    // even unread.
    if (console.readsOutput || !console.showMessage) return run(out, err);
    std::ostringstream said;
    // One stream for both keeps the order the tool said things in.
    const int status = run(said, said);
    std::string text = said.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && (when == ReportWhen::kAlways || status != 0)) console.showMessage(caption, text, status != 0);
    return status;
}

} // namespace vantolux::pack
