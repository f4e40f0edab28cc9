// The edits of ~/.xscreensaver's programs list: read as XScreenSaver reads the
// file, an entry added only between two entries, and entries found again by
// the program they run however the file was spaced or reordered since.
#include <gtest/gtest.h>

#include <string>

#include "pack/install/XScreenSaverPrograms.h"
#include "support/XScreenSaverPreferences.h"

namespace vantolux {
namespace {

using pack::addXScreenSaverProgram;
using pack::removeXScreenSaverPrograms;

const std::string& kPreferences = test::kXScreenSaverPreferences;

// The path goes unquoted into the entries below, so it holds no blanks. It has to be matched as a
// whole word: with "-ring" appended it is another program.
const std::string kCommand = "/home/u/.local/share/vantolux/savers/vantolux-atom";

// Builds the expected text by putting line right behind the first occurrence of before. The search
// minds upper and lower case and its result is not checked, so before must occur in text, and its
// first occurrence must be the one that is meant.
std::string withLineAfter(const std::string& text, const std::string& before, const std::string& line) {
    const size_t at = text.find(before) + before.size();
    return text.substr(0, at) + line + text.substr(at);
}

TEST(XScreenSaverPrograms, AddsOneLineAfterTheListsFirstLineAndTakesItOutAgain) {
    const pack::ProgramsEdit edit = addXScreenSaverProgram(kPreferences, "Vantolux Atom", kCommand);
    ASSERT_TRUE(edit.problem.empty()) << edit.problem;
    // In the file the entry ends in backslash, n, backslash, newline. The first pair separates it
    // from the next entry, the second carries the setting on to the next line; without that the
    // list would stop here.
    EXPECT_EQ(edit.line, "  GL: \"Vantolux Atom\" " + kCommand + " -root \\n\\\n");
    EXPECT_EQ(edit.text, withLineAfter(kPreferences, "programs:\t\t\t\t\t\t\t      \\\n", edit.line));
    // Removal gets only the edited text and the command, not edit.line, and still has to give back
    // the original byte for byte, tabs included.
    const pack::ProgramsRemoval removal = removeXScreenSaverPrograms(edit.text, kCommand);
    EXPECT_EQ(removal.removed, 1u);
    EXPECT_EQ(removal.text, kPreferences);
}

TEST(XScreenSaverPrograms, LabelsLoseWhatWouldBreakTheEntry) {
    // Quotes, the backslash and the newline are dropped and the blanks stay, so the label cannot
    // close its own quotes early or break the line. An empty label, as in the next check, leaves
    // out the pair of quotes as well.
    EXPECT_EQ(pack::xscreensaverProgramLine("A \"quoted\"\\ one\n", "/s"), "  GL: \"A quoted one\" /s -root \\n\\\n");
    EXPECT_EQ(pack::xscreensaverProgramLine("", "/s"), "  GL: /s -root \\n\\\n");
}

struct PlacedEdit {
    // Becomes the end of the test's name through the lambda below, so it must be unique in its
    // suite and made of letters and digits.
    const char* name;
    std::string text;
    std::string after;  // the text the new line follows
};

class XScreenSaverProgramsPlaced : public ::testing::TestWithParam<PlacedEdit> {};

TEST_P(XScreenSaverProgramsPlaced, GoesBetweenTwoEntriesOfTheListThatCounts) {
    const pack::ProgramsEdit edit = addXScreenSaverProgram(GetParam().text, "Atom", kCommand);
    // Stops here on a refusal, so the failure shows the reason given and not a long difference
    // between two texts.
    ASSERT_TRUE(edit.problem.empty()) << edit.problem;
    EXPECT_EQ(edit.text, withLineAfter(GetParam().text, GetParam().after, edit.line));
}

// An insertion point must follow both an entry separator and a line continuation, or the setting's
// own line when that holds no entry yet. In HeaderStartsAnEntry the first line ends inside
// xmatrix's entry, so the new line goes below "-delay 5" and before maze. In LastSettingWins the
// commented line between the two settings does not count, and the upper-case one is edited.
INSTANTIATE_TEST_SUITE_P(
    Cases, XScreenSaverProgramsPlaced,
    ::testing::Values(
        // The setting's line starts xmatrix's entry, which goes on below it.
        PlacedEdit{"HeaderStartsAnEntry",
                   "programs: xmatrix \\\n\t\t-delay 5 \\n\\\n\tmaze -root \\n\\\n\n",
                   "\t\t-delay 5 \\n\\\n"},
        PlacedEdit{"NameInAnyCase", "Programs:\t\\\n\tmaze -root \\n\\\n\n", "Programs:\t\\\n"},
        PlacedEdit{"LastSettingWins",
                   "programs: \\\n\tmaze -root \\n\\\n\n# programs: old\nPROGRAMS: \\\n\tqix -root \\n\\\n\n",
                   "PROGRAMS: \\\n"},
        // A continued comment swallows the line after it, as XScreenSaver reads it.
        PlacedEdit{"CommentGoesOnToTheNextLine",
                   "programs: \\\n\tmaze -root \\n\\\n\n# old: \\\nprograms: x \\n\\\n\tqix -root \\n\\\n\n",
                   "programs: \\\n"},
        PlacedEdit{"CrLfOutsideTheList", "timeout:\t0:10:00\r\nprograms: \\\n\tmaze -root \\n\\\n\r\n",
                   "programs: \\\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedEdit {
    const char* name;
    std::string text;
    // Only a fragment of the message, looked for anywhere in it, so the rest of the wording can
    // change without touching the cases.
    const char* problem;
};

class XScreenSaverProgramsRefused : public ::testing::TestWithParam<RefusedEdit> {};

TEST_P(XScreenSaverProgramsRefused, LeavesTheTextAsItIsAndSaysWhy) {
    const pack::ProgramsEdit edit = addXScreenSaverProgram(GetParam().text, "Atom", kCommand);
    EXPECT_NE(edit.problem.find(GetParam().problem), std::string::npos) << edit.problem;
    // A refusal hands the input back in text and leaves line empty, so no half-made edit is left
    // in the result.
    EXPECT_EQ(edit.text, GetParam().text);
    EXPECT_TRUE(edit.line.empty());
}

// The list must go on past its first line, and a backslash does that only with a newline directly
// behind it: one at the end of the file, or one followed by CR, does not count. "-delay 5"
// continues xmatrix's entry, so that list has no gap. A program counts as listed even when
// disabled with "-", re-tabbed or given other options.
INSTANTIATE_TEST_SUITE_P(
    Cases, XScreenSaverProgramsRefused,
    ::testing::Values(
        RefusedEdit{"NoList", "timeout:\t0:10:00\nmode:\trandom\n", "no programs: list"},
        RefusedEdit{"CommentedOutList", "# programs: \\\n#\tmaze -root \\n\\\n\n", "no programs: list"},
        RefusedEdit{"ListOnOneLine", "programs: maze -root\ntimeout: 0:10:00\n", "does not continue"},
        RefusedEdit{"ListAtTheEndWithoutNextLine", "programs: \\", "does not continue"},
        RefusedEdit{"CrLfLinesDoNotContinue", "programs: \\\r\n\tmaze -root \\n\\\r\n\r\n", "CR LF"},
        RefusedEdit{"OneEntryOverTwoLines", "programs: xmatrix \\\n\t\t-delay 5\n", "no place between two entries"},
        RefusedEdit{"AlreadyListed", "programs: \\\n  maze -root \\n\\\n  GL: " + kCommand + " -root \\n\\\n\n",
                    "already runs"},
        RefusedEdit{"AlreadyListedReSpacedAndDisabled",
                    "programs:\t\t\\\n-\t\tGL:\t\"Atom\"\t" + kCommand + "\t-root --set A=1\t\\n\\\n\n", "already runs"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RemovalCase {
    const char* name;
    std::string text;
    std::string expected;
    // The number of entries taken out over the whole text, not the number of file lines: the entry
    // wrapped over two lines counts as 1.
    size_t removed;
};

class XScreenSaverProgramsRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(XScreenSaverProgramsRemoval, FindsTheEntryByItsProgram) {
    const pack::ProgramsRemoval removal = removeXScreenSaverPrograms(GetParam().text, kCommand);
    EXPECT_EQ(removal.text, GetParam().expected);
    EXPECT_EQ(removal.removed, GetParam().removed);
}

// Neighbours spaced with tabs. They must come through a removal byte for byte, which shows that
// the rest of the list is not laid out anew.
const std::string kMaze = "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n";
const std::string kFlame = "\t\t\t\txflame -root\t\t\t\t    \\n\\\n";

// An entry goes with its separator, but the list around it must stay whole. On the setting's line
// the backslash that continues it is kept, so maze still belongs to the list. When the last entry
// goes, the "\n\" ending maze's line goes too, or the setting would run on into whatever follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, XScreenSaverProgramsRemoval,
    ::testing::Values(
        // Re-tabbed by the settings dialog, with the options chosen there.
        RemovalCase{"ReSpacedWithOptions",
                    "programs:\t\\\n" + kMaze + "  GL: \"Atom\"\t\t" + kCommand + " -root --set Theme/X=5\t  \\n\\\n" +
                        kFlame + "\n",
                    "programs:\t\\\n" + kMaze + kFlame + "\n", 1},
        RemovalCase{"Disabled", "programs:\t\\\n" + kMaze + "-\tGL:\t" + kCommand + " -root \\n\\\n" + kFlame + "\n",
                    "programs:\t\\\n" + kMaze + kFlame + "\n", 1},
        RemovalCase{"WrappedOverTwoLines",
                    "programs:\t\\\n" + kMaze + "  GL: \"Atom\" " + kCommand + " -root   \\\n\t\t\t\t  --set X=1 \\n\\\n" +
                        kFlame + "\n",
                    "programs:\t\\\n" + kMaze + kFlame + "\n", 1},
        RemovalCase{"LastWithoutSeparator", "programs: \\\n  maze -root \\n\\\n  GL: " + kCommand + " -root\n",
                    "programs: \\\n  maze -root \n", 1},
        RemovalCase{"OnTheSettingsLine", "programs: " + kCommand + " -root \\n\\\n" + kMaze + "\n",
                    "programs: \\\n" + kMaze + "\n", 1},
        RemovalCase{"InEverySetting",
                    "programs: \\\n  GL: " + kCommand + " \\n\\\n\nprograms: \\\n" + kMaze + "  " + kCommand +
                        " \\n\\\n\n",
                    "programs: \\\n\nprograms: \\\n" + kMaze + "\n", 2},
        // Another saver whose path starts the same, and a command that only
        // mentions the path, stay.
        RemovalCase{"OnlyThatProgram",
                    "programs: \\\n  GL: " + kCommand + "-ring -root \\n\\\n  GL: env A=1 " + kCommand + " \\n\\\n\n",
                    "programs: \\\n  GL: " + kCommand + "-ring -root \\n\\\n  GL: env A=1 " + kCommand + " \\n\\\n\n",
                    0},
        RemovalCase{"NotAProgramsSetting", "textProgram: " + kCommand + "\n", "textProgram: " + kCommand + "\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XScreenSaverPrograms, CountsEveryEntryThatNamesAPath) {
    // Four entries over two settings. The one behind env, the disabled one and the one in the
    // second setting name the path; the "-ring" one does not, which gives 3. Removal is stricter:
    // it leaves the env entry alone, because the program run there is env.
    const std::string text = "programs: \\\n  GL: env A=1 " + kCommand + " \\n\\\n- " + kCommand +
                             " -root \\n\\\n  " + kCommand + "-ring \\n\\\n\nprograms: " + kCommand + "\n";
    EXPECT_EQ(pack::xscreensaverEntriesNaming(text, kCommand), 3u);
    EXPECT_EQ(pack::xscreensaverEntriesNaming("textProgram: " + kCommand + "\n", kCommand), 0u);
}

} // namespace
} // namespace vantolux
