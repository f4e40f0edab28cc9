// What makes a saver findable beyond XScreenSaver's list: the desktop entry
// --install writes for MATE's and Xfce's savers, and --saver, which packs onto
// the runtime installed with the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pack/BundledRuntime.h"
#include "pack/PackCommand.h"
#include "pack/install/DesktopEntry.h"
#include "pack/install/PosixSaverInstaller.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;

// Installs savers into a temporary home folder, removes them again and compares the files and
// messages this leaves with what is expected. The fixture's install and uninstall share one
// installer and its paths, and a record file beside the program carries what was done from one
// call to the other. The remaining tests check the name line of the entry text, the search order
// for a runtime beside the tool, and which options can be combined with --saver.
std::string textOf(const fs::path& path) {
    const std::vector<uint8_t> bytes = test::readBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// A home folder of its own, with no ~/.xscreensaver (the entry does not
// depend on it), and a finished saver to install.
class DesktopEntryInstall : public ::testing::Test {
protected:
    // The members below are built before this body runs, so the installer is given its paths
    // before the home folder exists.
    DesktopEntryInstall() {
        fs::create_directories(home);
        test::writeBytes(saver.path(), {'E', 'L', 'F'});
    }
    // The installed name is derived from the title: "Vantolux Atom" becomes vantolux-atom, which
    // is uninstall's default and the name in entry and program. A test with another title has to
    // pass the matching name to uninstall.
    std::string install(const std::string& title = "Vantolux Atom") {
        std::ostringstream out;
        installer.install({saver.path(), title, nullptr}, installer.installedName(title, "saver"), out);
        return out.str();
    }
    std::string uninstall(const std::string& name = "vantolux-atom") {
        std::ostringstream out;
        installer.uninstall(name, out);
        return out.str();
    }

    // The order of these members matters, as they are initialised from top to bottom: home needs
    // saver, data needs home, and installer, entry and program need data.
    test::TempFile saver{"atom-saver"};
    fs::path home = fs::path(saver.path()).parent_path() / "home";
    fs::path data = home / ".local" / "share";
    pack::PosixSaverInstaller installer{home, data};
    fs::path entry = data / "applications" / "screensavers" / "vantolux-atom.desktop";
    fs::path program = data / "vantolux" / "savers" / "vantolux-atom";
};

TEST_F(DesktopEntryInstall, ListsTheInstalledSaverWithTheKeysScreenSaverListsRead) {
    const std::string out = install();
    // The whole text is compared, so an added key or a changed order fails too. Exec carries the
    // -root argument, while TryExec is the bare program path, since it names a file to look for
    // and not a command line.
    EXPECT_EQ(textOf(entry), "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Vantolux Atom\n"
                             "Comment=Vantolux screen saver\n"
                             "Exec=" + program.string() + " -root\n"
                             "TryExec=" + program.string() + "\n"
                             "Categories=Screensaver;\n"
                             "OnlyShowIn=MATE;XFCE;\n"
                             "StartupNotify=false\n"
                             "Terminal=false\n");
    EXPECT_NE(out.find("wrote its desktop entry (MATE and Xfce savers) " + entry.string()), std::string::npos) << out;
}

TEST_F(DesktopEntryInstall, UninstallRemovesItAndTheFoldersMadeForIt) {
    install();
    const std::string out = uninstall();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_NE(out.find("removed " + entry.string()), std::string::npos) << out;
    // Install had to create .local and the folders below it, so uninstall takes them all away. It
    // stops at home, which was there before.
    EXPECT_FALSE(fs::exists(home / ".local"));
    EXPECT_TRUE(fs::exists(home));
}

TEST_F(DesktopEntryInstall, FoldersAndOtherEntriesThatWereThereStay) {
    fs::create_directories(entry.parent_path());
    // A second entry in the same folder means the folder cannot go when the installer's own entry
    // does.
    test::writeBytes((entry.parent_path() / "other.desktop").string(), test::bytesOf("[Desktop Entry]\n"));
    install();
    uninstall();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(entry.parent_path() / "other.desktop"));
}

TEST_F(DesktopEntryInstall, InstallingAgainKeepsTheRecordAndOneUninstallRemovesAll) {
    install();
    // The second install finds the folders and files of the first already there. A record written
    // afresh from that state could claim they were there before, and uninstall would then leave
    // them behind.
    const std::string record = textOf(data / "vantolux" / "savers" / "vantolux-atom.install");
    install();
    EXPECT_EQ(textOf(data / "vantolux" / "savers" / "vantolux-atom.install"), record);
    uninstall();
    EXPECT_FALSE(fs::exists(home / ".local"));
}

TEST_F(DesktopEntryInstall, ARecordNamingAnotherFileDoesNotRemoveIt) {
    install();
    const fs::path record = data / "vantolux" / "savers" / "vantolux-atom.install";
    const fs::path bystander = home / "keep.desktop";
    test::writeBytes(bystander.string(), test::bytesOf("x"));
    nlohmann::json done = nlohmann::json::parse(textOf(record));
    // Points the record at a file that install did not write. Uninstall must not delete a path
    // merely because the record names it.
    done["desktop"]["file"] = bystander.string();
    test::writeBytes(record.string(), test::bytesOf(done.dump()));
    uninstall();
    EXPECT_TRUE(fs::exists(bystander));
}

