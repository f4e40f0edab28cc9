// vantolux-pack --install and --uninstall on Linux: the saver and its
// description in the user's data folder, one line added to ~/.xscreensaver's
// programs list (every other byte kept), and an uninstall that puts back
// exactly what was there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pack/PackCommand.h"
#include "pack/install/PosixSaverInstaller.h"
#include "pack/install/InstallFiles.h"
#include "pack/install/XScreenSaverPrograms.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"
#include "support/XScreenSaverPreferences.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;

// Bound by reference, so there is one text to compare with. The tests also search it for its
// programs header and for the maze entry that follows, so a change to the layout of that text
// breaks them.
const std::string& kPreferences = test::kXScreenSaverPreferences;

struct NameCase {
    const char* title;
    // Stands in when the title leaves nothing a name can hold: "..." with "logo-saver" gives
    // vantolux-logo-saver, while "Vantolux Atom" never uses its "out".
    const char* fallback;
    const char* expected;  // a regular expression
};

class PosixInstalledNames : public ::testing::TestWithParam<NameCase> {};

// regex_match has to cover the whole name, so a hash added to a plain title fails the case:
// vantolux-atom-12ab34 would not match vantolux-atom. A title that already starts with the
// product's word does not get the prefix twice, and "..." falls back without a hash, unlike the
// Cyrillic title.
TEST_P(PosixInstalledNames, AreOnePlainLowerCaseWordWithTheProductsPrefix) {
    const pack::PosixSaverInstaller installer("/home/u", "/home/u/.local/share");
    const std::string name = installer.installedName(GetParam().title, GetParam().fallback);
    EXPECT_TRUE(std::regex_match(name, std::regex(GetParam().expected))) << name;
    // The same title must give the same name on every call. Reinstalling finds the earlier record
    // by that name, and a name that varied would leave the first copy behind.
    EXPECT_EQ(installer.installedName(GetParam().title, GetParam().fallback), name);
}

// The prefix keeps a saver and its description from taking the name of one
// of XScreenSaver's own (glmatrix.xml); a hash of the title keeps titles apart
// that have characters a name cannot hold.
INSTANTIATE_TEST_SUITE_P(Cases, PosixInstalledNames,
                         ::testing::Values(NameCase{"Vantolux Atom", "out", "vantolux-atom"},
                                           NameCase{"GLMatrix", "out", "vantolux-glmatrix"},
                                           NameCase{"../../etc/passwd", "out", "vantolux-etc-passwd"},
                                           NameCase{"$(rm -rf ~); x", "out", "vantolux-rm-rf-x"},
                                           NameCase{"\xc3\xa9t\xc3\xa9", "out", "vantolux-t-[0-9a-f]{6}"},
                                           NameCase{"\xd0\x97\xd0\xb8\xd0\xbc\xd0\xb0", "out", "vantolux-out-[0-9a-f]{6}"},
                                           NameCase{"...", "logo-saver", "vantolux-logo-saver"},
                                           NameCase{"", "", "vantolux"},
                                           NameCase{"-a_b-", "out", "vantolux-a_b"}));

// Only " 2024" of either title can go into a name, so without the hash both would become
// vantolux-2024 and the second saver would land on the files of the first.
TEST(PosixInstalledNamesOfTitlesBeyondAscii, StayApart) {
    const pack::PosixSaverInstaller installer("/home/u", "/home/u/.local/share");
    // "Зима 2024" and "Лето 2024".
    const std::string winter = installer.installedName("\xd0\x97\xd0\xb8\xd0\xbc\xd0\xb0 2024", "out");
    const std::string summer = installer.installedName("\xd0\x9b\xd0\xb5\xd1\x82\xd0\xbe 2024", "out");
    EXPECT_NE(winter, summer);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix. The
    // digits count as usable text, so the fallback "out" does not appear.
    EXPECT_EQ(winter.rfind("vantolux-2024-", 0), 0u) << winter;
}

