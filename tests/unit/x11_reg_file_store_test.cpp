// Settings files: where a saver's file is, the registry-export text it
// holds, atomic writes, and damaged files that are reported and left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platforms/linux-desktop/RegFileStore.h"
#include "platforms/linux-desktop/SettingsReport.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

// Binary mode keeps every byte as it is in the file, which the comparisons of \r\n line ends
// depend on. A file that can't be opened reads as an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next line runs. It makes no folders: the folder must exist already.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct FileNameCase {
    const char* title;
    const char* file;
};

class SettingsFileNames : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(SettingsFileNames, StayInTheFolder) {
    EXPECT_EQ(settingsFilePath("/cfg/vantolux", GetParam().title), std::string("/cfg/vantolux/") + GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Titles, SettingsFileNames,
                         ::testing::Values(FileNameCase{"Vantolux Atom", "Vantolux Atom.reg"},
                                           FileNameCase{"../../escape", "%2E.%2F..%2Fescape.reg"},
                                           FileNameCase{"..\\x", "x.reg"},
                                           FileNameCase{"a\\b", "a%5Cb.reg"},
                                           FileNameCase{"", "Untitled.reg"},
                                           FileNameCase{".hidden", "%2Ehidden.reg"},
                                           FileNameCase{"50% off/now", "50%25 off%2Fnow.reg"}));

// The titles differ only in their 301st character, so plain cutting would give both savers the
// same file. Taking 3 off the size removes "/f/" and leaves the file name, which Linux file
// systems commonly limit to 255 bytes.
TEST(SettingsFileNames, LongTitlesKeepTheirStartAndStayDistinct) {
    const std::string a = settingsFilePath("/f", std::string(300, 'a') + "1");
    const std::string b = settingsFilePath("/f", std::string(300, 'a') + "2");
    EXPECT_NE(a, b);
    EXPECT_LE(a.size() - 3, 255u);
    EXPECT_EQ(a.rfind("/f/aaaa", 0), 0u);
}

TEST(SettingsFolder, FollowsXdgConfigHomeWhenAbsolute) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once because setenv() may invalidate the pointer getenv() returned. The pointer
    // itself is later only tested for null, to tell an unset variable from an empty one; the
    // environment belongs to the whole process, so it must be put back.
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(settingsFolder(), "/xdg/vantolux");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative value is ignored, as the XDG rules ask, and the default under the home folder is
    // used. Only the last 17 characters, the length of "/.config/vantolux", are compared because
    // the part before them depends on the user.
    EXPECT_EQ(settingsFolder().substr(settingsFolder().size() - 17), "/.config/vantolux");
    if (saved)
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

class SettingsFile : public ::testing::Test {
protected:
    // Only a path is built here; nothing creates the folder. Tests that place a file themselves
    // make it first, while the others leave that to the store's first save.
    std::string folder() { return std::filesystem::path(scratch.path()).parent_path() / "config" / "vantolux"; }
    std::string path() { return settingsFilePath(folder(), "Demo"); }

    test::TempFile scratch{"unused"};
    SettingsNode tree;
};

// The values are read back through a new store into an empty tree, so they can come only from the
// file. The text is checked as well: -7 is written as its 32-bit two's complement, fffffff9, and
// quotes and backslashes get a backslash in front.
TEST_F(SettingsFile, SaveThenLoadRoundTripsEveryKind) {
    writeSetting(tree, "Theme/Dynamics/Speed", -7);
    tree.path("Theme/Name").setString("quote \" and \\ back");
    tree.path("Blob").setKind(SettingsNode::kNone);
    {
        SettingsFolderStore store(folder());
        saveRegistry(store, tree, "Demo");
        ASSERT_NE(store.file(), nullptr);
        EXPECT_EQ(store.file()->path(), path());
    }
    const std::string text = readText(path());
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo\\Theme\\Dynamics]\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"Speed\"=dword:fffffff9\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Name\"=\"quote \\\" and \\\\ back\"\r\n"), std::string::npos);

    SettingsFolderStore again(folder());
    SettingsNode back;
    loadRegistry(again, back, "Demo");
    EXPECT_EQ(readSetting(back, "Theme/Dynamics/Speed"), -7);
    EXPECT_EQ(back.path("Theme/Name").string(), "quote \" and \\ back");
    EXPECT_EQ(back.path("Blob").kind(), SettingsNode::kInteger);
    // Nothing was left behind by the atomic write.
    size_t files = 0;
    // The settings file is the one regular file expected; a temporary file left by the save would
    // make it two.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(SettingsFile, NoFileMeansNothingSavedAndNothingWritten) {
    SettingsFolderStore store(folder());
    loadRegistry(store, tree, "Demo");
    EXPECT_TRUE(tree.children().empty());
    EXPECT_FALSE(std::filesystem::exists(path()));
}

