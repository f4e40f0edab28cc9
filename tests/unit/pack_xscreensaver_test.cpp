// The XScreenSaver description vantolux-pack writes beside a saver: a slider
// per theme setting and a shadows check box, whose arguments the saver takes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pack/PackCommand.h"
#include "platforms/x11/SaverArguments.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

TEST(PackXScreenSaverConfig, SlidersAndCheckBoxPassSetArgumentsTheSaverAccepts) {
    test::TempFile saver("logo-saver");
    test::TempFile xml("logo.xml");
    const test::ToolRun run = test::runTool(pack::runPack, {test::samplePath("logo", ".json"), "-o", saver.path(),
                                                            "--xscreensaver-config", xml.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> bytes = xml.read();
    const std::string text(bytes.begin(), bytes.end());

    EXPECT_NE(text.find("<screensaver name=\"logo-saver\" _label=\"Vantolux Atom\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<command arg=\"-root\"/>"), std::string::npos);
    EXPECT_NE(text.find("arg=\"--set Theme/Logo/Size=%\""), std::string::npos);
    EXPECT_NE(text.find("default=\"600\""), std::string::npos);
    EXPECT_NE(text.find("arg-set=\"--set Renderer/Shadows=1\""), std::string::npos);

    // What XScreenSaver would run: every argument with its value filled in.
    std::vector<std::string> arguments{"-root"};
    const std::regex argument("arg(?:-set)?=\"--set ([^\"=]+)=([^\"]*)\"");
    size_t sliders = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), argument); it != std::sregex_iterator(); ++it) {
        arguments.push_back("--set");
        arguments.push_back((*it)[1].str() + "=" + ((*it)[2].str() == "%" ? "250" : (*it)[2].str()));
        sliders += (*it)[2].str() == "%";
    }
    EXPECT_EQ(sliders, 3u);
    const SaverInvocation invocation = parseSaverArguments(arguments, nullptr, 1);
    EXPECT_TRUE(invocation.error.empty()) << invocation.error;
    EXPECT_EQ(invocation.settings.size(), 4u);
    EXPECT_TRUE(invocation.drawIntoWindow);
}

TEST(PackXScreenSaverConfig, OptionNeedsAFile) {
    const test::ToolRun run = test::runTool(pack::runPack, {"scene.json", "-o", "out", "--xscreensaver-config"});
    EXPECT_EQ(run.status, pack::kExitUsage);
    EXPECT_NE(run.err.find("--xscreensaver-config needs a value"), std::string::npos);
}

} // namespace
} // namespace vantolux