TEST(SanitisedName, IsCutToSixtyFourCharacters) {
    EXPECT_EQ(pack::sanitisedName(std::string(100, 'x'), "", '-'), std::string(64, 'x'));
    // The cut at 64 characters falls right after the space, between the x's and the y. The result
    // has 63, so the separator left at the end is dropped after the cut and not before it.
    EXPECT_EQ(pack::sanitisedName(std::string(63, 'x') + " y", " ", '-'), std::string(63, 'x'));
}

// A home folder of its own with a finished saver to install.
class PosixInstall : public ::testing::Test {
protected:
    // Only the home folder is made here. The data folder below it is left out on purpose of the
    // checks that an uninstall takes away the folders its install had to create.
    PosixInstall() {
        fs::create_directories(home);
        test::writeBytes(saverFile, {'M', 'Z', 0, 1, 2, 3});
    }

    // Installs with the fixture's installer and returns what was printed. The description is made
    // by a callback because it has to hold the installed name, not the title. Exceptions pass
    // through to the caller, which the test of an install cut short relies on.
    std::string installed(const std::string& title = "Vantolux Atom") {
        std::ostringstream out;
        pack::InstallItem item{saverFile, title, [](const std::string& program) {
                                   return "<screensaver name=\"" + program + "\"/>\n";
                               }};
        installer.install(item, installer.installedName(title, "saver"), out);
        return out.str();
    }
    // Takes the full installed name with its prefix, as the record is named, and returns what was
    // printed.
    std::string uninstalled(const std::string& name = "vantolux-atom") {
        std::ostringstream out;
        installer.uninstall(name, out);
        return out.str();
    }
    // Reads raw bytes, so comparisons with this text also catch changes in tabs, line ends and
    // trailing blanks.
    std::string preferencesText() const {
        const std::vector<uint8_t> bytes = test::readBytes(installer.preferences().string());
        return std::string(bytes.begin(), bytes.end());
    }
    // Builds the expected preferences with one entry placed first in the list. The header must
    // occur in kPreferences byte for byte, tabs and spaces included, because the offset is
    // computed from where it is found.
    std::string withLineAfterHeader(const std::string& line) const {
        const std::string header = "programs:\t\t\t\t\t\t\t      \\\n";
        const size_t at = kPreferences.find(header) + header.size();
        return kPreferences.substr(0, at) + line + kPreferences.substr(at);
    }
    void writePreferences(const std::string& text) const {
        test::writeBytes(installer.preferences().string(), test::bytesOf(text));
    }

    // The order of these members matters: they are initialised from top to bottom, and each one
    // below is built from the path of this one or from home. The constructor's body runs after all
    // of them.
    test::TempFile saver{"atom-saver"};
    std::string saverFile = saver.path();
    fs::path home = fs::path(saver.path()).parent_path() / "home";
    pack::PosixSaverInstaller installer{home, home / ".local" / "share"};
    // Worked out here apart from the installer, so the tests notice if it starts to put its files
    // elsewhere.
    fs::path folder = home / ".local" / "share" / "vantolux" / "savers";
};

TEST_F(PosixInstall, PutsTheSaverAndItsDescriptionInTheUsersFolderAndListsIt) {
    writePreferences(kPreferences);
    const std::string out = installed();

    const fs::path saverCopy = folder / "vantolux-atom";
    EXPECT_EQ(test::readBytes(saverCopy.string()), test::readBytes(saverFile));
    // XScreenSaver starts the copy as a program, so the right bytes alone are not enough.
    EXPECT_NE(fs::status(saverCopy).permissions() & fs::perms::owner_exec, fs::perms::none);
    const std::vector<uint8_t> xml = test::readBytes((folder / "vantolux-atom.xml").string());
    EXPECT_EQ(std::string(xml.begin(), xml.end()), "<screensaver name=\"vantolux-atom\"/>\n");

    // In the file the entry ends with a backslash and an n, then a backslash before the real line
    // end. The first pair is the line break inside the resource's value, and the last backslash
    // continues the value on the next line.
    const std::string line = "  GL: \"Vantolux Atom\" " + saverCopy.string() + " -root \\n\\\n";
    // The maze entry is the first one in the list, so the new line is expected directly above it.
    // Comparing the whole text shows that nothing else moved.
    const size_t at = kPreferences.find("\t\t\t\tmaze");
    EXPECT_EQ(preferencesText(), kPreferences.substr(0, at) + line + kPreferences.substr(at));
    // What changed is said.
    EXPECT_NE(out.find("installed " + saverCopy.string()), std::string::npos) << out;
    EXPECT_NE(out.find("added to the programs of " + installer.preferences().string()), std::string::npos) << out;
    // This record is what a later uninstall goes by.
    EXPECT_TRUE(fs::exists(folder / "vantolux-atom.install"));
}

