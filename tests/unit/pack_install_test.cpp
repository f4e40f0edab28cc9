// vantolux-pack --install and --uninstall on Linux: the saver and its
// description in the user's data folder, one line added to ~/.xscreensaver's
// programs list (every other byte kept), and an uninstall that puts back
// exactly what was there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pack/PackCommand.h"
#include "pack/install/PosixSaverInstaller.h"
#include "pack/install/XScreenSaverPrograms.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;
using pack::addXScreenSaverProgram;
using pack::removeXScreenSaverProgram;

// A preferences file as XScreenSaver writes it: a long list continued over
// many lines with tabs, disabled entries, visuals and a label.
const std::string kPreferences =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "  \"Qix (solid)\" \t\tqix -root -solid -segments 100\t    \\n\\\n"
    "\t\t\t\txflame -root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

const std::string kCommand = "/home/u/.local/share/vantolux/savers/atom";

TEST(XScreenSaverPrograms, AddsOneLineAfterTheListsFirstLineAndKeepsEveryOtherByte) {
    const pack::ProgramsEdit edit = addXScreenSaverProgram(kPreferences, "Vantolux Atom", kCommand);
    ASSERT_TRUE(edit.problem.empty()) << edit.problem;
    EXPECT_EQ(edit.line, "  GL: \"Vantolux Atom\" " + kCommand + " -root \\n\\\n");
    EXPECT_EQ(edit.header, "programs:\t\t\t\t\t\t\t      \\\n");
    const size_t at = kPreferences.find("\t\t\t\tmaze");
    EXPECT_EQ(edit.text, kPreferences.substr(0, at) + edit.line + kPreferences.substr(at));
    // And out again: the very bytes that were there.
    const std::optional<std::string> removed = removeXScreenSaverProgram(edit.text, edit.header, edit.line);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, kPreferences);
}

TEST(XScreenSaverPrograms, KeepsTheFilesLineEnds) {
    std::string crlf;
    for (char c : kPreferences) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const pack::ProgramsEdit edit = addXScreenSaverProgram(crlf, "Atom", kCommand);
    ASSERT_TRUE(edit.problem.empty()) << edit.problem;
    EXPECT_EQ(edit.line, "  GL: \"Atom\" " + kCommand + " -root \\n\\\r\n");
    EXPECT_EQ(removeXScreenSaverProgram(edit.text, edit.header, edit.line), crlf);
}

TEST(XScreenSaverPrograms, LabelsLoseWhatWouldBreakTheEntry) {
    EXPECT_EQ(pack::xscreensaverProgramLine("A \"quoted\"\\ one\n", "/s", "\n"), "  GL: \"A quoted one\" /s -root \\n\\\n");
    EXPECT_EQ(pack::xscreensaverProgramLine("", "/s", "\n"), "  GL: /s -root \\n\\\n");
}

struct RefusedEdit {
    const char* name;
    std::string text;
    const char* problem;
};

class XScreenSaverProgramsRefused : public ::testing::TestWithParam<RefusedEdit> {};

