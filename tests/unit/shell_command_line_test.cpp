// The screen-saver command line: which run mode and window each line gives.
#include <gtest/gtest.h>

#include <string>

#include "shell/CommandLine.h"

namespace vantolux {
namespace {

constexpr uintptr_t kDesktop = 0x10010;

struct LineCase {
    const char* line;
    RunMode mode;
    uintptr_t window;
};

class CommandLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, ModeAndWindow) {
    const LineCase& c = GetParam();
    const CommandLine parsed = parseCommandLine(c.line, kDesktop);
    EXPECT_EQ(parsed.mode, c.mode) << c.line;
    EXPECT_EQ(parsed.window, c.window) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineCases,
    ::testing::Values(
        // No switch at all: configuration without an owner.
        LineCase{"saver.scr", RunMode::Configure, 0}, LineCase{"", RunMode::Configure, 0},
        LineCase{"saver.scr ", RunMode::Configure, 0}, LineCase{"saver.scr 1234", RunMode::Configure, 0},
        // The handle after C, P and A, however it is written.
        LineCase{"saver.scr /c:66048", RunMode::Configure, 66048},
        LineCase{"saver.scr -C 1234", RunMode::Configure, 1234},
        LineCase{"saver.scr /c1234", RunMode::Configure, 1234},
        LineCase{"saver.scr /c", RunMode::Configure, kDesktop},
        LineCase{"saver.scr /p 5678", RunMode::Preview, 5678},
        LineCase{"saver.scr -p", RunMode::Preview, kDesktop},
        LineCase{"saver.scr /P:x 42y7", RunMode::Preview, 42},
        LineCase{"saver.scr /a 1234", RunMode::ChangePassword, 1234},
        // Full screen through S, T or any other character.
        LineCase{"saver.scr /s", RunMode::FullScreen, kDesktop},
        LineCase{"saver.scr /S", RunMode::FullScreen, kDesktop},
        LineCase{"saver.scr /x", RunMode::FullScreen, kDesktop},
        LineCase{"saver.scr /", RunMode::FullScreen, kDesktop},
        LineCase{"saver.scr /t", RunMode::Test, kDesktop},
        LineCase{"saver.scr /T 99", RunMode::Test, kDesktop},
        // The program path is skipped, quoted (with blanks) or not.
        LineCase{"\"C:\\Program Files\\my-saver.scr\" /p 1234", RunMode::Preview, 1234},
        LineCase{"\"C:\\a b\\saver.scr\"", RunMode::Configure, 0},
        LineCase{"\"C:\\unterminated /s", RunMode::Configure, 0},
        LineCase{"C:\\x-y\\saver.scr /s", RunMode::FullScreen, kDesktop},
        // A long path written unquoted, blanks and all, as Windows writes a
        // saver's path: a dash in a folder name is not a switch.
        LineCase{"C:\\Users\\Jean-Paul\\My Savers\\x.scr /s", RunMode::FullScreen, kDesktop},
        LineCase{"C:\\My Savers\\Jean-Paul\\x.scr /s", RunMode::FullScreen, kDesktop},
        LineCase{"C:\\My Savers\\Jean-Claude\\x.scr /p 1234", RunMode::Preview, 1234},
        LineCase{"C:\\My Savers\\Jean-Paul\\X.SCR /S", RunMode::FullScreen, kDesktop},
        LineCase{"C:\\My Savers\\Jean-Paul\\x.scr", RunMode::Configure, 0},
        LineCase{"C:\\My Savers\\Jean-Paul\\x.scr /c:66048", RunMode::Configure, 66048},
        LineCase{"C:\\PROGRA~1\\JEAN-P~1\\X.SCR /s", RunMode::FullScreen, kDesktop},
        // Without a program's extension the path still ends at the first blank.
        LineCase{"vantolux -p 12", RunMode::Preview, 12},
        // Only the first switch counts; the text before it is skipped.
        LineCase{"saver.scr junk /p 7 /s", RunMode::Preview, 7},
        // A number too large for a 32-bit long stops at its maximum.
        LineCase{"saver.scr /p 99999999999999999999", RunMode::Preview, 0x7FFFFFFF},
        LineCase{"saver.scr /p 2147483647", RunMode::Preview, 2147483647}));

} // namespace
} // namespace vantolux