// The first install, without the Wayland flag, is the control: it must not mention swayidle. It is
// undone before the second one so that both start from the same state and the record read at the
// end comes from the Wayland install.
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
    // Two levels of quotes are needed: the double quotes hold the whole command as one argument of
    // swayidle, and the single quotes inside hold the path together when that command is run by a
    // shell.
    EXPECT_NE(out.str().find("exec swayidle timeout 600 \"'" + saverCopy + "' --wayland /s\""), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("on-timeout = '" + saverCopy + "' --wayland /s }"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("'" + saverCopy + "' --wallpaper"), std::string::npos) << out.str();
    // The record holds what the X11 install changed, nothing of the idle daemons.
    const std::vector<uint8_t> record = test::readBytes((folder / "vantolux-atom.install").string());
    // The idle daemon lines are only printed for the user to copy, so there is nothing about them
    // that an uninstall could undo.
    EXPECT_EQ(std::string(record.begin(), record.end()).find("idle"), std::string::npos);
}

TEST(WaylandIdleLines, QuoteThePathForTheShell) {
    const std::string lines = pack::waylandIdleLines("/home/o'neil/my savers/atom");
    // A single quote cannot stand inside single quotes. The path's quote therefore becomes four
    // characters: one closes the string, a backslash and a quote give the literal one, and the
    // last opens the string again. The space in "my savers" needs nothing more.
    EXPECT_NE(lines.find("'/home/o'\\''neil/my savers/atom' --wayland /s"), std::string::npos) << lines;
}

TEST_F(PosixInstall, InstallingAgainChangesNothingTwice) {
    writePreferences(kPreferences);
    installed();
    const std::string once = preferencesText();
    const std::vector<uint8_t> record = test::readBytes((folder / "vantolux-atom.install").string());
    const std::string out = installed();
    EXPECT_EQ(preferencesText(), once);
    // The second install adds no line because the list has one already. If it wrote that down as
    // "nothing added", the uninstall below would leave the entry in the list.
    EXPECT_EQ(test::readBytes((folder / "vantolux-atom.install").string()), record);
    EXPECT_NE(out.find("already lists"), std::string::npos) << out;
    // And one uninstall still restores the original.
    uninstalled();
    EXPECT_EQ(preferencesText(), kPreferences);
}

