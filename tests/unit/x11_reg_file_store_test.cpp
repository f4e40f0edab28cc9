// Settings files: where a saver's file is, the registry-export text it
// holds, atomic writes, and damaged files that are reported and left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platforms/x11/RegFileStore.h"
#include "platforms/x11/SettingsReport.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

TEST(SettingsFileNames, LongTitlesKeepTheirStartAndStayDistinct) {
    const std::string a = settingsFilePath("/f", std::string(300, 'a') + "1");
    const std::string b = settingsFilePath("/f", std::string(300, 'a') + "2");
    EXPECT_NE(a, b);
    EXPECT_LE(a.size() - 3, 255u);
    EXPECT_EQ(a.rfind("/f/aaaa", 0), 0u);
}

TEST(SettingsFolder, FollowsXdgConfigHomeWhenAbsolute) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(settingsFolder(), "/xdg/vantolux");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(settingsFolder().substr(settingsFolder().size() - 17), "/.config/vantolux");
    if (saved)
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

class SettingsFile : public ::testing::Test {
protected:
    std::string folder() { return std::filesystem::path(scratch.path()).parent_path() / "config" / "vantolux"; }
    std::string path() { return settingsFilePath(folder(), "Demo"); }

    test::TempFile scratch{"unused"};
    SettingsNode tree;
};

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
    for (const auto& entry : std::filesystem::directory_iterator(folder())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(SettingsFile, NoFileMeansNothingSavedAndNothingWritten) {
    SettingsFolderStore store(folder());
    loadRegistry(store, tree, "Demo");
    EXPECT_TRUE(tree.children().empty());
    EXPECT_FALSE(std::filesystem::exists(path()));
}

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

TEST_P(DamagedSettingsFile, IsReportedUsesDefaultsAndIsLeftAlone) {
    std::filesystem::create_directories(folder());
    const std::string text = std::string("Windows Registry Editor Version 5.00\r\n") + GetParam().body;
    writeText(path(), text);
    writeSetting(tree, "Theme/Logo/Size", 600);

    testing::internal::CaptureStderr();
    SettingsFolderStore store(folder());
    loadRegistry(store, tree, "Demo");
    writeSetting(tree, "Theme/Logo/Size", 5);
    saveRegistry(store, tree, "Demo");
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
    ASSERT_NE(store.file(), nullptr);
    EXPECT_TRUE(store.file()->damaged());
    EXPECT_EQ(readText(path()), text);
}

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
        DamageCase{"Garbage", "\x01\x02\x03 not a line\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, NotAnExportAtAllIsDamaged) {
    std::filesystem::create_directories(folder());
    writeText(path(), "PK\x03\x04 binary");
    testing::internal::CaptureStderr();
    SettingsFolderStore store(folder());
    loadRegistry(store, tree, "Demo");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is damaged"), std::string::npos);
    EXPECT_TRUE(tree.children().empty());
}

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