TEST(DesktopEntryName, IsOneLineOfUtf8OrTheInstalledName) {
    struct Case {
        std::string title;
        std::string name;
    };
    // Line breaks, tabs and backslashes are escaped, and a leading space becomes \s. A lead byte
    // without its continuation, as in "\xc3(", or a sequence cut short, as in "\xe2\x82", makes
    // the whole title unusable, as does a title with nothing but spaces. A control character such
    // as \x07 is dropped and the rest kept.
    const std::vector<Case> cases{
        {"Atom", "Atom"},
        {"Two\nLines", "Two\\nLines"},
        {"Tab\tand\\slash", "Tab\\tand\\\\slash"},
        {" lead", "\\slead"},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"Bad \xc3(", "fallback"},
        {"cut \xe2\x82", "fallback"},
        {"", "fallback"},
        {"   ", "fallback"},
        {"bell\x07", "bell"},
    };
    for (const Case& c : cases) {
        const std::string text = pack::screensaverDesktopEntry(c.title, "fallback", "/usr/libexec/x");
        // The line breaks on both sides make the name match a complete line, so leftover text
        // after it would be noticed.
        EXPECT_NE(text.find("\nName=" + c.name + "\n"), std::string::npos) << c.title << "\n" << text;
    }
}

TEST(BundledRuntime, IsFoundShippedOrInstalledBesideTheToolOrNextToItInABuildTree) {
    test::TempFile anchor("anchor");
    const fs::path root = fs::path(anchor.path()).parent_path() / "prefix";
    const fs::path bin = root / "bin";
    // The candidates are worked out from the folder name alone; bin does not exist yet at this
    // point.
    const std::vector<fs::path> candidates = pack::runtimeCandidates(bin);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], bin / "vantolux-runtime.bin");
    EXPECT_EQ(candidates[1], root / "lib" / "vantolux" / "vantolux");
    EXPECT_EQ(candidates[2], bin / "vantolux");

    struct Case {
        bool shipped;
        bool installed;
        bool nextToTool;
        int found;  // index into candidates, -1 for none
    };
    // The order of the candidates decides: with all three present index 0 wins, and with the last
    // two present index 1 does.
    for (const Case& c : std::vector<Case>{{false, true, false, 1},
                                           {false, false, true, 2},
                                           {false, true, true, 1},
                                           {true, false, false, 0},
                                           {true, true, true, 0},
                                           {false, false, false, -1}}) {
        // Clears the previous case's files, which would otherwise be found again.
        fs::remove_all(root);
        fs::create_directories(bin);
        fs::create_directories(candidates[1].parent_path());
        if (c.shipped) test::writeBytes(candidates[0].string(), {1});
        if (c.installed) test::writeBytes(candidates[1].string(), {1});
        if (c.nextToTool) test::writeBytes(candidates[2].string(), {1});
        EXPECT_EQ(pack::findRuntimeNear(bin), c.found < 0 ? fs::path() : candidates[size_t(c.found)])
            << c.shipped << c.installed << c.nextToTool;
    }
    // A folder of that name is not a runtime.
    fs::remove_all(root);
    fs::create_directories(candidates[0]);
    fs::create_directories(candidates[1]);
    EXPECT_EQ(pack::findRuntimeNear(bin), fs::path());
    fs::remove_all(root);
}

TEST(PackSaver, WithoutARuntimeBesideTheToolSaysWhereItLookedAndWritesNothing) {
    // The test program is not in the build tree's top folder, where the runtime is.
    ASSERT_TRUE(pack::findRuntimeNear(pack::runningProgramFolder()).empty());
    test::TempFile scene("scene.json");
    test::writeBytes(scene.path(), test::bytesOf(R"({"theme": "Logo", "geometries": [{"primitive": {"type": "box"}}],
        "models": [{"geometry": 0}]})"));
    const std::string output = scene.path() + ".saver";
    const test::ToolRun run = test::runTool(pack::runPack, {scene.path(), "-o", output, "--saver"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--saver: no runtime installed with this tool (looked for " +
                           pack::runtimeCandidates(pack::runningProgramFolder())[0].string()),
              std::string::npos)
        << run.err;
    // A refused pack must not leave a partial saver at the output path.
    EXPECT_FALSE(fs::exists(output));
}

TEST(PackSaver, GoesWithNeitherRuntimeNorRawAndServesInstall) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;  // nullptr: accepted
    };
    // --install needs something that can run, which either --runtime or --saver supplies. --saver
    // picks its own runtime, so it excludes --runtime, and its finished program excludes --raw.
    const std::vector<Case> cases{
        {{"s.json", "-o", "out", "--saver", "--runtime", "exe"}, "--saver and --runtime do not go together"},
        {{"s.json", "-o", "out", "--saver", "--raw"}, "--raw and --saver do not go together"},
        {{"s.json", "-o", "out", "--install"}, "--install needs a finished saver (--runtime EXE) or --saver"},
        {{"s.json", "-o", "out", "--saver", "--install"}, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<pack::PackOptions> options = pack::parsePackArguments(c.arguments, error);
        // A null message marks the accepted combination. In the other cases the result is empty
        // and error holds the exact text.
        if (!c.message) {
            ASSERT_TRUE(options.has_value()) << error;
            EXPECT_TRUE(options->saver && options->install);
        } else {
            EXPECT_FALSE(options.has_value()) << c.message;
            EXPECT_EQ(error, c.message);
        }
    }
}

} // namespace
} // namespace vantolux