// Parsing goes into a store in memory, without a file. The number in hex(7) is kept as the value's
// type, plain hex means binary, the comment line is skipped, and @ is the key's unnamed value,
// found under the empty name. String data includes its closing zero byte, hence 5 bytes for
// "root".
TEST_F(SettingsFile, OtherValueTypesAndOddStringsSurvive) {
    MemoryRegistryStore parsed;
    std::string problem;
    const std::string key = "Software\\Vantolux\\ScreenSavers\\Demo";
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + key +
                             "]\r\n\"Bin\"=hex:01,ff\r\n\"Multi\"=hex(7):61,00,00\r\n; a comment\r\n@=\"root\"\r\n";
    ASSERT_TRUE(RegFileStore::parse(text, key, parsed, problem)) << problem;
    EXPECT_EQ(parsed.find(key)->values.at("Bin").type, kRegBinary);
    EXPECT_EQ(parsed.find(key)->values.at("Bin").data, std::string("\x01\xff", 2));
    EXPECT_EQ(parsed.find(key)->values.at("Multi").type, 7u);
    EXPECT_EQ(parsed.find(key)->values.at("").data, std::string("root", 5));
}

struct DamageCase {
    const char* name;
    const char* body;  // after the header line
};

class DamagedSettingsFile : public SettingsFile, public ::testing::WithParamInterface<DamageCase> {};

// The tree holds 600 before loading, so finding 600 afterwards shows that the damaged file changed
// nothing. Loading only reports; the first save moves the old text to a .damaged file beside it
// and writes a good one, which a new store must then read without complaint.
TEST_P(DamagedSettingsFile, IsReportedOnceUsesDefaultsAndIsKeptAsideWhenSaving) {
    std::filesystem::create_directories(folder());
    const std::string text = std::string("Windows Registry Editor Version 5.00\r\n") + GetParam().body;
    writeText(path(), text);
    writeSetting(tree, "Theme/Logo/Size", 600);

    testing::internal::CaptureStderr();
    SettingsFolderStore store(folder());
    loadRegistry(store, tree, "Demo");
    EXPECT_EQ(readSetting(tree, "Theme/Logo/Size"), 600);
    ASSERT_NE(store.file(), nullptr);
    EXPECT_TRUE(store.file()->damaged());
    EXPECT_EQ(readText(path()), text);  // reading alone changes nothing
    writeSetting(tree, "Theme/Logo/Size", 5);
    saveRegistry(store, tree, "Demo");
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
    // The first and the last match being at the same place means the message appears once,
    // although both the load and the save met the damaged file.
    EXPECT_EQ(err.find("is damaged"), err.rfind("is damaged")) << err;
    EXPECT_NE(err.find("kept the damaged settings file as " + path() + ".damaged"), std::string::npos) << err;
    EXPECT_FALSE(store.file()->damaged());
    EXPECT_EQ(readText(path() + ".damaged"), text);
    SettingsFolderStore again(folder());
    SettingsNode back;
    loadRegistry(again, back, "Demo");
    EXPECT_FALSE(again.file()->damaged());
    EXPECT_EQ(readSetting(back, "Theme/Logo/Size"), 5);
}

