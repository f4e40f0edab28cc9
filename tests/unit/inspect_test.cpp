// vantolux-inspect: the report on valid, damaged and invalid packages, read
// through the runtime's own stream chain.
#include <gtest/gtest.h>


#include "inspect/Inspect.h"
#include "io/PackageFile.h"
#include "seams/HttpClient.h"
#include "render/Texture.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using inspect::inspectFile;
using inspect::InspectResult;
using nlohmann::json;

// Calling rfind with position 0 can match only at the very start, so this is a prefix test. Pass
// only reports that have a problems array, as the assertion ends the helper otherwise.
void expectProblemsCarryOffsets(const json& report) {
    ASSERT_TRUE(report["problems"].is_array());
    for (const json& problem : report["problems"])
        EXPECT_EQ(problem.get<std::string>().rfind("offset ", 0), 0u) << problem;
}

TEST(Inspect, ReportsEveryPartOfASample) {
    // The false asks for a container; the raw package of the same sample is read separately below
    // to get the expected values.
    const InspectResult result = inspectFile(test::samplePath("movie", ".vtx"), false);
    const json& r = result.report;
    ASSERT_EQ(result.exitStatus(), 0) << r.dump(1);
    EXPECT_TRUE(r["problems"].empty());

    // The same package read directly, for the offsets.
    test::SceneGuard guard;
    // Reading the package with readBack gives offsets that do not come from inspectFile, so the
    // report is compared with a second source.
    const std::vector<uint8_t> package = test::readBytes(test::samplePath("movie", ".pkg"));
    SettingsNode settings;
    const PackageLayout layout = test::readBack(package, settings);

    const std::vector<uint8_t> file = test::readBytes(test::samplePath("movie", ".vtx"));
    // The size is that of the package after decompression, while the compressed figure is the
    // container's length without its trailer.
    EXPECT_EQ(r["size"], package.size());
    EXPECT_EQ(r["compressed"], file.size() - kPackageTrailerSize);
    // Both the count and the complete list of record offsets are compared, for each table in turn.
    for (int t = 0; t < kTableCount; ++t) {
        EXPECT_EQ(r["counts"][kTableNames[t]], layout.counts[t]) << kTableNames[t];
        EXPECT_EQ(r["offsets"][kTableNames[t]].get<std::vector<uint64_t>>(), layout.records[t]) << kTableNames[t];
    }
    // A literal rather than a value from the layout, so a shift common to both readers would still
    // be noticed.
    EXPECT_EQ(r["offsets"]["geometries"][0], 24);
    EXPECT_EQ(r["offsets"]["background"], layout.background);
    EXPECT_EQ(r["offsets"]["ambient"], layout.ambient);
    EXPECT_EQ(r["offsets"]["theme"], layout.theme);
    EXPECT_EQ(r["offsets"]["playback"], layout.playback);
    EXPECT_EQ(r["offsets"]["settings"], layout.settings);
    // The theme takes four bytes and playback follows directly behind it.
    EXPECT_EQ(r["offsets"]["playback"], r["offsets"]["theme"].get<uint64_t>() + 4);

    EXPECT_EQ(r["theme"], 1);
    const json& p = r["playback"];
    EXPECT_EQ(p["fps"], 30);
    EXPECT_EQ(p["frameCount"], 240);
    EXPECT_EQ(p["pingPong"], false);
    EXPECT_EQ(p["shadowsUnavailable"], false);
    EXPECT_EQ(p["title"], "Vantolux Courtyard");
    EXPECT_EQ(p["author"], "The Vantolux project");
    EXPECT_EQ(p["web"], "http://127.0.0.1/vantolux");

    ASSERT_EQ(r["textures"].size(), 2u);
    // Compares the whole object, so an added or missing key fails as well as a wrong value.
    EXPECT_EQ(r["textures"][0],
              json({{"width", 64}, {"height", 64}, {"overBudget", false}, {"format", "rgb"}, {"opaque", true},
                    {"download", ""}, {"tag", "PNG "}, {"imageBytes", layout.textureRecords[0].image.size()}}));
    EXPECT_EQ(r["textures"][1]["tag"], "JPEG");
    EXPECT_EQ(r["textures"][1]["width"], 128);

    const json& root = r["settings"];
    EXPECT_EQ(root["kind"], 1);
    EXPECT_EQ(root["value"], 0);
    // A node without children still carries an empty children object, which this comparison
    // insists on.
    EXPECT_EQ(root["children"]["Theme"]["children"]["Movie"]["children"]["Camera"],
              json({{"kind", 1}, {"value", 0}, {"children", json::object()}}));
    EXPECT_EQ(root["children"]["Renderer"]["children"]["Shadows"]["value"], 1);
    EXPECT_EQ(r["cameras"][1]["name"], "Dolly");
}

