// The files a glTF file may pull into a package: embedded data and files in
// its own folder (or one extra folder named by the user), judged by where
// they really are once links are followed, never by how their names read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "pack/gltf/PngBytes.h"
#include "support/GltfBuilder.h"
#include "support/GltfImportFixture.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;
using test::GltfBuilder;
using test::GltfImport;
using test::ToolRun;

// Each case lays out a folder (the model goes in `model/`), names its texture
// by `uri`, and either packs that texture or is refused with `message`.
struct FileCase {
    const char* name;
    std::function<void(const fs::path& dir, const std::vector<uint8_t>& png)> layOut;
    std::string uri;  // empty: the texture embedded as a data: URI
    std::vector<std::string> options;
    std::string message;  // empty: the texture is packed
};

class GltfFiles : public test::GltfImport, public ::testing::WithParamInterface<FileCase> {};

std::string pngDataUri(const std::vector<uint8_t>& png) {
    std::string uri = GltfBuilder::dataUri(png);
    return "data:image/png;base64," + uri.substr(uri.find(',') + 1);
}

TEST_P(GltfFiles, OnlyEmbeddedDataAndAllowedFoldersAreRead) {
    const FileCase& c = GetParam();
    const std::vector<uint8_t> png = pack::gltf::pngBytes(1, 1, {10, 20, 30, 255});
    // What must never get into a package from a file someone else made.
    test::writeFile(dir / "secret.png", png);
    fs::create_directories(dir / "model");
    try {
        c.layOut(dir, png);
    } catch (const fs::filesystem_error& e) {
        GTEST_SKIP() << "this system cannot lay the case out: " << e.what();
    }
    GltfBuilder b;
    const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    b.addNode({{"mesh", b.addSquareMesh(material)}});
    b.doc["images"] = {{{"uri", c.uri.empty() ? pngDataUri(png) : c.uri}}};
    b.doc["textures"] = {{{"source", 0}}};
    test::writeFile(dir / "model" / "model.gltf", b.gltf());

    std::vector<std::string> options = c.options;
    for (std::string& o : options)
        if (o.rfind("DIR/", 0) == 0) o = (dir / o.substr(4)).string();
    const ToolRun run = packFile(dir / "model" / "model.gltf", options);
    if (c.message.empty()) {
        ASSERT_EQ(run.status, 0) << run.err;
        const PackageLayout layout = test::readBack(test::readBytes(out().string()), settings);
        ASSERT_EQ(layout.textureRecords.size(), 1u);
        EXPECT_EQ(layout.textureRecords[0].image, png);
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out()));
    }
}

void nothing(const fs::path&, const std::vector<uint8_t>&) {}

void texturesBeside(const fs::path& dir, const std::vector<uint8_t>& png) {
    fs::create_directories(dir / "textures");
    test::writeFile(dir / "textures" / "x.png", png);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfFiles,
    ::testing::Values(
        FileCase{"EmbeddedPng", nothing, "", {}, ""},
        FileCase{"FileInItsFolder",
                 [](const fs::path& dir, const std::vector<uint8_t>& png) {
                     fs::create_directories(dir / "model" / "textures");
                     test::writeFile(dir / "model" / "textures" / "x.png", png);
                 },
                 "textures/x.png", {}, ""},
        // A folder called "data:" turns a would-be data URI into a path.
        FileCase{"DataFolderLeadsOut",
                 [](const fs::path& dir, const std::vector<uint8_t>&) { fs::create_directories(dir / "model" / "data:"); },
                 "data:/../../secret.png", {}, "images[0].uri: URI \"data:/../../secret.png\" is not embedded data"},
        FileCase{"DataOfATypeNotDecoded", nothing, "data:image/webp;base64,AAAA", {}, "is not embedded data"},
        FileCase{"LinkLeadsOut",
                 [](const fs::path& dir, const std::vector<uint8_t>&) {
                     fs::create_symlink(dir / "secret.png", dir / "model" / "link.png");
                 },
                 "link.png", {}, "outside the folder of the glTF file once links are followed"},
        FileCase{"LinkedFolderLeadsOut",
                 [](const fs::path& dir, const std::vector<uint8_t>& png) {
                     texturesBeside(dir, png);
                     fs::create_directory_symlink(dir / "textures", dir / "model" / "textures");
                 },
                 "textures/x.png", {}, "outside the folder of the glTF file once links are followed"},
        FileCase{"LinkInsideItsFolder",
                 [](const fs::path& dir, const std::vector<uint8_t>& png) {
                     test::writeFile(dir / "model" / "real.png", png);
                     fs::create_symlink("real.png", dir / "model" / "link.png");
                 },
                 "link.png", {}, ""},
        FileCase{"ParentFolderRefusedByDefault", texturesBeside, "../textures/x.png", {},
                 "leaves the folder of the glTF file (--allow-folder DIR"},
        FileCase{"ParentFolderAllowed", texturesBeside, "../textures/x.png", {"--allow-folder", "DIR/textures"}, ""},
        FileCase{"AllowedFolderOnly", texturesBeside, "../secret.png", {"--allow-folder", "DIR/textures"},
                 "outside the folder of the glTF file"},
        FileCase{"LinkOutOfTheAllowedFolder",
                 [](const fs::path& dir, const std::vector<uint8_t>&) {
                     fs::create_directories(dir / "textures");
                     fs::create_symlink(dir / "secret.png", dir / "textures" / "x.png");
                 },
                 "../textures/x.png", {"--allow-folder", "DIR/textures"}, "outside the folder of the glTF file"},
        FileCase{"MissingAllowedFolder", nothing, "../textures/x.png", {"--allow-folder", "DIR/gone"},
                 "the folder '"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same through a scene description's import, whose extra folder is
// relative to the scene.
TEST_F(GltfImport, SceneImportAllowsItsOwnExtraFolder) {
    const std::vector<uint8_t> png = pack::gltf::pngBytes(1, 1, {10, 20, 30, 255});
    texturesBeside(dir, png);
    fs::create_directories(dir / "model");
    GltfBuilder b;
    const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    b.addNode({{"mesh", b.addSquareMesh(material)}});
    b.doc["images"] = {{{"uri", "../textures/x.png"}}};
    b.doc["textures"] = {{{"source", 0}}};
    test::writeFile(dir / "model" / "model.gltf", b.gltf());
    const auto sceneWith = [&](const std::string& import) {
        test::writeFile(dir / "scene.json", "{\"theme\": \"Logo\", \"playback\": {\"fps\": 10}, \"imports\": [" + import + "]}");
        return packFile(dir / "scene.json");
    };
    ToolRun run = sceneWith("{\"file\": \"model/model.gltf\"}");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"allowFolder\""), std::string::npos) << run.err;
    run = sceneWith("{\"file\": \"model/model.gltf\", \"allowFolder\": \"textures\"}");
    ASSERT_EQ(run.status, 0) << run.err;
    const PackageLayout layout = test::readBack(test::readBytes(out().string()), settings);
    ASSERT_EQ(layout.textureRecords.size(), 1u);
    EXPECT_EQ(layout.textureRecords[0].image, png);
}

} // namespace
} // namespace vantolux
