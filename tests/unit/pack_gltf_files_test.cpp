// The files a glTF file may pull into a package: embedded data and files in
// its own folder (or one extra folder named by the user), judged by where
// they really are once links are followed, never by how their names read;
// and the size of its JSON, bounded before any tree is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "pack/JsonField.h"
#include "pack/gltf/GltfFile.h"
#include "pack/gltf/GltfJson.h"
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

// What the JSON itself may cost: "extras" are dropped unread, and a document
// that would make too large or too deep a tree is refused before one is built.
struct JsonCase {
    const char* name;
    std::function<std::string(const std::string& gltf)> change;  // of the document's text
    std::string message;  // empty: it imports
};

class GltfJsonSize : public ::testing::TestWithParam<JsonCase> {};

// The text with `member` put first in the top-level object.
std::string withMember(const std::string& gltf, const std::string& member) {
    return "{" + member + "," + gltf.substr(1);
}

std::string manyZeros(size_t count) {
    std::string zeros(count * 2 - 1, ',');
    for (size_t i = 0; i < zeros.size(); i += 2) zeros[i] = '0';
    return "[" + zeros + "]";
}

TEST_P(GltfJsonSize, LargeDocumentsAreBoundedBeforeParsing) {
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}});
    const std::string text = GetParam().change(b.gltf());
    pack::gltf::GltfDocument document;
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (GetParam().message.empty()) {
        pack::gltf::loadGltfBytes(bytes, {}, document);
        EXPECT_EQ(document.model.nodes.size(), 1u);
        EXPECT_EQ(document.model.meshes.size(), 1u);
        return;
    }
    try {
        pack::gltf::loadGltfBytes(bytes, {}, document);
        ADD_FAILURE() << "imported";
    } catch (const pack::SceneJsonError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfJsonSize,
    ::testing::Values(
        // More values than the limit allows, all in extras.
        JsonCase{"ExtrasBomb",
                 [](const std::string& t) {
                     return withMember(t, "\"extras\": {\"a\": " + manyZeros(pack::gltf::kMaxJsonValues + 1) + "}");
                 },
                 ""},
        JsonCase{"ExtrasDeepInside",
                 [](const std::string& t) {
                     std::string nested = "[[[[[[[[1]]]]]]]]";
                     return withMember(t, "\"extensions\": {\"X\": {\"extras\": " + nested + "}}");
                 },
                 ""},
        JsonCase{"TooManyValues",
                 [](const std::string& t) { return withMember(t, "\"x\": " + manyZeros(pack::gltf::kMaxJsonValues + 1)); },
                 "the JSON holds more than"},
        JsonCase{"TooDeep",
                 [](const std::string& t) {
                     const size_t depth = pack::gltf::kMaxJsonDepth + 1;
                     return withMember(t, "\"x\": " + std::string(depth, '[') + std::string(depth, ']'));
                 },
                 "the JSON nests deeper than"},
        JsonCase{"NotJson", [](const std::string& t) { return t.substr(0, t.size() / 2); }, "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// A .glb keeps its binary chunk when its JSON loses the extras.
TEST_F(GltfImport, GlbWithExtrasImports) {
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}, {"extras", {{"blender", {1, 2, 3}}}}});
    b.doc["extras"] = {{"note", std::string(1001, 'x')}};
    const ToolRun run = importGlb(b);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(scene().models.size(), 1u);
    EXPECT_EQ(scene().geometries.size(), 1u);
}

// A tiny file can decode into a large image, and baking a base colour factor
// into it makes an RGBA copy and a PNG of it: both are counted against the
// import's memory budget, and the result against what the runtime draws.
TEST_F(GltfImport, BakesStayWithinTheBudgetAndTheRuntimesLimits) {
    struct Bomb {
        uint32_t width, height;
        std::string message;
    };
    for (const Bomb& bomb : {Bomb{8192, 8192, "images[0]: baking the base colour factor into the image would take the "
                                              "import past its memory limit"},
                             Bomb{16384, 4097, "RGBA image is more than the runtime draws"}}) {
        SCOPED_TRACE(bomb.message);
        // One bit per texel, stripes of grey: a few kilobytes as a file.
        const std::vector<uint8_t> bits(size_t(bomb.width / 8) * bomb.height, 0xAA);
        GltfBuilder b;
        const int texture = b.addImage(test::encodePng(bomb.width, bomb.height, 0, bits, 1));
        const int material = b.addMaterial(
            {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}, {"baseColorFactor", {0.5, 0.5, 0.5, 1}}}}});
        b.addNode({{"mesh", b.addSquareMesh(material)}});
        const ToolRun run = importGlb(b);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(bomb.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out()));
    }
}

} // namespace
} // namespace vantolux
