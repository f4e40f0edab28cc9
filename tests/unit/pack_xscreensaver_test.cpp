// The XScreenSaver description vantolux-pack writes beside a saver: a slider
// per theme setting, a frame-rate slider, the shadows and All monitors check
// boxes, whose arguments the saver takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pack/PackCommand.h"
#include "pack/XScreenSaverConfig.h"
#include "platforms/linux-desktop/SaverArguments.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

TEST(PackXScreenSaverConfig, SlidersAndCheckBoxPassSetArgumentsTheSaverAccepts) {
    // The saver's file name turns up as the name attribute of the screensaver element checked
    // below.
    test::TempFile saver("logo-saver");
    test::TempFile xml("logo.xml");
    const test::ToolRun run = test::runTool(pack::runPack, {test::samplePath("logo", ".json"), "-o", saver.path(),
                                                            "--xscreensaver-config", xml.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> bytes = xml.read();
    const std::string text(bytes.begin(), bytes.end());

    EXPECT_NE(text.find("<screensaver name=\"logo-saver\" _label=\"Vantolux Atom\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<command arg=\"-root\"/>"), std::string::npos);
    // XScreenSaver puts the slider's position where the percent sign stands, so the argument must
    // carry it unquoted at the end.
    EXPECT_NE(text.find("arg=\"--set Theme/Logo/Size=%\""), std::string::npos);
    EXPECT_NE(text.find("default=\"950\""), std::string::npos);  // the sample's Size
    // Both states of the box pass their value, and it starts as the package has it.
    EXPECT_NE(text.find("arg-set=\"--set Renderer/Shadows=1\" arg-unset=\"--set Renderer/Shadows=0\" "
                        "default=\"false\""),
              std::string::npos)
        << text;
    // Every package has a frame cap; its slider starts at the package's 60.
    EXPECT_NE(text.find("arg=\"--set Renderer/MaxFps=%\" _label=\"Frames per second at most\" "
                        "_low-label=\"Display rate\" _high-label=\"120\" low=\"0\" high=\"120\" default=\"60\""),
              std::string::npos)
        << text;
    // The package says nothing of monitors: the runtime's default, every monitor.
    EXPECT_NE(text.find("<boolean id=\"Display_Monitors\" _label=\"All monitors\" "
                        "arg-set=\"--set Display/Monitors=1\" arg-unset=\"--set Display/Monitors=0\" "
                        "default=\"true\"/>"),
              std::string::npos)
        << text;

    // What XScreenSaver would run: every argument with its value filled in.
    std::vector<std::string> arguments{"-root"};
    // Group 1 is the setting's path, group 2 its value. The pattern takes arg= and arg-set= but
    // not arg-unset=, so each check box adds one argument, the one for its ticked state.
    const std::regex argument("arg(?:-set)?=\"--set ([^\"=]+)=([^\"]*)\"");
    size_t sliders = 0;
    // The matches point into text, which must stay unchanged while the loop runs. A default-made
    // iterator marks the end.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), argument); it != std::sregex_iterator(); ++it) {
        arguments.push_back("--set");
        // Fills in a slider position as XScreenSaver would: "Theme/Logo/Size=%" becomes
        // "Theme/Logo/Size=250", while "Renderer/Shadows=1" is passed on as it is.
        arguments.push_back((*it)[1].str() + "=" + ((*it)[2].str() == "%" ? "250" : (*it)[2].str()));
        sliders += (*it)[2].str() == "%";
    }
    // The frame-rate slider and three more from the sample's settings. With the two boxes that
    // makes six pairs of --set and value for the parser.
    EXPECT_EQ(sliders, 4u);
    const SaverInvocation invocation = parseSaverArguments(arguments, nullptr, 1);
    EXPECT_TRUE(invocation.error.empty()) << invocation.error;
    EXPECT_EQ(invocation.settings.size(), 6u);  // four sliders and two boxes
    EXPECT_TRUE(invocation.drawIntoWindow);
}

// A scene whose settings block is given, packed with a description.
struct DescribedScene {
    // Takes the settings as JSON text and pastes it in unescaped, so it must be one complete
    // object. The result is kept in run and not asserted here, because some tests expect the run
    // to fail.
    explicit DescribedScene(const std::string& settings) {
        test::writeBytes(scene.path(), test::bytesOf(R"({"theme": "Logo", "geometries": [{"primitive": {"type": "box"}}],
            "models": [{"geometry": 0}], "settings": )" + settings + "}"));
        run = test::runTool(pack::runPack, {scene.path(), "-o", saver.path(), "--xscreensaver-config", xml.path()});
        // A refused run leaves no XML file to read. The text is then empty, and the caller can
        // still look at status and messages.
        const std::vector<uint8_t> bytes = std::filesystem::exists(xml.path()) ? xml.read() : std::vector<uint8_t>();
        text.assign(bytes.begin(), bytes.end());
    }
    // The three files are members declared before run and text, so their paths are ready when the
    // constructor's body runs and last as long as the object. Tests can therefore still check
    // afterwards which files exist.
    test::TempFile scene{"scene.json"};
    test::TempFile saver{"saver"};
    test::TempFile xml{"saver.xml"};
    test::ToolRun run;
    std::string text;
};

TEST(PackXScreenSaverConfig, TextIsAlwaysWellFormedXml) {
    // U+FFFD in UTF-8, put in once for each byte that cannot be kept, so a three-byte surrogate
    // gives three of them.
    const std::string kReplacement = "\xef\xbf\xbd";
    // Tab, newline and CR become character references because an XML parser turns them into blanks
    // when they stand raw in an attribute. Bad bytes are replaced one at a time, so a cut sequence
    // does not swallow what follows: in "\xff\xc3(" the bracket survives. The zero byte is added
    // as a string of its own, since a literal handed over without a length would end there.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Tom & \"Jerry\" <3>", "Tom &amp; &quot;Jerry&quot; &lt;3&gt;"},
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {std::string("a\x01\x1f", 3) + std::string(1, '\0') + "b", "a" + kReplacement + kReplacement + kReplacement + "b"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x8d", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x8d"},
        {"\xff\xc3(", kReplacement + kReplacement + "("},       // stray byte, cut sequence
        {"\xc0\xaf", kReplacement + kReplacement},               // overlong '/'
        {"\xed\xa0\x80", kReplacement + kReplacement + kReplacement},  // a surrogate
        {"\xef\xbf\xbe", kReplacement + kReplacement + kReplacement},  // U+FFFE
        {"\xe2\x82", kReplacement + kReplacement},               // cut at the end
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(pack::xmlText(text), expected) << text;
}

TEST(PackXScreenSaverConfig, ATitleWithControlCharactersGivesWellFormedXml) {
    test::TempFile scene{"scene.json"};
    test::TempFile saver{"saver"};
    test::TempFile xml{"saver.xml"};
    // The escapes stand in a raw string, so C++ leaves them alone and the JSON reader turns them
    // into a real bell and a real tab.
    test::writeBytes(scene.path(), test::bytesOf(R"({"theme": "Logo", "geometries": [{"primitive": {"type": "box"}}],
        "models": [{"geometry": 0}], "playback": {"title": "Bell\u0007 & <Tab>\t"}})"));
    const test::ToolRun run =
        test::runTool(pack::runPack, {scene.path(), "-o", saver.path(), "--xscreensaver-config", xml.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> bytes = xml.read();
    const std::string text(bytes.begin(), bytes.end());
    // The two control characters part ways: XML has no way to write a bell, so it is replaced,
    // while the tab is kept as a reference.
    EXPECT_NE(text.find("_label=\"Bell\xef\xbf\xbd &amp; &lt;Tab&gt;&#9;\""), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos);
}

TEST(PackXScreenSaverConfig, DefaultsAreThePackagesOwnValues) {
    // Both values lie outside a slider's usual 0 to 1000, one above and one below. The range has
    // to stretch to hold its default, or the dialog could not show the package's own value.
    const DescribedScene described(R"({"Renderer": {"Shadows": 1}, "Theme": {"Logo": {"Size": 2500, "Low": -3}}})");
    ASSERT_EQ(described.run.status, 0) << described.run.err;
    EXPECT_NE(described.text.find("arg=\"--set Theme/Logo/Size=%\" _label=\"Size\" _low-label=\"Low\" "
                                  "_high-label=\"High\" low=\"0\" high=\"2500\" default=\"2500\""),
              std::string::npos)
        << described.text;
    // Only the end that is too short moves: -3 lowers the bottom and leaves the top at 1000, just
    // as 2500 raises the top and leaves the bottom at 0.
    EXPECT_NE(described.text.find("low=\"-3\" high=\"1000\" default=\"-3\""), std::string::npos);
    EXPECT_NE(described.text.find("arg-unset=\"--set Renderer/Shadows=0\" default=\"true\""), std::string::npos);
}

TEST(PackXScreenSaverConfig, TheFrameRateSliderStartsAtThePackagesCapAndReachesIt) {
    const DescribedScene described(R"({"Renderer": {"MaxFps": 200}})");
    ASSERT_EQ(described.run.status, 0) << described.run.err;
    // A cap above 120 raises the slider's top and the label beside it together, so the label still
    // tells the truth.
    EXPECT_NE(described.text.find("_high-label=\"200\" low=\"0\" high=\"200\" default=\"200\""), std::string::npos)
        << described.text;
    // Zero is a value of its own, the slider's "Display rate" end, and must not be replaced by the
    // usual 60.
    const DescribedScene zero(R"({"Renderer": {"MaxFps": 0}})");
    EXPECT_NE(zero.text.find("low=\"0\" high=\"120\" default=\"0\""), std::string::npos) << zero.text;
}

TEST(PackXScreenSaverConfig, AllMonitorsBoxStartsAsThePackageSays) {
    // Says 0 outright, which must untick the box; a package silent on monitors gets it ticked, as
    // the first test shows.
    const DescribedScene primaryOnly(R"({"Display": {"Monitors": 0}})");
    ASSERT_EQ(primaryOnly.run.status, 0) << primaryOnly.run.err;
    EXPECT_NE(primaryOnly.text.find("arg-unset=\"--set Display/Monitors=0\" default=\"false\""), std::string::npos)
        << primaryOnly.text;
    const DescribedScene every(R"({"Display": {"Monitors": 1}})");
    EXPECT_NE(every.text.find("arg-unset=\"--set Display/Monitors=0\" default=\"true\""), std::string::npos);
}

class UnsafeSettingNames : public ::testing::TestWithParam<const char*> {};

TEST_P(UnsafeSettingNames, AreRefusedByNameAndNothingIsWritten) {
    // The name is pasted between JSON quotes, so a case may hold neither a quote nor a backslash;
    // otherwise the scene would fail as bad JSON and not because of its name.
    const DescribedScene described(std::string(R"({"Theme": {"Logo": {")") + GetParam() + R"(": 5}}})");
    EXPECT_EQ(described.run.status, pack::kExitBadInput);
    EXPECT_NE(described.run.err.find(std::string("the setting \"Theme/Logo/") + GetParam() + "\""),
              std::string::npos)
        << described.run.err;
    // Neither output may be left behind, so a bad name found for the description also holds back
    // the saver itself.
    EXPECT_FALSE(std::filesystem::exists(described.saver.path()));
    EXPECT_FALSE(std::filesystem::exists(described.xml.path()));
}

// The names become part of an argument on a command line, where a blank splits words and the other
// signs mean something to a shell. No name generator is given, because these strings would not do
// as test names; the cases are numbered 0 to 7.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeSettingNames,
                         ::testing::Values("Big Size", "a;reboot", "$(id)", "`x`", "a|b", "star*", "a'b", "x>y"));

TEST(PackXScreenSaverConfig, SafeNamesPass) {
    // Underscore, digit, hyphen and dot in one name, which must reach the argument unchanged.
    const DescribedScene described(R"({"Theme": {"Logo": {"Size_2-b.c": 5}}})");
    EXPECT_EQ(described.run.status, 0) << described.run.err;
    EXPECT_NE(described.text.find("arg=\"--set Theme/Logo/Size_2-b.c=%\""), std::string::npos);
}

TEST(PackXScreenSaverConfig, OptionNeedsAFile) {
    // The option comes last, so nothing follows it to be its value. That is a usage error, told
    // apart from bad input, and neither named file has to exist for it.
    const test::ToolRun run = test::runTool(pack::runPack, {"scene.json", "-o", "out", "--xscreensaver-config"});
    EXPECT_EQ(run.status, pack::kExitUsage);
    EXPECT_NE(run.err.find("--xscreensaver-config needs a value"), std::string::npos);
}

} // namespace
} // namespace vantolux
