// vantolux-pack --install on Windows against the real registry (under Wine):
// the saver copied to the user's folder, SCRNSAVE.EXE and ScreenSaveActive
// set, and uninstall putting back exactly the values found before. The
// values live under a key of the test's own, so a real desktop is untouched.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack/install/Win32SaverInstaller.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;

// Installs and uninstalls a small fake saver through Win32SaverInstaller and reads the outcome
// back from the registry and the disk. The helpers work on the same key that the fixture hands its
// installer, so a test can play the user or the Screen Saver dialog by writing values between two
// calls. The fixture starts a test with that key deleted and a folder of the process's own, and
// clears both afterwards. The common path is to write earlier values, install, perhaps change the
// choice, uninstall and compare what is left.
const wchar_t* const kKey = L"Software\\Vantolux\\Tests\\Desktop";

std::optional<std::wstring> readValue(const wchar_t* name, DWORD* type = nullptr) {
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer), found = 0;
    // RRF_NOEXPAND returns the text as stored, so %SystemRoot% stays a variable and can be
    // compared. A value of a type other than the two string ones counts as absent, as does one too
    // long for the buffer.
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &found,
                     buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type) *type = found;
    return std::wstring(buffer);
}

std::optional<DWORD> readNumber(const wchar_t* name) {
    DWORD number = 0, size = sizeof(number);
    // Accepts a DWORD only, so a string "0" gives nothing and a match proves the type as well as
    // the number.
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_DWORD, nullptr, &number, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return number;
}

void writeNumber(const wchar_t* name, DWORD number) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name, REG_DWORD, &number, sizeof(number)), ERROR_SUCCESS);
}

void writeValue(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
    HKEY key;
    // Creates the key when it is missing, as it is after SetUp. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the closing null: the 12 characters of C:\other.scr make
    // (12 + 1) * 2 = 26.
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The short (8.3) form of an existing file's path, as the Screen Saver dialog
// writes SCRNSAVE.EXE; the long path where the volume keeps no short names.
std::wstring shortPathOf(const fs::path& file) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetShortPathNameW(file.c_str(), buffer, DWORD(std::size(buffer)));
    // Zero means failure, and a length of the buffer's size or more means it did not fit; both
    // fall back to the long path.
    return length > 0 && length < std::size(buffer) ? std::wstring(buffer, length) : file.wstring();
}

class Win32Install : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what a run that ended before its TearDown may have left.
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        // The process id keeps test programs running at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("vantolux-install-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(root);
        saver = root / "built.scr";
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before an install copies it.
        std::ofstream(saver, std::ios::binary) << "MZ saver bytes";
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        std::error_code ignored;
        // The error_code form does not throw when a file cannot be removed.
        fs::remove_all(root, ignored);
    }
    std::string install(const std::string& title, bool replace = false) {
        // Gives back what the installer printed. "built" is the name to fall back on when the
        // title yields none; exceptions pass through to the test.
        std::ostringstream out;
        installer.install({saver.string(), title, nullptr, replace}, installer.installedName(title, "built"), out);
        return out.str();
    }
    std::string uninstall(const std::string& name) {
        std::ostringstream out;
        installer.uninstall(name, out);
        return out.str();
    }

    fs::path root;
    fs::path saver;
    // Must spell the same path as the installer's initializer below.
    fs::path folder() const { return root / "Local" / "Vantolux" / "Screen Savers"; }
    // Built together with the fixture, before SetUp gives `root` its value, so the path is put
    // together again here instead of taken from folder().
    pack::Win32SaverInstaller installer{fs::temp_directory_path() /
                                            ("vantolux-install-" + std::to_string(GetCurrentProcessId())) / "Local" /
                                            "Vantolux" / "Screen Savers",
                                        kKey, false};
};