// Some of these lines are well formed and still count as damage, such as a key of another saver or
// under another root. A dword needs its eight digits and a hex byte its two. In EmptyKeyName the
// file holds two backslashes in a row, which leaves a key without a name between them.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsFile,
    ::testing::Values(
        DamageCase{"BadDword", "[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo]\r\n\"A\"=dword:zz\r\n"},
        DamageCase{"ShortDword", "[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo]\r\n\"A\"=dword:12\r\n"},
        DamageCase{"OtherSaversKey", "[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Other]\r\n"},
        DamageCase{"OutsideTheRoot", "[HKEY_LOCAL_MACHINE\\Software\\Vantolux\\ScreenSavers\\Demo]\r\n"},
        DamageCase{"ValueBeforeKey", "\"A\"=dword:00000001\r\n"},
        DamageCase{"UnclosedName", "[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo]\r\n\"A=1\r\n"},
        DamageCase{"UnclosedKey", "[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo\r\n"},
        DamageCase{"OddHex", "[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo]\r\n\"A\"=hex:1,2\r\n"},
        DamageCase{"EmptyKeyName", "[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo\\\\x]\r\n"},
        DamageCase{"Garbage", "\x01\x02\x03 not a line\r\n"},
        DamageCase{"Utf16Export", "\xff\xfeW\0i\0n\0\r\0\n\0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Packages come from anywhere: whatever bytes a title, a setting name or a
// string value holds must come back from the file as they went in.
TEST_F(SettingsFile, EveryByteInTitlesNamesAndStringsRoundTrips) {
    // Zero is left out; each other byte value is put in the title, in a key's name, in a value's
    // name and in a string, so every place with its own escaping is covered.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string b(1, char(byte));
        const std::string title = "T" + b + "t";
        SettingsNode written;
        // Names holding the byte go through child() and find(), because path() splits its argument
        // at slashes and would turn the slash byte into another level.
        written.child("Theme").child("N" + b + "n").setString("v" + b + "v");
        written.child("K" + b + "k").child("Leaf").setInteger(byte);
        {
            SettingsFolderStore store(folder());
            saveRegistry(store, written, title);
            ASSERT_NE(store.file(), nullptr);
            EXPECT_TRUE(store.file()->problem().empty()) << byte << ": " << store.file()->problem();
        }
        testing::internal::CaptureStderr();
        SettingsFolderStore store(folder());
        SettingsNode back;
        loadRegistry(store, back, title);
        const std::string err = testing::internal::GetCapturedStderr();
        // Silence matters as much as the values: a name written in a form the parser rejects would
        // be reported here as damage.
        EXPECT_TRUE(err.empty()) << byte << ": " << err;
        ASSERT_NE(store.file(), nullptr);
        EXPECT_FALSE(store.file()->damaged()) << byte << ": " << store.file()->problem();
        const SettingsNode* name = back.path("Theme").find("N" + b + "n");
        ASSERT_NE(name, nullptr) << byte;
        EXPECT_EQ(name->string(), "v" + b + "v") << byte;
        // A backslash in a key's name names a deeper key, as in the registry.
        const SettingsNode* key = b == "\\" ? back.find("K")->find("k") : back.find("K" + b + "k");
        ASSERT_NE(key, nullptr) << byte;
        ASSERT_NE(key->find("Leaf"), nullptr) << byte;
        EXPECT_EQ(key->find("Leaf")->integer(), byte) << byte;
        // Removing the file lets each round start without the one before it.
        std::filesystem::remove(store.file()->path());
    }
}

// Written raw, the line break in the string would put its second half on a line of its own, where
// it would read as a key under another root. Each place has its own escape: %0A in a key's name,
// \x0d\x0a in a value's name, and the whole string as hex(1) bytes, where 6c,69,6e,65 is "line".
TEST_F(SettingsFile, ControlBytesNeverBreakALine) {
    SettingsNode written;
    written.path("Theme").child("a\r\nb").setString("line\r\n[HKEY_LOCAL_MACHINE\\X]");
    SettingsFolderStore store(folder());
    saveRegistry(store, written, "Demo\nTwo");
    const std::string text = readText(store.file()->path());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Vantolux\\ScreenSavers\\Demo%0ATwo\\Theme]\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"a\\x0d\\x0ab\"=hex(1):6c,69,6e,65,0d,0a,"), std::string::npos) << text;
}

