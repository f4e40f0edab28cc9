// The decoded-pixel budget a package's textures share: a texture whose image
// does not fit in what is left is read past and left without pixels, so it
// draws black; the log says so in one line, and the inspection tool shows it.
#include <gtest/gtest.h>

#include <algorithm>

#include "inspect/Inspect.h"
#include "io/MemoryInputStream.h"
#include "render/Renderer.h"
#include "scene/PackageReader.h"
#include "support/HeadlessContext.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::PackageParts;

// Texture 0 is the small scene's own, 4 × 4 RGBA (64 bytes, drawn on its
// square); then 8 × 8 (256 bytes) and 2 × 2 (16 bytes).
std::vector<uint8_t> threeTextures() {
    PackageParts parts;
    test::fillSmallScene(parts);
    for (uint32_t side : {8u, 2u}) {
        TextureRecord texture;
        texture.image = test::encodePng(side, side, 6 /* RGBA */, std::vector<uint8_t>(side * side * 4, 200));
        parts.textures.push_back(texture);
    }
    return parts.write();
}

struct BudgetCase {
    const char* name;
    uint64_t budget;
    std::vector<uint32_t> leftOut;
};

class TextureBudget : public ::testing::TestWithParam<BudgetCase> {};

size_t blackPixels(const test::HeadlessContext& context) {
    const std::vector<uint8_t> pixels = context.pixels();
    size_t count = 0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0) ++count;
    return count;
}

TEST_P(TextureBudget, TexturesPastTheBudgetDrawBlackAndAreNamed) {
    const BudgetCase& c = GetParam();
    const std::vector<uint8_t> bytes = threeTextures();
    const std::string note = std::to_string(c.leftOut.size()) + " of 3 textures are left out and draw black";
    {
        test::HeadlessContext context(48, 48);
        test::SceneGuard guard;  // cleared while the context still lives
        test::LogCapture log;
        MemoryInputStream stream(bytes);
        SettingsNode settings;
        PackageReadOptions options;
        options.textureBudget = c.budget;
        const PackageLayout layout = readPackage(stream, settings, options);
        EXPECT_EQ(layout.texturesOverBudget, c.leftOut);
        for (uint32_t i = 0; i < 3; ++i) {
            const bool out = std::count(c.leftOut.begin(), c.leftOut.end(), i) != 0;
            EXPECT_EQ(scene().textures[i]->pixels.empty(), out) << "texture " << i;
        }
        const std::vector<std::string> lines = log.lines();
        const auto noted = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("textures are left out and draw black") != std::string::npos;
        });
        EXPECT_EQ(noted, c.leftOut.empty() ? 0 : 1) << log.text();
        if (!c.leftOut.empty()) {
            EXPECT_NE(log.text().find(texturesOverBudgetNote(layout)), std::string::npos) << log.text();
            EXPECT_NE(log.text().find(note), std::string::npos) << log.text();
        }

        // Texture 0 is on the square: left out, it shows as black.
        buildRenderableModels();
        renderScene(0);
        const bool squareBlack = c.leftOut.front() == 0;
        if (squareBlack)
            EXPECT_GT(blackPixels(context), 20u);
        else
            EXPECT_EQ(blackPixels(context), 0u);
    }

    test::TempFile file("package.bin");
    file.write(bytes);
    const inspect::InspectResult result = inspect::inspectFile(file.path(), true, c.budget);
    EXPECT_TRUE(result.valid) << "a package whose textures draw black is still valid";
    std::vector<uint32_t> flagged;
    for (uint32_t i = 0; i < result.report["textures"].size(); ++i)
        if (result.report["textures"][i]["overBudget"].get<bool>()) flagged.push_back(i);
    EXPECT_EQ(flagged, c.leftOut);
    const std::string summary = inspect::summaryText(result.report);
    EXPECT_NE(summary.find(note), std::string::npos) << summary;
    EXPECT_NE(summary.find("texture 1: 0 x 0 "), std::string::npos) << summary;
    EXPECT_NE(summary.find("left out: draws black"), std::string::npos) << summary;
}

INSTANTIATE_TEST_SUITE_P(Budgets, TextureBudget,
                         ::testing::Values(BudgetCase{"SecondDoesNotFitThirdDoes", 100, {1}},
                                           BudgetCase{"FirstTwoDoNotFit", 63, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextureBudgetNone, AtTheRuntimesBudgetEveryTextureLoadsAndNothingIsSaid) {
    const std::vector<uint8_t> bytes = threeTextures();
    test::SceneGuard guard;
    test::LogCapture log;
    MemoryInputStream stream(bytes);
    SettingsNode settings;
    const PackageLayout layout = readPackage(stream, settings);
    EXPECT_TRUE(layout.texturesOverBudget.empty());
    EXPECT_EQ(layout.textureBudget, kMaxPackageTextureBytes);
    EXPECT_EQ(texturesOverBudgetNote(layout), "");
    for (const auto& texture : scene().textures) EXPECT_FALSE(texture->pixels.empty());
    EXPECT_EQ(log.text().find("left out"), std::string::npos) << log.text();

    test::TempFile file("package.bin");
    file.write(bytes);
    const inspect::InspectResult result = inspect::inspectFile(file.path(), true);
    EXPECT_FALSE(result.report.contains("textureBudget"));
    EXPECT_EQ(inspect::summaryText(result.report).find("left out"), std::string::npos);
}

} // namespace
} // namespace vantolux
