// Tools started without a console (a file dropped onto them in Explorer) say
// what they have to say in a message box; in a console, on their streams.
#include <gtest/gtest.h>

#include <sstream>

#include "pack/PackCommand.h"
#include "pack/ToolConsole.h"
#include "base/Files.h"

namespace vantolux {
namespace {

struct ShownMessage {
    std::string caption;
    std::string text;
    bool failed = false;
};

// Whether the tool's streams are read: the console's process count alone
// decides, whatever its window looks like (under Windows Terminal a console
// made for a dropped-on tool has a hidden stand-in window).
TEST(ToolConsole, ReadsOutputUnlessTheConsoleIsTheToolsAlone) {
    struct Case {
        const char* name;
        pack::ConsoleFacts facts;
        bool reads;
    };
    const Case cases[] = {
        {"droppedOnInExplorer", {true, true, 1}, false},
        {"startedFromAShell", {true, true, 2}, true},
        {"sharedWithSeveral", {true, true, 5}, true},
        {"noConsoleAttached", {true, true, 0}, true},
        {"redirectedToAFile", {true, false, 1}, true},
        {"redirectedInAShell", {true, false, 2}, true},
        {"noErrorStream", {false, false, 1}, false},
        {"noErrorStreamInAShell", {false, false, 2}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pack::consoleReadsOutput(c.facts), c.reads) << c.name;
}

struct ConsoleCase {
    const char* title;
    bool console;
    pack::ReportWhen when;
    int status;
    bool boxShown;
};

class ToolConsoleCases : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ToolConsoleCases, SaysItInAMessageBoxOnlyWithoutAConsole) {
    const ConsoleCase& c = GetParam();
    std::vector<ShownMessage> shown;
    pack::ToolConsole console;
    console.readsOutput = c.console;
    console.showMessage = [&](const std::string& caption, const std::string& text, bool failed) {
        shown.push_back({caption, text, failed});
    };
    std::ostringstream out, err;
    const int status = pack::runReporting(
        console, "vantolux-pack", c.when,
        [&](std::ostream& toolOut, std::ostream& toolErr) {
            toolOut << "Wrote the screen saver C:\\Scenes\\scene.scr\n";
            if (c.status != 0) toolErr << "scene.json: not valid JSON\n";
            return c.status;
        },
        out, err);
    EXPECT_EQ(status, c.status);
    ASSERT_EQ(shown.size(), c.boxShown ? 1u : 0u);
    if (c.console) {
        EXPECT_EQ(out.str(), "Wrote the screen saver C:\\Scenes\\scene.scr\n");
        EXPECT_EQ(err.str().empty(), c.status == 0);
    } else {
        // Nothing goes to streams nobody reads.
        EXPECT_EQ(out.str() + err.str(), "");
    }
    if (c.boxShown) {
        EXPECT_EQ(shown[0].caption, "vantolux-pack");
        EXPECT_EQ(shown[0].failed, c.status != 0);
        EXPECT_NE(shown[0].text.find("Wrote the screen saver C:\\Scenes\\scene.scr"), std::string::npos);
        EXPECT_EQ(shown[0].text.find("not valid JSON") != std::string::npos, c.status != 0) << "errors included";
        EXPECT_NE(shown[0].text.back(), '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolConsoleCases,
    ::testing::Values(ConsoleCase{"ConsoleSuccess", true, pack::ReportWhen::kAlways, 0, false},
                      ConsoleCase{"ConsoleFailure", true, pack::ReportWhen::kAlways, 1, false},
                      ConsoleCase{"NoConsoleSuccess", false, pack::ReportWhen::kAlways, 0, true},
                      ConsoleCase{"NoConsoleFailure", false, pack::ReportWhen::kAlways, 1, true},
                      ConsoleCase{"WindowAnswersSuccess", false, pack::ReportWhen::kOnFailure, 0, false},
                      ConsoleCase{"WindowAnswersFailure", false, pack::ReportWhen::kOnFailure, 2, true}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return info.param.title; });

// Explorer hands over the dropped file's full path, spaces and accents
// included, and the tool's own; the saver goes next to the input.
TEST(PackCommand, AnInputAloneKeepsSpacesAndAccentsInItsPaths) {
    const pack::SaverBesideInput windows =
        pack::saverBesideInput("C:/Szenen ä/scène 1.json", "C:/Werkzeug ö/vantolux-pack.exe");
    // Compared as paths: Windows joins with either separator.
    EXPECT_EQ(utf8Path(windows.output), utf8Path("C:/Szenen ä/scène 1.scr"));
    EXPECT_EQ(utf8Path(windows.runtime), utf8Path("C:/Werkzeug ö/vantolux.scr"));
    EXPECT_EQ(utf8Path(pack::saverBesideInput("/Szenen ä/scène 1.glb", "/Werkzeug ö/vantolux-pack").output),
              utf8Path("/Szenen ä/scène 1"));
}

} // namespace
} // namespace vantolux