TEST_F(PosixInstall, UninstallRestoresThePreferencesExactlyAndRemovesWhatItAdded) {
    writePreferences(kPreferences);
    // The preferences are replaced by way of a temporary file, and a new file would get default
    // permissions. Narrow ones are set first so that a loss of them shows after the install and
    // uninstall.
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
    // Making a sibling folder means .local and .local/share exist before the install, so only the
    // vantolux folder and what is below it belong to the install. Compare the test above, where
    // .local itself has to go.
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
    // Leaves Ring's entry and the added lock line, so the uninstall of Atom meets a list without
    // its own line and must not write anything.
    edited.erase(edited.find(atomLine), atomLine.size());
    edited += "lock:\tTrue\n";
    writePreferences(edited);

    const std::string out = uninstalled();
    EXPECT_EQ(preferencesText(), edited);
    EXPECT_NE(out.find("left as it is"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(folder / "vantolux-ring"));
    uninstalled("vantolux-ring");
    // The lock line is still there, which shows that an uninstall takes its entry out of the
    // current text and does not put back a copy saved at install time.
    EXPECT_EQ(preferencesText(), kPreferences + "lock:\tTrue\n");
}

TEST_F(PosixInstall, WithoutPreferencesTheFileIsNotMadeAndTheUserIsToldWhatToDo) {
    const std::string out = installed();
    EXPECT_FALSE(fs::exists(installer.preferences()));
    EXPECT_TRUE(fs::exists(folder / "vantolux-atom"));
    EXPECT_NE(out.find("does not exist: run xscreensaver-settings once"), std::string::npos) << out;
    // Once it exists, installing again lists the saver.
    writePreferences(kPreferences);
    // The first install recorded no added entry. This one adds it and has to bring the record up
    // to date, or the uninstall that follows would not restore the original text.
    installed();
    EXPECT_NE(preferencesText().find(folder.string() + "/vantolux-atom -root"), std::string::npos);
    uninstalled();
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_FALSE(fs::exists(folder));
}

// Renaming a new file over the link would turn it into a plain file and leave the target with the
// old text. Reading goes through the link, so the text checks see the target while is_symlink
// checks the link itself.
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

// An entry holds the saver's path without quotes, so the space in "my data" would split it. The
// refusal has to come before any folder is made, which is why the missing folder and the untouched
// preferences are both checked.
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

TEST_F(PosixInstall, UninstallFindsItsEntryWhereverItStandsAndHoweverItIsSpaced) {
    writePreferences(kPreferences);
    installed();
    installed("Vantolux Ring");  // its line goes above Atom's
    const std::string ringLine = pack::xscreensaverProgramLine("Vantolux Ring", (folder / "vantolux-ring").string());
    uninstalled();
    // With Atom's entry gone, Ring's must stand directly after the header, exactly as it was
    // written. Atom's line was not the first one, so the uninstall cannot go by position.
    EXPECT_EQ(preferencesText(), withLineAfterHeader(ringLine));
    EXPECT_FALSE(fs::exists(folder / "vantolux-atom"));

    // XScreenSaver's settings dialog re-tabs every entry and adds the options
    // chosen in it; a reinstall after that keeps the record of the entry.
    writePreferences(withLineAfterHeader("\t\t\t\tGL: \"Vantolux Ring\"\t" + (folder / "vantolux-ring").string() +
                                         " -root --set Theme/Logo/Size=300\t\t    \\n\\\n"));
    // The entry now differs from the written one in its tabs and options, so it has to be
    // recognised by the saver it runs and not by equal text. Uninstalling then removes the whole
    // altered line, options included.
    EXPECT_NE(installed("Vantolux Ring").find("already lists"), std::string::npos);
    uninstalled("vantolux-ring");
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PosixInstall, ASaverThatAProgramsListStillNamesIsKept) {
    // Not added by the install (no list to add to), then added by hand.
    writePreferences("programs: maze -root\n");
    const std::string out = installed();
    EXPECT_NE(out.find("add this line to its programs"), std::string::npos) << out;
    const std::string byHand = "programs: \\\n  GL: " + (folder / "vantolux-atom").string() + " -root \\n\\\n\n";
    writePreferences(byHand);
    const std::string kept = uninstalled();
    EXPECT_NE(kept.find("still names " + (folder / "vantolux-atom").string()), std::string::npos) << kept;
    EXPECT_TRUE(fs::exists(folder / "vantolux-atom"));
    // The record has to outlive the refused uninstall. Without it the second attempt further down
    // would fail with an error for a saver that was never installed.
    EXPECT_TRUE(fs::exists(folder / "vantolux-atom.install"));
    EXPECT_EQ(preferencesText(), byHand);
    // Once the entry is gone, the same uninstall finishes.
    writePreferences("programs: maze -root\n");
    uninstalled();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PosixInstall, AnotherPackagesInstallIsNotTakenOverUnlessAskedTo) {
    writePreferences(kPreferences);
    std::ostringstream out;
    const auto item = [&](const std::string& title, bool replace) {
        return pack::InstallItem{saverFile, title, nullptr, replace};
    };
    // Both titles are installed under one name given directly, so the title kept in the record is
    // all that tells the two packages apart.
    installer.install(item("Winter", false), "vantolux-season", out);
    // Written out in place of EXPECT_THROW because the message is checked too: it must name the
    // package already there and the option that replaces it.
    try {
        installer.install(item("Summer", false), "vantolux-season", out);
        ADD_FAILURE() << "took over Winter's install";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("installed from another package (\"Winter\")"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("--replace"), std::string::npos) << e.what();
    }
    installer.install(item("Summer", true), "vantolux-season", out);
    // Uninstall goes by a record's name or title only.
    EXPECT_THROW(installer.uninstall("Winter", out), std::runtime_error);
    // The installed name is vantolux-season; a name without its prefix does not match here.
    EXPECT_THROW(installer.uninstall("season", out), std::runtime_error);
    installer.uninstall("Summer", out);
    // One uninstall brings back the original list, so the replacement must not leave Winter's
    // entry behind beside Summer's.
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PosixInstall, TheRecordComesFirstSoAnInstallCutShortCanBeUndone) {
    // ~/.xscreensaver cannot be replaced: the install stops after copying the saver.
    writePreferences(kPreferences);
    // The folder stands at the path where the new preferences would first be written. It has a
    // folder inside it, so it is not empty and cannot be swept aside by a plain remove or rename.
    const fs::path blocked = home / ".xscreensaver.vantolux-part" / "in-the-way";
    fs::create_directories(blocked);
    EXPECT_THROW(installed(), std::runtime_error);
    ASSERT_TRUE(fs::exists(folder / "vantolux-atom"));
    ASSERT_TRUE(fs::exists(folder / "vantolux-atom.install"));
    EXPECT_EQ(preferencesText(), kPreferences);
    fs::remove_all(blocked.parent_path());
    // The record was written although the entry never reached the list, so the uninstall has to
    // cope with an install that was only partly done.
    uninstalled();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(preferencesText(), kPreferences);
}

TEST(InstallFiles, AnEditIsMadeAgainWhenTheFileChangedMeanwhile) {
    test::TempFile file("preferences");
    test::writeBytes(file.path(), test::bytesOf("a\n"));
    int calls = 0;
    // On the first call the edit gets "a\n", the file becomes "b\n" behind its back, and its
    // result "a\nx\n" must be dropped, as writing it would lose the other program's save. The
    // second call starts from "b\n" and gives "b\nx\n".
    const std::optional<std::string> written = pack::editFile(file.path(), [&](const std::string& text) {
        // The first time, another program saves the file while the edit is made.
        if (++calls == 1) test::writeBytes(file.path(), test::bytesOf("b\n"));
        return std::optional<std::string>(text + "x\n");
    });
    EXPECT_EQ(calls, 2);
    // An empty optional does not equal any string, so this checks at once that something was
    // written and what it was.
    EXPECT_EQ(written, "b\nx\n");
    EXPECT_EQ(file.read(), test::bytesOf("b\nx\n"));
    EXPECT_FALSE(fs::exists(file.path() + ".vantolux-part"));
}

TEST(InstallFiles, AReplacementKeepsNoTemporaryCopyAndSetsThePermissions) {
    test::TempFile file("saver");
    test::writeBytes(file.path(), test::bytesOf("old"));
    pack::replaceFile(file.path(), "new", fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    EXPECT_EQ(file.read(), test::bytesOf("new"));
    EXPECT_EQ(fs::status(file.path()).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(file.path() + ".vantolux-part"));
    // A folder that does not exist fails before anything is written.
    EXPECT_THROW(pack::replaceFile(file.path() + "-missing/x", "new"), std::runtime_error);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
    // name is kept as a bare pointer and must outlive the object; the callers pass literals.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // An empty old_ means the variable was not set at all. That differs from set to an empty
    // string, so it is unset again and not set to "".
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
    // runPack is not handed the fixture's installer and finds its folders through the environment.
    // Both variables must lead to the same places as the fixture's, or the command would work on
    // the real home folder and the checks would look elsewhere.
    ScopedVariable homeVariable("HOME", home.string());
    ScopedVariable dataVariable("XDG_DATA_HOME", (home / ".local" / "share").string());
    test::TempFile scene("scene.json");
    test::writeBytes(scene.path(), test::bytesOf(R"({"theme": "Logo", "geometries": [{"primitive": {"type": "box"}}],
        "models": [{"geometry": 0}], "playback": {"title": "Tiny Box"}})"));
    const std::string output = (fs::path(scene.path()).parent_path() / "box-saver").string();

    const test::ToolRun run =
        test::runTool(pack::runPack, {scene.path(), "-o", output, "--runtime", saverFile, "--install"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The installed copy is compared with the packed output, not with saverFile, which is only the
    // runtime it was made from.
    EXPECT_EQ(test::readBytes((folder / "vantolux-tiny-box").string()), test::readBytes(output));
    const std::vector<uint8_t> xml = test::readBytes((folder / "vantolux-tiny-box.xml").string());
    EXPECT_NE(std::string(xml.begin(), xml.end()).find("<screensaver name=\"vantolux-tiny-box\" _label=\"Tiny Box\">"),
              std::string::npos);
    EXPECT_NE(preferencesText().find("  GL: \"Tiny Box\" " + (folder / "vantolux-tiny-box").string() + " -root \\n\\\n"),
              std::string::npos);

    // By its title, as the install printed it, or by its installed name.
    const test::ToolRun removed = test::runTool(pack::runPack, {"--uninstall", "Tiny Box"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_FALSE(fs::exists(folder / "vantolux-tiny-box"));
    // The saver is gone by now, so this must fail, with status 1 and the name as the user typed it
    // in the message.
    const test::ToolRun again = test::runTool(pack::runPack, {"--uninstall", "tiny-box"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("no saver named 'tiny-box' is installed"), std::string::npos) << again.err;
}

TEST_F(PosixInstall, PackUninstallsOnlyWhatARecordNames) {
    ScopedVariable homeVariable("HOME", home.string());
    ScopedVariable dataVariable("XDG_DATA_HOME", (home / ".local" / "share").string());
    // This title's installed name is the bare word vantolux, the same as the cases above give for
    // a title and fallback with nothing in them. "!!!" has no usable character either, so turning
    // the argument into a name and deleting that would hit this saver.
    installed("Vantolux");
    ASSERT_TRUE(fs::exists(folder / "vantolux"));
    const test::ToolRun run = test::runTool(pack::runPack, {"--uninstall", "!!!"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no saver named '!!!' is installed"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(folder / "vantolux"));
}

TEST_F(PosixInstall, PackUninstallAllUndoesEveryRecordedInstallAndTouchesNothingElse) {
    writePreferences(kPreferences);
    ScopedVariable homeVariable("HOME", home.string());
    ScopedVariable dataVariable("XDG_DATA_HOME", (home / ".local" / "share").string());
    installed("Vantolux Atom");
    installed("Vantolux Ring");
    // A file of the user's own in the same folder is no install's.
    test::writeBytes((folder / "notes.txt").string(), test::bytesOf("mine"));

    const test::ToolRun run = test::runTool(pack::runPack, {"--uninstall-all"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* name : {"vantolux-atom", "vantolux-ring"}) {
        EXPECT_NE(run.out.find(std::string("uninstalling '") + name + "'"), std::string::npos) << run.out;
        EXPECT_FALSE(fs::exists(folder / name));
        EXPECT_FALSE(fs::exists(folder / (std::string(name) + ".install")));
    }
    EXPECT_EQ(preferencesText(), kPreferences);
    EXPECT_EQ(test::readBytes((folder / "notes.txt").string()), test::bytesOf("mine"));

    // Nothing left to undo is no error.
    fs::remove(folder / "notes.txt");
    const test::ToolRun again = test::runTool(pack::runPack, {"--uninstall-all"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("no saver installed with --install"), std::string::npos) << again.out;
}

TEST_F(PosixInstall, PackUninstallAllSaysWhichRecordsItCouldNotUndoAndKeepsThem) {
    ScopedVariable homeVariable("HOME", home.string());
    ScopedVariable dataVariable("XDG_DATA_HOME", (home / ".local" / "share").string());
    // No list to add to at install time; then the ring is listed by hand, so
    // that saver is still in use.
    installed("Vantolux Atom");
    installed("Vantolux Ring");
    const std::string ring = (folder / "vantolux-ring").string();
    const std::string byHand = "programs: \\\n  GL: " + ring + " -root \\n\\\n\n";
    writePreferences(byHand);
    // A record that cannot be read does not say what to undo. The saver beside it has to stay, and
    // the run has to go on to the other records.
    test::writeBytes((folder / "vantolux-broken.install").string(), test::bytesOf("not JSON"));
    test::writeBytes((folder / "vantolux-broken").string(), test::bytesOf("a saver"));

    const test::ToolRun run = test::runTool(pack::runPack, {"--uninstall-all"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("could not undo the install 'vantolux-broken': the install record"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the install 'vantolux-ring' is not wholly undone"), std::string::npos) << run.err;
    // Errors name only the installs that failed. Atom was undone in the same run, so one bad
    // record neither stops the others nor brings them into the message.
    EXPECT_EQ(run.err.find("vantolux-atom"), std::string::npos) << run.err;
    // The atom is gone; what could not be undone is left as it was.
    EXPECT_FALSE(fs::exists(folder / "vantolux-atom"));
    EXPECT_TRUE(fs::exists(folder / "vantolux-broken"));
    EXPECT_TRUE(fs::exists(folder / "vantolux-broken.install"));
    EXPECT_TRUE(fs::exists(ring));
    EXPECT_TRUE(fs::exists(ring + ".install"));
    EXPECT_EQ(preferencesText(), byHand);
}

// The environment is not redirected here as in the tests above, so a case that got past the
// argument checks would work on the home folder of whoever runs the tests. Status 2 marks wrong
// arguments, apart from the 1 of an uninstall that fails.
TEST(PackInstallArguments, AreCheckedBeforeAnythingIsDone) {
    struct Case {
        std::vector<std::string> arguments;
        // Looked for as a part of the error output, so usage text around it does not matter. A
        // missing value and an empty one have messages of their own, and --uninstall with
        // --install is reported as a fault of --uninstall, not as a missing runtime.
        const char* message;
    };
    const std::vector<Case> cases{
        {{"scene.json", "-o", "out", "--install"}, "--install needs a finished saver (--runtime EXE)"},
        {{"scene.json", "--uninstall", "x"}, "--uninstall takes only the name of an installed saver"},
        {{"--uninstall", "x", "--install"}, "--uninstall takes only the name of an installed saver"},
        {{"--uninstall"}, "--uninstall needs a value"},
        {{"--uninstall", ""}, "--uninstall needs a name"},
        {{"scene.json", "-o", "out", "--replace"}, "--replace goes with --install"},
        {{"--uninstall", "x", "--replace"}, "--uninstall takes only the name of an installed saver"},
        {{"--uninstall-all", "x"}, "--uninstall-all takes nothing else"},
        {{"scene.json", "-o", "out", "--uninstall-all"}, "--uninstall-all takes nothing else"},
    };
    for (const Case& c : cases) {
        const test::ToolRun run = test::runTool(pack::runPack, c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace vantolux