TEST_F(Win32Install, MakesTheSaverTheActiveOneAndUninstallRestoresTheEarlierValues) {
    // An expandable value with a variable in it shows whether uninstall restores both the type and
    // the unexpanded text.
    writeValue(L"SCRNSAVE.EXE", L"%SystemRoot%\\system32\\Ribbons.scr", REG_EXPAND_SZ);
    writeValue(L"ScreenSaveActive", L"0");

    const std::string out = install("Vantolux Atom");
    const fs::path installed = folder() / "Vantolux Atom.scr";
    ASSERT_TRUE(fs::exists(installed)) << out;
    EXPECT_EQ(fs::file_size(installed), fs::file_size(saver));
    // The short form, as Windows' own dialog writes it, and still the
    // installed file. Where the volume has short names (Wine's always
    // has), no blank is left to quote.
    const std::optional<std::wstring> value = readValue(L"SCRNSAVE.EXE");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, shortPathOf(installed));
    if (shortPathOf(root) != root.wstring()) {
        EXPECT_EQ(value->find(L' '), std::wstring::npos) << *value;
    }
    // Compares the files themselves, so the short and the long spelling count as one.
    EXPECT_TRUE(fs::equivalent(fs::path(*value), installed));
    EXPECT_EQ(readValue(L"ScreenSaveActive"), L"1");
    EXPECT_NE(out.find("SCRNSAVE.EXE to \""), std::string::npos) << out;
    EXPECT_NE(out.find("(was \"%SystemRoot%\\system32\\Ribbons.scr\")"), std::string::npos) << out;

    // A second install keeps the values from before the first as the ones to restore.
    install("Vantolux Atom");
    const std::string removed = uninstall("Vantolux Atom");
    DWORD type = 0;
    EXPECT_EQ(readValue(L"SCRNSAVE.EXE", &type), L"%SystemRoot%\\system32\\Ribbons.scr") << removed;
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(readValue(L"ScreenSaveActive"), L"0");
    EXPECT_FALSE(fs::exists(installed));
    // The emptied folders must go too, up to and including Vantolux.
    EXPECT_FALSE(fs::exists(root / "Local" / "Vantolux"));
}

TEST_F(Win32Install, UninstallAllUndoesEveryInstallAndRestoresTheFirstChoice) {
    writeValue(L"SCRNSAVE.EXE", L"C:\\before.scr");
    writeValue(L"ScreenSaveActive", L"0");
    install("Vantolux Atom");
    // The active choice is now Atom's saver, so undoing both must reach past it to before.scr,
    // whichever goes first.
    install("Vantolux Ring");
    // A damaged record is said and kept, and so is the saver beside it.
    std::ofstream(folder() / "Broken.install") << "not JSON";
    std::ofstream(folder() / "Broken.scr") << "MZ";

    std::ostringstream out, err;
    // The result counts the failures: 1 for the damaged record, although two installs were undone.
    EXPECT_EQ(pack::uninstallAll(installer, out, err), 1u) << out.str();
    EXPECT_NE(err.str().find("could not undo the install 'Broken'"), std::string::npos) << err.str();
    EXPECT_EQ(readValue(L"SCRNSAVE.EXE"), L"C:\\before.scr") << out.str();
    EXPECT_EQ(readValue(L"ScreenSaveActive"), L"0");
    EXPECT_FALSE(fs::exists(folder() / "Vantolux Atom.scr"));
    EXPECT_FALSE(fs::exists(folder() / "Vantolux Ring.scr"));
    EXPECT_TRUE(fs::exists(folder() / "Broken.scr"));

    // With the damaged pair gone nothing is left to undo, which is no failure: the count is 0 and
    // a message says so.
    fs::remove(folder() / "Broken.install");
    fs::remove(folder() / "Broken.scr");
    std::ostringstream none, noErrors;
    EXPECT_EQ(pack::uninstallAll(installer, none, noErrors), 0u);
    EXPECT_NE(none.str().find("no saver installed with --install"), std::string::npos) << none.str();
}

TEST_F(Win32Install, ValuesThatWereNotThereAreRemovedAgain) {
    install("Atom");
    EXPECT_TRUE(readValue(L"SCRNSAVE.EXE").has_value());
    uninstall("Atom");
    // No value at all, rather than an empty one, is what stood here before.
    EXPECT_FALSE(readValue(L"SCRNSAVE.EXE").has_value());
    EXPECT_FALSE(readValue(L"ScreenSaveActive").has_value());
}