TEST(Inspect, TextureFormatsOfTheGallery) {
    // The true says the file is a raw package, so no container is looked for.
    const InspectResult result = inspectFile(test::samplePath("gallery", ".pkg"), true);
    ASSERT_EQ(result.exitStatus(), 0) << result.report.dump(1);
    std::vector<std::string> formats;
    std::vector<bool> opaque;
    for (const json& t : result.report["textures"]) {
        formats.push_back(t["format"]);
        opaque.push_back(t["opaque"]);
    }
    // The order follows the texture table. Only the two rgba textures are reported as not opaque.
    EXPECT_EQ(formats, (std::vector<std::string>{"rgb", "rgb", "luminance", "rgba", "rgba"}));
    EXPECT_EQ(opaque, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_FALSE(result.report.contains("compressed"));  // a raw package has no container
    EXPECT_EQ(result.report["size"], test::readBytes(test::samplePath("gallery", ".pkg")).size());
}

// inspectFile takes a path, so the bytes under test are written to a temporary file first.
// GoogleTest builds a new fixture for each test, so no file carries over.
class InspectDamage : public ::testing::Test {
protected:
    InspectResult inspectBytes(const std::vector<uint8_t>& bytes, bool raw) {
        file_.write(bytes);
        return inspectFile(file_.path(), raw);
    }
    test::TempFile file_{"package.bin"};
};

TEST_F(InspectDamage, ACutRawPackageReportsWhatWasReadAndWhereItStopped) {
    const std::vector<uint8_t> package = test::readBytes(test::samplePath("gallery", ".pkg"));
    test::SceneGuard guard;
    SettingsNode settings;
    const PackageLayout layout = test::readBack(package, settings);
    // Cut in the middle of the fourth texture's image.
    const uint64_t cut = layout.records[kTextures][3] + 40;
    const InspectResult result =
        inspectBytes(std::vector<uint8_t>(package.begin(), package.begin() + std::ptrdiff_t(cut)), true);
    const json& r = result.report;
    EXPECT_EQ(result.exitStatus(), 1);
    EXPECT_FALSE(r["complete"].get<bool>());
    ASSERT_EQ(r["problems"].size(), 1u);
    // The problem must name the place where the bytes ran out, which is the cut itself and not the
    // start of the broken record.
    EXPECT_EQ(r["problems"][0].get<std::string>().rfind("offset " + std::to_string(cut) + ": ", 0), 0u)
        << r["problems"][0];
    // The three numbers differ on purpose: the table announces 5 textures, 4 records were begun
    // and so have an offset, and 3 were read completely.
    EXPECT_EQ(r["counts"]["textures"], 5);
    EXPECT_EQ(r["offsets"]["textures"].size(), 4u);
    EXPECT_EQ(r["textures"].size(), 3u);  // the whole ones
    // Parts that were not reached are left out of the report rather than shown with empty values.
    EXPECT_FALSE(r.contains("settings"));
    EXPECT_FALSE(r.contains("playback"));
    EXPECT_FALSE(r["offsets"].contains("background"));
}

TEST_F(InspectDamage, ADamagedContainerStillPrintsItsReport) {
    std::vector<uint8_t> container = test::readBytes(test::samplePath("orrery", ".vtx"));
    // Garble the middle of the compressed stream.
    for (size_t i = container.size() / 2; i < container.size() / 2 + 64; ++i) container[i] ^= 0xA5;
    const InspectResult result = inspectBytes(container, false);
    EXPECT_EQ(result.exitStatus(), 1);
    EXPECT_FALSE(result.report["problems"].empty());
    expectProblemsCarryOffsets(result.report);
    EXPECT_TRUE(result.report.contains("compressed"));
    // The counts are present because the part of the stream before the damage can still be
    // unpacked and read.
    EXPECT_TRUE(result.report.contains("counts"));
}

TEST_F(InspectDamage, ContainersThatCannotBeFound) {
    const std::vector<uint8_t> container = test::readBytes(test::samplePath("logo", ".vtx"));
    // In each of these the package inside cannot be reached, so the report has problems but no
    // counts. The index is printed on failure to tell the cases apart.
    const std::vector<std::vector<uint8_t>> cases = {
        {},                                                                        // empty file
        std::vector<uint8_t>(container.begin(), container.end() - 3),              // trailer cut
        std::vector<uint8_t>(container.begin() + 2, container.end()),              // stream start cut
        std::vector<uint8_t>(container.begin(), container.begin() + 100),          // no trailer at all
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const InspectResult result = inspectBytes(cases[i], false);
        EXPECT_EQ(result.exitStatus(), 1) << i;
        ASSERT_FALSE(result.report["problems"].empty()) << i;
        expectProblemsCarryOffsets(result.report);
        EXPECT_FALSE(result.report.contains("counts")) << i;
    }
    // A file that does not exist is reported like the other cases, with a problem at offset 0 and
    // exit status 1, rather than by an exception.
    const InspectResult missing = inspectFile(file_.path() + ".missing", false);
    EXPECT_EQ(missing.exitStatus(), 1);
    EXPECT_NE(missing.report["problems"][0].get<std::string>().find("offset 0: cannot open"), std::string::npos);
}

TEST_F(InspectDamage, BytesAfterTheSettingsBlockAreAProblem) {
    std::vector<uint8_t> package = test::readBytes(test::samplePath("dynamics", ".pkg"));
    // Taken before the insertion, because the problem is expected at the first surplus byte, which
    // is the old length.
    const size_t size = package.size();
    package.insert(package.end(), {0, 0, 0});
    const InspectResult result = inspectBytes(package, true);
    EXPECT_EQ(result.exitStatus(), 1);
    // Everything up to the settings block was read, so the report is complete even though the exit
    // status is 1.
    EXPECT_TRUE(result.report["complete"].get<bool>());
    ASSERT_EQ(result.report["problems"].size(), 1u);
    EXPECT_EQ(result.report["problems"][0], "offset " + std::to_string(size) + ": 3 bytes follow the settings block");
}

TEST_F(InspectDamage, ACompleteButInvalidPackageListsTheBrokenRules) {
    test::PackageParts parts;
    test::fillSmallScene(parts);
    // Two rules are broken in different parts of the package: playback has no frames, and the
    // second model refers to a geometry index the checks must reject. The bytes can still be read
    // to the end, which is why complete is true and valid is false.
    parts.tables.playback.frameCount = 0;
    parts.tables.models[1]->geometry = 5;
    const InspectResult result = inspectBytes(compressPackage(parts.write()), false);
    const json& r = result.report;
    EXPECT_EQ(result.exitStatus(), 1);
    EXPECT_TRUE(r["complete"].get<bool>());
    EXPECT_FALSE(r["valid"].get<bool>());
    ASSERT_EQ(r["problems"].size(), 2u) << r.dump(1);
    // dump() turns the reported offset of the second model into text, so the expected prefix
    // follows the record wherever it lies.
    EXPECT_EQ(r["problems"][0].get<std::string>().rfind("offset " + r["offsets"]["models"][1].dump() + ": ", 0), 0u);
    EXPECT_NE(r["problems"][1].get<std::string>().find("frame count is 0"), std::string::npos);
    EXPECT_TRUE(r.contains("settings"));  // the report is whole all the same
}

// Counts every request instead of making one.
class CountingClient final : public HttpClient {
public:
    // Returns no request, so nothing goes out on the network even if the code under test were to
    // ask for a download.
    std::unique_ptr<HttpRequest> open(const std::string&) override {
        ++opened;
        return nullptr;
    }
    int opened = 0;
};

TEST_F(InspectDamage, NeverDownloadsAndRestoresTheClient) {
    test::PackageParts parts;
    test::fillSmallScene(parts);
    // Gives the texture a download address, the condition under which loading it could lead to a
    // request.
    parts.textures[0].downloadAddress = "http://127.0.0.1:9/replacement.png";
    CountingClient client;
    setTextureHttpClient(&client);
    const InspectResult result = inspectBytes(parts.write(), true);
    // The client is global state. The inspection must leave the caller's pointer in place when it
    // returns.
    EXPECT_EQ(textureHttpClient(), &client);
    // Cleared before the local client goes out of scope, otherwise later tests would find a
    // dangling pointer.
    setTextureHttpClient(nullptr);
    EXPECT_EQ(client.opened, 0);
    EXPECT_EQ(result.exitStatus(), 0) << result.report.dump(1);
    EXPECT_EQ(result.report["textures"][0]["download"], "http://127.0.0.1:9/replacement.png");
    EXPECT_EQ(result.report["textures"][0]["width"], 4);  // the embedded image
}

using Command = test::ToolRun;

// Runs the command's entry function and collects its exit status and both output streams, so the
// tests below can check what goes where.
Command inspectCommand(const std::vector<std::string>& arguments) {
    return test::runTool(inspect::runInspect, arguments);
}

TEST(InspectCommand, JsonOutputIsExactlyOneObject) {
    // The option comes after the file here, and around it in the raw call below, so the order of
    // arguments must not matter.
    const Command valid = inspectCommand({test::samplePath("logo", ".vtx"), "--json"});
    EXPECT_EQ(valid.status, 0);
    const json report = json::parse(valid.out);  // throws on anything but one JSON value
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["theme"], 2);
    EXPECT_TRUE(valid.err.empty());

    const Command raw = inspectCommand({"--raw", test::samplePath("logo", ".pkg"), "--json"});
    EXPECT_EQ(raw.status, 0);
    // The raw package and its container hold the same content, so their counts have to agree.
    EXPECT_EQ(json::parse(raw.out)["counts"], report["counts"]);

    // A damaged file still gets its one object, and status 1.
    const Command damaged = inspectCommand({test::samplePath("logo", ".pkg"), "--json"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_FALSE(json::parse(damaged.out)["problems"].empty());
}

TEST(InspectCommand, SummaryNamesTheParts) {
    const Command summary = inspectCommand({test::samplePath("orrery", ".vtx")});
    EXPECT_EQ(summary.status, 0);
    // Fragments from different sections of the summary are looked for, so the layout between them
    // may change freely.
    for (const char* text : {"theme: 1 (Movie)", "30 fps, 360 frames", "models: 9", "camera 1: \"Ecliptic\"",
                             "Camera = -1", "no problems", "valid"})
        EXPECT_NE(summary.out.find(text), std::string::npos) << text << "\n" << summary.out;
}

TEST(InspectCommand, UsageErrorsExitWithTwo) {
    // In order: no arguments, an option without a file, two files, and an unknown option.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"--json"}, {"a", "b"}, {"a", "--frobnicate"}}) {
        const Command c = inspectCommand(arguments);
        EXPECT_EQ(c.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(c.err.find("usage:"), std::string::npos);
        // The usage text goes to the error stream alone, so a script reading the output gets
        // nothing it could mistake for a report.
        EXPECT_TRUE(c.out.empty());
    }
    // Asking for help is not an error, so it exits with 0 although no file is named.
    EXPECT_EQ(inspectCommand({"--help"}).status, 0);
}

} // namespace
} // namespace vantolux
