// Settings persistence over a registry store: the saver's key from its title,
// how the tree maps onto keys and values, and how stored entries merge back.
#include <gtest/gtest.h>

#include <string>

#include "settings/MemoryRegistryStore.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"
#include "settings/StableShortName.h"

namespace vantolux {
namespace {

constexpr const char* kKey = "Software\\Vantolux\\ScreenSavers\\Demo";

RegistryValue dword(uint32_t v) {
    return {kRegDword, std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}};
}
RegistryValue sz(const std::string& s) { return {kRegSz, s + std::string(1, '\0')}; }

struct TitleCase {
    const char* title;
    const char* key;
};

class SaverKeyPath : public ::testing::TestWithParam<TitleCase> {};

TEST_P(SaverKeyPath, StaysBelowTheScreenSaversKey) {
    EXPECT_EQ(saverKeyPath(GetParam().title), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, SaverKeyPath,
    ::testing::Values(TitleCase{"Demo", "Software\\Vantolux\\ScreenSavers\\Demo"},
                      TitleCase{"a\\b", "Software\\Vantolux\\ScreenSavers\\a\\b"},
                      TitleCase{"My Saver 2.0", "Software\\Vantolux\\ScreenSavers\\My Saver 2.0"},
                      TitleCase{"..\\x", "Software\\Vantolux\\ScreenSavers\\x"},
                      TitleCase{"a\\..\\..\\..\\Run", "Software\\Vantolux\\ScreenSavers\\a\\Run"},
                      TitleCase{"\\\\a\\\\\\b\\", "Software\\Vantolux\\ScreenSavers\\a\\b"},
                      TitleCase{".\\.", "Software\\Vantolux\\ScreenSavers\\Untitled"},
                      TitleCase{"", "Software\\Vantolux\\ScreenSavers\\Untitled"},
                      TitleCase{"\\", "Software\\Vantolux\\ScreenSavers\\Untitled"},
                      TitleCase{"a/../b", "Software\\Vantolux\\ScreenSavers\\a/../b"}));

// The registry takes key names of at most 255 characters; a longer title
// part would leave the saver without any saved settings.
TEST(SaverKeyPathLongParts, ShortenToAStableDistinctKeyName) {
    const std::string prefix = kScreenSaversKey;
    const std::string longA = std::string(300, 'a') + "1";
    const std::string longB = std::string(300, 'a') + "2";
    const std::string a = saverKeyPath(longA);
    const std::string b = saverKeyPath(longB);
    ASSERT_EQ(a.rfind(prefix, 0), 0u);
    const std::string part = a.substr(prefix.size());
    EXPECT_EQ(part.size(), kMaxRegistryName);
    EXPECT_EQ(part.substr(0, kMaxRegistryName - kStableHashSuffixLength), std::string(238, 'a'));
    EXPECT_EQ(part.substr(238), shortenWithStableHash("", 0, longA));
    EXPECT_NE(a, b);
    EXPECT_EQ(saverKeyPath(longA), a) << "the same title must find the same key again";

    // Each part on its own; parts that fit stay as they are.
    const std::string deeper = saverKeyPath("Vendor\\" + longA);
    EXPECT_EQ(deeper, prefix + "Vendor\\" + part);
    const std::string fits(kMaxRegistryName, 'z');
    EXPECT_EQ(saverKeyPath(fits), prefix + fits);
}

TEST(StableNameHash, NeverChanges) {
    // Fixed values: settings saved by one build must be found by the next.
    EXPECT_EQ(stableNameHash(""), 0x14650fb0739d0383ull);
    EXPECT_EQ(stableNameHash("a"), 0x44bd8ad473cd9906ull);
    EXPECT_EQ(shortenWithStableHash("abcdef", 3, "a"), "abc~44bd8ad473cd9906");
}

class RegistryPersistence : public ::testing::Test {
protected:
    const MemoryRegistryStore::Node& key(const std::string& path) {
        const MemoryRegistryStore::Node* node = store.find(path);
        if (!node) ADD_FAILURE() << "no key " << path;
        static const MemoryRegistryStore::Node none;
        return node ? *node : none;
    }
    // Puts a value straight into the store, creating its key.
    void put(const std::string& path, const std::string& name, const RegistryValue& value) {
        const RegistryStore::Key k = store.createKey(RegistryStore::kCurrentUser, path, "NONE");
        ASSERT_NE(k, 0u);
        store.setValue(k, name, value);
        store.closeKey(k);
    }

    MemoryRegistryStore store;
    SettingsNode tree;
};

TEST_F(RegistryPersistence, SaveMapsInteriorNodesToKeysAndLeavesToValues) {
    writeSetting(tree, "Theme/Dynamics/Speed", 700);
    tree.path("Theme/Name").setString("Bounce");
    writeSetting(tree, "Display/Width", -5);
    tree.path("Theme").setInteger(3);
    tree.setInteger(9);
    saveRegistry(store, tree, "Demo");

    const auto& root = key(kKey);
    EXPECT_EQ(root.keyClass, "NONE");
    EXPECT_EQ(root.values.at("").data, dword(9).data);
    EXPECT_EQ(root.values.size(), 1u);
    EXPECT_EQ(key(std::string(kKey) + "\\Theme").values.at("").data, dword(3).data);
    EXPECT_EQ(key(std::string(kKey) + "\\Theme").keyClass, "NONE");
    const auto& dynamics = key(std::string(kKey) + "\\Theme\\Dynamics");
    EXPECT_EQ(dynamics.values.at("Speed").type, kRegDword);
    EXPECT_EQ(dynamics.values.at("Speed").data, dword(700).data);
    // A node of kind none is written as an integer 0.
    EXPECT_EQ(dynamics.values.at("").data, dword(0).data);
    const RegistryValue& name = key(std::string(kKey) + "\\Theme").values.at("Name");
    EXPECT_EQ(name.type, kRegSz);
    EXPECT_EQ(name.data, std::string("Bounce", 7));  // with its terminating zero
    EXPECT_EQ(key(std::string(kKey) + "\\Display").values.at("Width").data, dword(uint32_t(-5)).data);
    EXPECT_EQ(store.openHandles(), 0u);
}

TEST_F(RegistryPersistence, RootValueIsWrittenWithoutChildrenAndOtherKindsAreNot) {
    tree.setInteger(0);
    saveRegistry(store, tree, "Demo");
    EXPECT_EQ(key(kKey).values.at("").data, dword(0).data);

    SettingsNode odd;
    odd.setKind(7);
    odd.path("Leaf").setKind(9);
    saveRegistry(store, odd, "Odd");
    const std::string oddKey = "Software\\Vantolux\\ScreenSavers\\Odd";
    EXPECT_TRUE(key(oddKey).values.empty());
}

TEST_F(RegistryPersistence, SavingDeletesNothingAndARefusedKeySkipsItsSubtree) {
    put(kKey, "Stale", dword(1));
    put(std::string(kKey) + "\\Old", "X", dword(2));
    writeSetting(tree, "Theme/Dynamics/Speed", 1);
    writeSetting(tree, "Display/Width", 640);
    store.refuseKeyNamed("Theme");
    saveRegistry(store, tree, "Demo");
    EXPECT_EQ(key(kKey).values.count("Stale"), 1u);
    EXPECT_NE(store.find(std::string(kKey) + "\\Old"), nullptr);
    EXPECT_EQ(store.find(std::string(kKey) + "\\Theme"), nullptr);
    EXPECT_EQ(key(std::string(kKey) + "\\Display").values.at("Width").data, dword(640).data);
}

TEST_F(RegistryPersistence, MissingKeyChangesNothing) {
    writeSetting(tree, "Theme/Dynamics/Speed", 5);
    loadRegistry(store, tree, "Demo");
    EXPECT_EQ(readSetting(tree, "Theme/Dynamics/Speed"), 5);
    EXPECT_EQ(tree.children().size(), 1u);
}

TEST_F(RegistryPersistence, LoadMergesValuesAndSubkeysOverTheTree) {
    tree.path("Theme/Dynamics/Speed").setKind(SettingsNode::kNone);
    writeSetting(tree, "Theme/Dynamics/Count", 4);
    put(std::string(kKey) + "\\Theme\\Dynamics", "Speed", dword(250));
    put(std::string(kKey) + "\\Theme", "Label", sz("hello"));
    loadRegistry(store, tree, "Demo");

    const SettingsNode& speed = tree.path("Theme/Dynamics/Speed");
    EXPECT_EQ(speed.kind(), SettingsNode::kInteger);
    EXPECT_EQ(speed.integer(), 250);
    EXPECT_EQ(readSetting(tree, "Theme/Dynamics/Count"), 4);
    EXPECT_EQ(tree.path("Theme/Label").kind(), SettingsNode::kString);
    EXPECT_EQ(tree.path("Theme/Label").string(), "hello");
    EXPECT_EQ(store.openHandles(), 0u);
}

TEST_F(RegistryPersistence, StringOverAnIntegerNodeKeepsTheIntegerItHeld) {
    writeSetting(tree, "Display/Width", 800);
    put(std::string(kKey) + "\\Display", "Width", sz("1024"));
    loadRegistry(store, tree, "Demo");
    const SettingsNode& width = tree.path("Display/Width");
    EXPECT_EQ(width.kind(), SettingsNode::kString);
    EXPECT_EQ(width.string(), "1024");
    EXPECT_EQ(width.integer(), 800);
}

TEST_F(RegistryPersistence, UnnamedValueSetsTheValueButKeepsTheKind) {
    tree.setKind(SettingsNode::kInteger);
    tree.path("Theme").setKind(SettingsNode::kString);
    put(kKey, "", sz("root text"));
    put(std::string(kKey) + "\\Theme", "", dword(77));
    loadRegistry(store, tree, "Demo");
    EXPECT_EQ(tree.kind(), SettingsNode::kInteger);
    EXPECT_EQ(tree.string(), "root text");
    EXPECT_EQ(tree.path("Theme").kind(), SettingsNode::kString);
    EXPECT_EQ(tree.path("Theme").integer(), 77);
}

TEST_F(RegistryPersistence, OtherTypesCreateAChildOfKindNoneThatSavesAsZero) {
    put(kKey, "Blob", {kRegBinary, "\x01\x02\x03"});
    loadRegistry(store, tree, "Demo");
    ASSERT_NE(tree.find("Blob"), nullptr);
    EXPECT_EQ(tree.find("Blob")->kind(), SettingsNode::kNone);

    MemoryRegistryStore saved;
    saveRegistry(saved, tree, "Demo");
    EXPECT_EQ(saved.find(kKey)->values.at("Blob").type, kRegDword);
    EXPECT_EQ(saved.find(kKey)->values.at("Blob").data, dword(0).data);
}

TEST_F(RegistryPersistence, DamagedValuesAreLeftOut) {
    writeSetting(tree, "Short", 3);
    put(kKey, "Short", {kRegDword, std::string("\x01\x02", 2)});
    put(kKey, "Unterminated", {kRegSz, "abc"});
    put(kKey, "Embedded", {kRegSz, std::string("ab\0cd\0", 6)});
    loadRegistry(store, tree, "Demo");
    EXPECT_EQ(readSetting(tree, "Short"), 3);
    EXPECT_EQ(tree.path("Unterminated").string(), "abc");
    EXPECT_EQ(tree.path("Embedded").string(), "ab");
}

TEST_F(RegistryPersistence, NamesLongerThan255AreSkipped) {
    const std::string longest(255, 'k');
    const std::string tooLong(256, 'k');
    put(kKey, longest, dword(1));
    put(kKey, tooLong, dword(2));
    put(std::string(kKey) + "\\" + tooLong, "Inner", dword(3));
    put(std::string(kKey) + "\\After", "Inner", dword(4));
    loadRegistry(store, tree, "Demo");
    EXPECT_EQ(readSetting(tree, longest), 1);
    EXPECT_EQ(tree.find(tooLong), nullptr);
    EXPECT_EQ(readSetting(tree, "After/Inner"), 4);
}

// Enumeration walks on from where it last stopped; a change in between must
// still give what the index names now, as the registry does.
TEST_F(RegistryPersistence, EnumerationFollowsChangesMadeBetweenIndexes) {
    for (char c = 'a'; c <= 'f'; ++c) put(kKey, std::string(1, c), dword(c));
    for (char c = 'a'; c <= 'c'; ++c) put(std::string(kKey) + "\\" + c, "", dword(c));
    const RegistryStore::Key k = store.openKey(RegistryStore::kCurrentUser, kKey);
    std::string name;
    RegistryValue value;
    ASSERT_EQ(store.enumValue(k, 2, name, value), RegistryStore::Enumerated::kItem);
    EXPECT_EQ(name, "c");
    ASSERT_EQ(store.enumValue(k, 3, name, value), RegistryStore::Enumerated::kItem);
    EXPECT_EQ(name, "d");
    store.deleteValue(k, "a");
    ASSERT_EQ(store.enumValue(k, 3, name, value), RegistryStore::Enumerated::kItem);
    EXPECT_EQ(name, "e");
    store.setValue(k, "0", dword(0));
    ASSERT_EQ(store.enumValue(k, 4, name, value), RegistryStore::Enumerated::kItem);
    EXPECT_EQ(name, "e");
    EXPECT_EQ(store.enumValue(k, 6, name, value), RegistryStore::Enumerated::kEnd);
    ASSERT_EQ(store.enumValue(k, 0, name, value), RegistryStore::Enumerated::kItem);
    EXPECT_EQ(name, "0");
    // Another key's enumeration in between starts from its own beginning.
    ASSERT_EQ(store.enumSubkey(k, 1, name), RegistryStore::Enumerated::kItem);
    EXPECT_EQ(name, "b");
    const RegistryStore::Key sub = store.openKey(k, "b");
    EXPECT_EQ(store.enumSubkey(sub, 0, name), RegistryStore::Enumerated::kEnd);
    store.deleteKey(k, "a");
    ASSERT_EQ(store.enumSubkey(k, 1, name), RegistryStore::Enumerated::kItem);
    EXPECT_EQ(name, "c");
    store.closeKey(sub);
    store.closeKey(k);
}

TEST_F(RegistryPersistence, ValueAndSubkeyOfOneNameFeedOneNode) {
    put(kKey, "Theme", dword(5));
    put(std::string(kKey) + "\\Theme", "Speed", dword(6));
    put(std::string(kKey) + "\\Theme", "", dword(8));
    loadRegistry(store, tree, "Demo");
    EXPECT_EQ(tree.path("Theme").integer(), 8);
    EXPECT_EQ(tree.path("Theme").kind(), SettingsNode::kInteger);
    EXPECT_EQ(readSetting(tree, "Theme/Speed"), 6);
}

TEST_F(RegistryPersistence, RoundTripAndHostileTitlesStayInsideTheSaversKey) {
    writeSetting(tree, "Theme/Logo/Rotation", 123);
    tree.path("Debug").setString("x");
    for (const char* title : {"..\\x", "a\\b", "", "..\\..\\..\\Software"}) {
        MemoryRegistryStore fresh;
        saveRegistry(fresh, tree, title);
        // Nothing lands outside the ScreenSavers key.
        const auto& root = fresh.root();
        ASSERT_EQ(root.subkeys.size(), 1u) << title;
        const auto* savers = fresh.find("Software\\Vantolux\\ScreenSavers");
        ASSERT_NE(savers, nullptr);
        EXPECT_TRUE(savers->values.empty()) << title;

        SettingsNode back;
        loadRegistry(fresh, back, title);
        EXPECT_EQ(readSetting(back, "Theme/Logo/Rotation"), 123) << title;
        EXPECT_EQ(back.path("Debug").string(), "x") << title;
        EXPECT_EQ(fresh.openHandles(), 0u);
    }
}

TEST_F(RegistryPersistence, StoreNamesIgnoreCaseLikeTheRegistry) {
    put(kKey, "speed", dword(1));
    put("software\\VANTOLUX\\screensavers\\demo", "SPEED", dword(2));
    EXPECT_EQ(key(kKey).values.size(), 1u);
    EXPECT_EQ(key(kKey).values.at("Speed").data, dword(2).data);
}

} // namespace
} // namespace vantolux