TEST_P(XScreenSaverProgramsRefused, LeavesTheTextAsItIsAndSaysWhy) {
    const pack::ProgramsEdit edit = addXScreenSaverProgram(GetParam().text, "Atom", kCommand);
    EXPECT_NE(edit.problem.find(GetParam().problem), std::string::npos) << edit.problem;
    EXPECT_EQ(edit.text, GetParam().text);
    EXPECT_TRUE(edit.line.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XScreenSaverProgramsRefused,
    ::testing::Values(RefusedEdit{"NoList", "timeout:\t0:10:00\nmode:\trandom\n", "no programs: list"},
                      RefusedEdit{"ListOnOneLine", "programs: maze -root\ntimeout: 0:10:00\n", "does not continue"},
                      RefusedEdit{"ListAtTheEndWithoutNextLine", "programs: \\", "does not continue"},
                      RefusedEdit{"AlreadyListed",
                                  "programs: \\\n  maze -root \\n\\\n  GL: " + kCommand + " -root \\n\\\n\n",
                                  "already runs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XScreenSaverPrograms, RemovingALineThatIsNoLongerThereChangesNothing) {
    const pack::ProgramsEdit edit = addXScreenSaverProgram(kPreferences, "Atom", kCommand);
    EXPECT_FALSE(removeXScreenSaverProgram(kPreferences, edit.header, edit.line).has_value());
    EXPECT_FALSE(removeXScreenSaverProgram(edit.text, "other:\\\n", edit.line).has_value());
}

struct NameCase {
    const char* title;
    const char* fallback;
    const char* expected;
};

class PosixInstalledNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PosixInstalledNames, AreOnePlainLowerCaseWord) {
    const pack::PosixSaverInstaller installer("/home/u", "/home/u/.local/share");
    EXPECT_EQ(installer.installedName(GetParam().title, GetParam().fallback), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PosixInstalledNames,
                         ::testing::Values(NameCase{"Vantolux Atom", "out", "vantolux-atom"},
                                           NameCase{"../../etc/passwd", "out", "etc-passwd"},
                                           NameCase{"$(rm -rf ~); x", "out", "rm-rf-x"},
                                           NameCase{"\xc3\xa9t\xc3\xa9", "out", "t"},
                                           NameCase{"...", "logo-saver", "logo-saver"},
                                           NameCase{"", "", "vantolux"},
                                           NameCase{"-a_b-", "out", "a_b"}));

TEST(SanitisedName, IsCutToSixtyFourCharacters) {
    EXPECT_EQ(pack::sanitisedName(std::string(100, 'x'), "", '-'), std::string(64, 'x'));
    EXPECT_EQ(pack::sanitisedName(std::string(63, 'x') + " y", " ", '-'), std::string(63, 'x'));
}

// A home folder of its own with a finished saver to install.
class PosixInstall : public ::testing::Test {
protected:
    PosixInstall() {
        fs::create_directories(home);
        test::writeBytes(saverFile, {'M', 'Z', 0, 1, 2, 3});
    }

    std::string installed(const std::string& title = "Vantolux Atom") {
        std::ostringstream out;
        pack::InstallItem item{saverFile, title, [](const std::string& program) {
                                   return "<screensaver name=\"" + program + "\"/>\n";
                               }};
        installer.install(item, installer.installedName(title, "saver"), out);
        return out.str();
    }
    std::string uninstalled(const std::string& name = "vantolux-atom") {
        std::ostringstream out;
        installer.uninstall(name, out);
        return out.str();
    }
    std::string preferencesText() const {
        const std::vector<uint8_t> bytes = test::readBytes(installer.preferences().string());
        return std::string(bytes.begin(), bytes.end());
    }
    void writePreferences(const std::string& text) const {
        test::writeBytes(installer.preferences().string(), test::bytesOf(text));
    }

    test::TempFile saver{"atom-saver"};
    std::string saverFile = saver.path();
    fs::path home = fs::path(saver.path()).parent_path() / "home";
    pack::PosixSaverInstaller installer{home, home / ".local" / "share"};
    fs::path folder = home / ".local" / "share" / "vantolux" / "savers";
};

TEST_F(PosixInstall, PutsTheSaverAndItsDescriptionInTheUsersFolderAndListsIt) {
    writePreferences(kPreferences);
    const std::string out = installed();

    const fs::path saverCopy = folder / "vantolux-atom";
    EXPECT_EQ(test::readBytes(saverCopy.string()), test::readBytes(saverFile));
    EXPECT_NE(fs::status(saverCopy).permissions() & fs::perms::owner_exec, fs::perms::none);
    const std::vector<uint8_t> xml = test::readBytes((folder / "vantolux-atom.xml").string());
    EXPECT_EQ(std::string(xml.begin(), xml.end()), "<screensaver name=\"vantolux-atom\"/>\n");

    const std::string line = "  GL: \"Vantolux Atom\" " + saverCopy.string() + " -root \\n\\\n";
    const size_t at = kPreferences.find("\t\t\t\tmaze");
    EXPECT_EQ(preferencesText(), kPreferences.substr(0, at) + line + kPreferences.substr(at));
    // What changed is said.
    EXPECT_NE(out.find("installed " + saverCopy.string()), std::string::npos) << out;
    EXPECT_NE(out.find("added to the programs of " + installer.preferences().string()), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(folder / "vantolux-atom.install"));
}

TEST_F(PosixInstall, InAWaylandSessionPrintsTheIdleDaemonLinesAndEditsNoMore) {
    writePreferences(kPreferences);
    const std::string plain = installed();
    EXPECT_EQ(plain.find("swayidle"), std::string::npos) << plain;
    uninstalled();

    pack::PosixSaverInstaller wayland{home, home / ".local" / "share", true};
    std::ostringstream out;
    pack::InstallItem item{saverFile, "Vantolux Atom",
                           [](const std::string& program) { return "<screensaver name=\"" + program + "\"/>\n"; }};
    wayland.install(item, wayland.installedName("Vantolux Atom", "saver"), out);
    const std::string saverCopy = (folder / "vantolux-atom").string();
    EXPECT_NE(out.str().find("exec swayidle timeout 600 \"'" + saverCopy + "' --wayland /s\""), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("on-timeout = '" + saverCopy + "' --wayland /s }"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("'" + saverCopy + "' --wallpaper"), std::string::npos) << out.str();
    // The record holds what the X11 install changed, nothing of the idle daemons.
    const std::vector<uint8_t> record = test::readBytes((folder / "vantolux-atom.install").string());
    EXPECT_EQ(std::string(record.begin(), record.end()).find("idle"), std::string::npos);
}

TEST(WaylandIdleLines, QuoteThePathForTheShell) {
    const std::string lines = pack::waylandIdleLines("/home/o'neil/my savers/atom");
    EXPECT_NE(lines.find("'/home/o'\\''neil/my savers/atom' --wayland /s"), std::string::npos) << lines;
}

TEST_F(PosixInstall, InstallingAgainChangesNothingTwice) {
    writePreferences(kPreferences);
    installed();
    const std::string once = preferencesText();
    const std::vector<uint8_t> record = test::readBytes((folder / "vantolux-atom.install").string());
    const std::string out = installed();
    EXPECT_EQ(preferencesText(), once);
    EXPECT_EQ(test::readBytes((folder / "vantolux-atom.install").string()), record);
    EXPECT_NE(out.find("already lists"), std::string::npos) << out;
    // And one uninstall still restores the original.
    uninstalled();
    EXPECT_EQ(preferencesText(), kPreferences);
}

TEST_F(PosixInstall, UninstallRestoresThePreferencesExactlyAndRemovesWhatItAdded) {
    writePreferences(kPreferences);
    fs::permissions(installer.preferences(), fs::perms::owner_read | fs::perms::owner_write);
    installed();
    const std::string out = uninstalled();
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_EQ(fs::status(installer.preferences()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(folder / "vantolux-atom"));
    EXPECT_FALSE(fs::exists(folder / "vantolux-atom.xml"));
    EXPECT_FALSE(fs::exists(folder / "vantolux-atom.install"));
    // The folders the install made go too, and no others.
    EXPECT_FALSE(fs::exists(home / ".local"));
    EXPECT_TRUE(fs::exists(home));
    EXPECT_NE(out.find("removed from the programs of"), std::string::npos) << out;
}

TEST_F(PosixInstall, UninstallKeepsFoldersThatWereThereBefore) {
    fs::create_directories(home / ".local" / "share" / "applications");
    installed();
    uninstalled();
    EXPECT_FALSE(fs::exists(home / ".local" / "share" / "vantolux"));
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "applications"));
}

TEST_F(PosixInstall, UninstallKeepsLinesTheUserChangedSinceAndOtherSavers) {
    writePreferences(kPreferences);
    installed();
    installed("Vantolux Ring");
    // The user took the Atom line out by hand and added something below.
    std::string edited = preferencesText();
    const std::string atomLine = "  GL: \"Vantolux Atom\" " + (folder / "vantolux-atom").string() + " -root \\n\\\n";
    edited.erase(edited.find(atomLine), atomLine.size());
    edited += "lock:\tTrue\n";
    writePreferences(edited);

    const std::string out = uninstalled();
    EXPECT_EQ(preferencesText(), edited);
    EXPECT_NE(out.find("left as it is"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(folder / "vantolux-ring"));
    uninstalled("vantolux-ring");
    EXPECT_EQ(preferencesText(), kPreferences + "lock:\tTrue\n");
}

TEST_F(PosixInstall, WithoutPreferencesTheFileIsNotMadeAndTheUserIsToldWhatToDo) {
    const std::string out = installed();
    EXPECT_FALSE(fs::exists(installer.preferences()));
    EXPECT_TRUE(fs::exists(folder / "vantolux-atom"));
    EXPECT_NE(out.find("does not exist: run xscreensaver-settings once"), std::string::npos) << out;
    // Once it exists, installing again lists the saver.
    writePreferences(kPreferences);
    installed();
    EXPECT_NE(preferencesText().find(folder.string() + "/vantolux-atom -root"), std::string::npos);
    uninstalled();
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PosixInstall, APreferencesFileThatIsALinkIsWrittenThroughToItsTarget) {
    const fs::path target = home / "dotfiles-xscreensaver";
    test::writeBytes(target.string(), test::bytesOf(kPreferences));
    fs::create_symlink(target, installer.preferences());
    installed();
    EXPECT_TRUE(fs::is_symlink(installer.preferences()));
    EXPECT_NE(preferencesText(), kPreferences);
    uninstalled();
    EXPECT_TRUE(fs::is_symlink(installer.preferences()));
    EXPECT_EQ(preferencesText(), kPreferences);
}

TEST_F(PosixInstall, AFolderXScreenSaverCannotRunRefusesBeforeChangingAnything) {
    writePreferences(kPreferences);
    pack::PosixSaverInstaller spaced(home, home / "my data");
    std::ostringstream out;
    const pack::InstallItem item{saverFile, "Atom", nullptr};
    EXPECT_THROW(spaced.install(item, "atom", out), std::runtime_error);
    EXPECT_FALSE(fs::exists(home / "my data"));
    EXPECT_EQ(preferencesText(), kPreferences);
}

TEST_F(PosixInstall, UninstallingWhatWasNeverInstalledIsAnError) {
    std::ostringstream out;
    EXPECT_THROW(installer.uninstall("nothing", out), std::runtime_error);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(PosixInstall, PackInstallsTheFinishedSaverUnderItsTitleAndUninstallsIt) {
    writePreferences(kPreferences);
    ScopedVariable homeVariable("HOME", home.string());
    ScopedVariable dataVariable("XDG_DATA_HOME", (home / ".local" / "share").string());
    test::TempFile scene("scene.json");
    test::writeBytes(scene.path(), test::bytesOf(R"({"theme": "Logo", "geometries": [{"primitive": {"type": "box"}}],
        "models": [{"geometry": 0}], "playback": {"title": "Tiny Box"}})"));
    const std::string output = (fs::path(scene.path()).parent_path() / "box-saver").string();

    const test::ToolRun run =
        test::runTool(pack::runPack, {scene.path(), "-o", output, "--runtime", saverFile, "--install"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readBytes((folder / "tiny-box").string()), test::readBytes(output));
    const std::vector<uint8_t> xml = test::readBytes((folder / "tiny-box.xml").string());
    EXPECT_NE(std::string(xml.begin(), xml.end()).find("<screensaver name=\"tiny-box\" _label=\"Tiny Box\">"),
              std::string::npos);
    EXPECT_NE(preferencesText().find("  GL: \"Tiny Box\" " + (folder / "tiny-box").string() + " -root \\n\\\n"),
              std::string::npos);

    // By its title, as the install printed it, or by its installed name.
    const test::ToolRun removed = test::runTool(pack::runPack, {"--uninstall", "Tiny Box"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_FALSE(fs::exists(folder / "tiny-box"));
    const test::ToolRun again = test::runTool(pack::runPack, {"--uninstall", "tiny-box"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("no saver named 'tiny-box' is installed"), std::string::npos) << again.err;
}

TEST(PackInstallArguments, AreCheckedBeforeAnythingIsDone) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<Case> cases{
        {{"scene.json", "-o", "out", "--install"}, "--install needs a finished saver (--runtime EXE)"},
        {{"scene.json", "--uninstall", "x"}, "--uninstall takes only the name of an installed saver"},
        {{"--uninstall", "x", "--install"}, "--uninstall takes only the name of an installed saver"},
        {{"--uninstall"}, "--uninstall needs a value"},
        {{"--uninstall", ""}, "--uninstall needs a name"},
    };
    for (const Case& c : cases) {
        const test::ToolRun run = test::runTool(pack::runPack, c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace vantolux