TEST_F(Win32Install, AnotherSaverChosenSinceIsLeftActive) {
    install("Atom");
    writeValue(L"SCRNSAVE.EXE", L"C:\\other.scr");
    const std::string out = uninstall("Atom");
    EXPECT_EQ(readValue(L"SCRNSAVE.EXE"), L"C:\\other.scr");
    // Still "1", since the saver chosen meanwhile depends on it; restoring would have removed the
    // value, which did not exist before the install.
    EXPECT_EQ(readValue(L"ScreenSaveActive"), L"1");
    EXPECT_NE(out.find("names another saver now"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(folder() / "Atom.scr"));
}

TEST_F(Win32Install, EachInstallRecordsTheChoiceThatStoodBeforeIt) {
    writeValue(L"SCRNSAVE.EXE", L"C:\\windows\\system32\\Ribbons.scr");
    install("Atom");
    writeValue(L"SCRNSAVE.EXE", L"C:\\windows\\system32\\Mystify.scr");  // chosen since
    // The active choice is now Mystify, not this saver, so it replaces Ribbons as the one to
    // restore. In the first test the saver itself was active at the second install, and the older
    // values were kept.
    install("Atom");
    uninstall("Atom");
    EXPECT_EQ(readValue(L"SCRNSAVE.EXE"), L"C:\\windows\\system32\\Mystify.scr");
}

TEST_F(Win32Install, AnInstallMadeWhileAnotherWasActiveRestoresWhatThatOneFound) {
    writeValue(L"SCRNSAVE.EXE", L"C:\\windows\\system32\\Ribbons.scr");
    install("Atom");
    install("Ring");
    uninstall("Atom");
    EXPECT_FALSE(fs::exists(folder() / "Atom.scr"));
    // Atom is no longer the active one, so its uninstall must leave the choice of Ring alone.
    EXPECT_EQ(readValue(L"SCRNSAVE.EXE"), shortPathOf(folder() / "Ring.scr"));
    uninstall("Ring");
    // Ring was installed over Atom, whose file is gone by now, so the restored choice has to be
    // the one Atom found.
    EXPECT_EQ(readValue(L"SCRNSAVE.EXE"), L"C:\\windows\\system32\\Ribbons.scr");
}

// Other spellings of the installed saver's path still name it: uninstall
// restores the earlier choice instead of deleting the active saver.
TEST_F(Win32Install, UninstallKnowsTheSaverHoweverTheValueSpellsIt) {
    // Set in this process's environment, so that the expandable spelling below can be resolved to
    // the folder.
    SetEnvironmentVariableW(L"VANTOLUX_TEST_ROOT", root.wstring().c_str());
    const std::wstring relative = L"\\Local\\Vantolux\\Screen Savers\\Atom.scr";
    std::wstring slashes = root.wstring() + relative;
    for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;
    std::wstring upper = root.wstring() + relative;
    // Changes the string in place; the length is in characters, without the closing null.
    CharUpperBuffW(upper.data(), DWORD(upper.size()));
    struct Spelling {
        std::wstring text;
        DWORD type;
    };
    std::vector<Spelling> spellings{{L"%VANTOLUX_TEST_ROOT%" + relative, REG_EXPAND_SZ},
                                    {slashes, REG_SZ},
                                    {upper, REG_SZ}};
    // Every round starts again from Ribbons and a new install, then overwrites the value with the
    // other spelling of the same file.
    for (const Spelling& spelling : spellings) {
        writeValue(L"SCRNSAVE.EXE", L"C:\\windows\\system32\\Ribbons.scr");
        install("Atom");
        writeValue(L"SCRNSAVE.EXE", spelling.text, spelling.type);
        const std::string out = uninstall("Atom");
        EXPECT_EQ(readValue(L"SCRNSAVE.EXE"), L"C:\\windows\\system32\\Ribbons.scr") << out;
        EXPECT_FALSE(fs::exists(folder() / "Atom.scr"));
    }
    // An 8.3 name, where the file system gives one.
    install("Atom");
    wchar_t shortName[MAX_PATH];
    const DWORD length = GetShortPathNameW((folder() / "Atom.scr").c_str(), shortName, MAX_PATH);
    // Without a short name differing from the long one there is nothing to try, and the installed
    // saver is left for TearDown.
    if (length > 0 && length < MAX_PATH && std::wstring(shortName) != (folder() / "Atom.scr").wstring()) {
        writeValue(L"SCRNSAVE.EXE", shortName);
        uninstall("Atom");
        EXPECT_EQ(readValue(L"SCRNSAVE.EXE"), L"C:\\windows\\system32\\Ribbons.scr");
        EXPECT_FALSE(fs::exists(folder() / "Atom.scr"));
    }
}

TEST_F(Win32Install, TheSaverThatScrnsaveExeNamesIsNeverRemoved) {
    install("Atom");
    // A record whose earlier choice is this saver itself.
    const fs::path record = folder() / "Atom.install";
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same file is opened again for writing.
    in.close();
    // No value stood there before the install, so the record holds null, which is swapped for the
    // saver's own path.
    const std::string saverJson = "\"SCRNSAVE.EXE\": null";
    ASSERT_NE(text.find(saverJson), std::string::npos) << text;
    std::string path = (folder() / "Atom.scr").string();
    std::string escaped;
    // A backslash has to be doubled inside a JSON string: C:\a becomes C:\\a.
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    text.replace(text.find(saverJson), saverJson.size(),
                 "\"SCRNSAVE.EXE\": {\"type\": \"REG_SZ\", \"value\": \"" + escaped + "\"}");
    std::ofstream(record, std::ios::binary | std::ios::trunc) << text;

    const std::string out = uninstall("Atom");
    // Restoring this record would name the very file that uninstall is about to delete, so both
    // the saver and its record must stay.
    EXPECT_TRUE(fs::exists(folder() / "Atom.scr")) << out;
    EXPECT_TRUE(fs::exists(record));
    EXPECT_NE(out.find("still names"), std::string::npos) << out;
}

TEST_F(Win32Install, AScreenSaveActiveOfAnotherTypeIsRestoredAsThatType) {
    writeNumber(L"ScreenSaveActive", 0);
    install("Atom");
    // readValue sees strings only, so this also shows that install replaced the number with a
    // string.
    EXPECT_EQ(readValue(L"ScreenSaveActive"), L"1");
    uninstall("Atom");
    EXPECT_EQ(readNumber(L"ScreenSaveActive"), DWORD(0));
}

TEST_F(Win32Install, AnotherPackagesInstallIsNotTakenOverUnlessAskedTo) {
    std::ostringstream out;
    installer.install({saver.string(), "Winter", nullptr, false}, "Season", out);
    // The installed name is the same but the title differs, which marks it as another package's
    // install; only the replace flag in the next call lets it through.
    EXPECT_THROW(installer.install({saver.string(), "Summer", nullptr, false}, "Season", out), std::runtime_error);
    installer.install({saver.string(), "Summer", nullptr, true}, "Season", out);
    // Uninstall goes by title here, though the file is called Season.scr: after the takeover
    // Winter is unknown and Summer removes it.
    EXPECT_THROW(installer.uninstall("Winter", out), std::runtime_error);
    installer.uninstall("Summer", out);
    EXPECT_FALSE(fs::exists(folder() / "Season.scr"));
}

TEST_F(Win32Install, NamesComeFromTheTitleAndAreSafeFileNames) {
    EXPECT_EQ(installer.installedName("Vantolux: Atom?", "x"), "Vantolux Atom");
    // Dots and separators must not survive as a path, or the saver could land outside its folder.
    EXPECT_EQ(installer.installedName("..\\..\\Windows\\evil", "x"), "Windows evil");
    // Windows reserves CON as a device name, whatever its case, so the name is extended.
    EXPECT_EQ(installer.installedName("con", "x"), "con saver");
    // Nothing usable remains of this title, so the second argument takes over; with both empty the
    // name is Vantolux.
    EXPECT_EQ(installer.installedName("***", "logo-saver"), "logo-saver");
    EXPECT_EQ(installer.installedName("", ""), "Vantolux");
    // "Зима 2024" and "Лето 2024" stay apart.
    const std::string winter = installer.installedName("\xd0\x97\xd0\xb8\xd0\xbc\xd0\xb0 2024", "x");
    const std::string summer = installer.installedName("\xd0\x9b\xd0\xb5\xd1\x82\xd0\xbe 2024", "x");
    EXPECT_NE(winter, summer);
    // Only the digits survive from either title, so what follows the blank has to tell the two
    // names apart.
    EXPECT_EQ(winter.rfind("2024 ", 0), 0u) << winter;
}

TEST_F(Win32Install, UninstallingWhatWasNeverInstalledIsAnError) {
    std::ostringstream out;
    // SetUp makes only the root, so the installer's folder does not even exist at this point.
    EXPECT_THROW(installer.uninstall("Nothing", out), std::runtime_error);
}

} // namespace
} // namespace vantolux