TEST_F(SettingsFile, WritesThroughASymbolicLinkToItsTarget) {
    std::filesystem::create_directories(folder());
    const std::string elsewhere = folder() + "/../dotfiles";
    std::filesystem::create_directories(elsewhere);
    writeText(elsewhere + "/Demo.reg", "Windows Registry Editor Version 5.00\r\n");
    // The link's target is relative to the folder holding the link, so it leads to the dotfiles
    // folder beside it.
    std::filesystem::create_symlink("../dotfiles/Demo.reg", path());
    writeSetting(tree, "Theme/Logo/Size", 77);
    {
        SettingsFolderStore store(folder());
        saveRegistry(store, tree, "Demo");
        EXPECT_TRUE(store.file()->problem().empty()) << store.file()->problem();
    }
    // Renaming a new file over the link's own path would replace the link with a plain file and
    // leave the target stale. So the link must still be there and the target must hold the new
    // value, 77 or 4d in hex.
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
    EXPECT_NE(readText(elsewhere + "/Demo.reg").find("\"Size\"=dword:0000004d"), std::string::npos);
}

// Two stores in one process stand for the two processes. The second loaded before the first saved,
// so its tree still has A as 1. Writing out that whole tree would undo the first change; only what
// changed since loading may be stored, on top of the file as it is now, giving A = 2 and B = 3.
TEST_F(SettingsFile, TwoProcessesStoringAtOnceKeepBothChanges) {
    writeSetting(tree, "Theme/A", 1);
    writeSetting(tree, "Theme/B", 1);
    {
        SettingsFolderStore store(folder());
        saveRegistry(store, tree, "Demo");
    }
    // Both load the same file; each then stores one change.
    SettingsFolderStore first(folder());
    SettingsFolderStore second(folder());
    SettingsNode one = SettingsNode();
    SettingsNode two = SettingsNode();
    loadRegistry(first, one, "Demo");
    loadRegistry(second, two, "Demo");
    writeSetting(one, "Theme/A", 2);
    writeSetting(two, "Theme/B", 3);
    saveRegistry(first, one, "Demo");
    saveRegistry(second, two, "Demo");

    SettingsFolderStore again(folder());
    SettingsNode back;
    loadRegistry(again, back, "Demo");
    EXPECT_EQ(readSetting(back, "Theme/A"), 2);
    EXPECT_EQ(readSetting(back, "Theme/B"), 3);
}

// With a plain file where the config folder belongs, making the folder below it fails with the
// system's "Not a directory". The same reason must reach both problem(), for the program, and the
// error output, for the user.
TEST_F(SettingsFile, AFailedWriteSaysWhy) {
    // The folder cannot be made: a file stands where its parent should be.
    const std::filesystem::path parent = std::filesystem::path(folder()).parent_path();
    std::filesystem::create_directories(parent.parent_path());
    writeText(parent.string(), "in the way");
    writeSetting(tree, "Theme/A", 1);
    testing::internal::CaptureStderr();
    SettingsFolderStore store(folder());
    saveRegistry(store, tree, "Demo");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(store.file(), nullptr);
    EXPECT_NE(store.file()->problem().find("Not a directory"), std::string::npos) << store.file()->problem();
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

// Here even the header line is missing, so the text is refused as a whole and nothing gets into
// the tree.
TEST_F(SettingsFile, NotAnExportAtAllIsDamaged) {
    std::filesystem::create_directories(folder());
    writeText(path(), "PK\x03\x04 binary");
    testing::internal::CaptureStderr();
    SettingsFolderStore store(folder());
    loadRegistry(store, tree, "Demo");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is damaged"), std::string::npos);
    EXPECT_TRUE(tree.children().empty());
}

// Debug is written after Theme but listed first, so the order goes by name and not by when a
// setting was added. Keys without a value of their own get no line; strings are quoted and
// integers are not.
TEST(SettingsReport, ListsEveryLeafWithItsValueAndWhereItIsStored) {
    SettingsNode root;
    writeSetting(root, "Theme/Logo/Size", 600);
    writeSetting(root, "Debug/Log", 0);
    root.path("Theme/Name").setString("Atom");
    std::ostringstream out;
    printSettings(out, root, "Vantolux Atom", "/cfg/Vantolux Atom.reg");
    EXPECT_EQ(out.str(),
              "Settings of \"Vantolux Atom\", stored in /cfg/Vantolux Atom.reg:\n"
              "Debug/Log = 0\n"
              "Theme/Logo/Size = 600\n"
              "Theme/Name = \"Atom\"\n");
}

} // namespace
} // namespace vantolux
