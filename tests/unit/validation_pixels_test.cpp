// Values the format allows where nothing harmful reads them: a package that
// carries them loads as a screen saver loads it and draws as it would without.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "render/Renderer.h"
#include "settings/MemoryRegistryStore.h"
#include "shell/Loader.h"
#include "support/HeadlessContext.h"
#include "support/ShellStage.h"
#include "themes/Theme.h"

namespace vantolux {
namespace {

using test::PackageParts;

constexpr uint32_t kSize = 48;

// The small scene, untextured, with `change` made to it, loaded through the
// loader (reading, renderable models, validation) and drawn at frame 0.
std::vector<uint8_t> loadAndDraw(const std::function<void(SceneTables&)>& change) {
    PackageParts parts;
    test::fillSmallScene(parts);
    parts.themeSelector = kThemeMovie;
    parts.tables.materials[0]->textures[Material::kDiffuseLayer] = -1;
    change(parts.tables);
    test::TempFile file("saver.bin");
    test::writeSaver(file, parts);

    test::HeadlessContext context(kSize, kSize);
    test::SceneGuard guard;  // cleared while the context still lives
    MemoryRegistryStore registry;
    SettingsNode settings;
    const LoadOutcome outcome = loadScreenSaver(file.path(), nullptr, registry, settings);
    EXPECT_TRUE(outcome.loaded) << outcome.problem;
    std::vector<uint8_t> pixels;
    if (outcome.loaded) {
        renderScene(0);
        pixels = context.pixels();
    }
    releaseTheme();
    return pixels;
}

size_t pixelsUnlike(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& corner) {
    size_t count = 0;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (!std::equal(corner.begin(), corner.end(), pixels.begin() + long(i))) ++count;
    return count;
}

TEST(ValidationPixels, AnEmptySubMeshWithTheEmptyBoxLoadsAndTheOtherDraws) {
    const std::vector<uint8_t> plain = loadAndDraw([](SceneTables&) {});
    ASSERT_FALSE(plain.empty());
    const std::vector<uint8_t> background(plain.begin(), plain.begin() + 4);
    ASSERT_GT(pixelsUnlike(plain, background), kSize * kSize / 20) << "the square is in the picture";

    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<uint8_t> withEmpty = loadAndDraw([inf](SceneTables& t) {
        Mesh& mesh = *t.geometries[0]->meshFrames[0].mesh;
        SubMesh& empty = mesh.subMeshes.emplace_back();
        empty.boundingBox = {Vec3(inf), Vec3(-inf)};
        empty.boundingRadius = -inf;
    });
    EXPECT_EQ(withEmpty, plain) << "the drawn sub-mesh shows exactly as without the empty one";
}

} // namespace
} // namespace vantolux
