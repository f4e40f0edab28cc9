/*
 * Pins down the package format byte by byte: the sizes of single records, the offsets of the parts
 * in a whole package, and what survives a write and a read. Tests fill a PackageParts, write it to
 * memory and read it back through readBack(), which returns the layout with its offsets, fills the
 * caller's settings and leaves the scene in the shared scene(). Tests that read therefore make a
 * SceneGuard first. Expected numbers are written out, so a change in the format shows up even when
 * writer and reader change together.
 */
#include <gtest/gtest.h>

#include "io/CountingInputStream.h"
#include "io/MemoryInputStream.h"
#include "io/OutputStream.h"
#include "base/PackageError.h"
#include "scene/PackageReader.h"
#include "scene/PackageWriter.h"
#include "support/TestSupport.h"

using namespace vantolux;
using namespace vantolux::test;

namespace {

// Measures a record by writing it to memory, so it works for whichever type has a write() taking
// the stream.
template <class Record>
size_t sizeOf(const Record& record) {
    VectorOutputStream out;
    record.write(out);
    return out.bytes().size();
}

PackageLayout readBack(const std::vector<uint8_t>& bytes, SettingsNode& settings, bool capture = false) {
    MemoryInputStream stream(bytes);
    PackageReadOptions options;
    // With capture on, the layout also keeps the texture records as they were stored. The
    // write-again test needs them, since decoded textures would not give the same bytes.
    options.captureTextures = capture;
    return readPackage(stream, settings, options);
}

// A JPEG of exactly `size` bytes: a small image padded with comment segments.
std::vector<uint8_t> jpegOfSize(size_t size) {
    std::vector<uint8_t> grey(16 * 16, 128);
    std::vector<uint8_t> jpeg = encodeJpeg(16, 16, 1, grey);
    std::vector<uint8_t> padding;
    // The size asked for must not be below that of the encoded image: the difference is unsigned
    // and would wrap to a huge number.
    size_t missing = size - jpeg.size();
    while (missing > 0) {
        // A segment is a two-byte marker and at most 65535 bytes counted by its length field. More
        // padding is spread over several: 70000 bytes become 65537 and 4463.
        const size_t segment = std::min<size_t>(missing, 65535 + 2);
        const size_t body = segment < 4 ? 0 : segment - 4;
        if (segment < 4) break;  // sizes used here never leave less than a segment header
        // The comment marker FF FE, then the length with its high byte first. The length counts
        // its own two bytes but not the marker: to fill 1000 bytes the body is 996 and the length
        // 998, written 03 E6.
        padding.insert(padding.end(), {0xFF, 0xFE, uint8_t((body + 2) >> 8), uint8_t(body + 2)});
        padding.insert(padding.end(), body, 'x');
        missing -= segment;
    }
    // Goes in behind the two-byte start marker, which must stay first in a JPEG.
    jpeg.insert(jpeg.begin() + 2, padding.begin(), padding.end());
    return jpeg;
}

Matrix identity() { return Matrix(1.0f); }

} // namespace

// The sizes with few or no contents, which the offsets further down build on: a texture record is
// 6 bytes and its image, a camera with one key and no name 69, a model with one key 300.
TEST(PackageFormat, RecordSizes) {
    Mesh emptyMesh;
    EXPECT_EQ(sizeOf(emptyMesh), 33u);
    SubMesh emptySubMesh;
    EXPECT_EQ(sizeOf(emptySubMesh), 52u);
    Material material;
    // Slots with a texture and slots with -1 are mixed, and 0 counts as a texture index, not as an
    // empty slot.
    material.textures = {1, 2, 3, 4, -1, -1, 7, 0};
    EXPECT_EQ(sizeOf(material), 91u);
    Model model;
    model.localTransform.setKeys({{0, 0, identity()}});
    EXPECT_EQ(sizeOf(model), 300u);
    TextureRecord texture;
    texture.image = {1, 2, 3};
    EXPECT_EQ(sizeOf(texture), 6u + 3u);
    Camera camera;
    camera.keys.setKeys({{0, 0, CameraState{}}});
    EXPECT_EQ(sizeOf(camera), 69u);
}

TEST(PackageFormat, EmptyTablesContinueWithTheBackgroundAt24) {
    SceneGuard guard;
    PackageParts parts;
    fillMinimal(parts);
    parts.tables.background.image = true;
    parts.tables.background.colour.setKeys({});
    SettingsNode settings;
    const PackageLayout layout = readBack(parts.write(), settings);
    // Empty tables add no records, so the background comes directly at 24, where the first record
    // of a filled table would start.
    EXPECT_EQ(layout.background, 24u);
    EXPECT_EQ(layout.ambient, 29u);  // an image background with no keys is 5 bytes
}

// The shape of a real package: 1 geometry, 3 materials, 3 JPEG textures,
// 1 camera, no lights, 2 models; its parts start at known offsets.
TEST(PackageFormat, ExamplePackageOffsets) {
    SceneGuard guard;
    PackageParts parts;
    fillMinimal(parts);
    SceneTables& t = parts.tables;

    auto mesh = std::make_unique<Mesh>();
    for (auto [vertices, indices] : {std::pair{49, 144}, std::pair{17, 48}}) {
        SubMesh& sub = mesh->subMeshes.emplace_back();
        sub.vertices.resize(vertices);
        // The remainder keeps each index below the vertex count: 144 indices run over 49 vertices
        // and start again at 0.
        for (size_t i = 0; i < size_t(indices); ++i) sub.indices.push_back(uint16_t(i % vertices));
    }
    auto geometry = std::make_unique<Geometry>();
    geometry->meshFrames.push_back({0, 0, std::move(mesh)});
    t.geometries.push_back(std::move(geometry));

    auto plain = std::make_unique<Material>();  // 211 bytes: six keyed tracks, no texture
    plain->shininess.setKeys({{0, 0, 0.5f}});
    plain->specular.setKeys({{0, 0, Colour(1)}});
    plain->diffuse.setKeys({{0, 0, Colour(1)}});
    plain->ambient.setKeys({{0, 0, Colour(1)}});
    plain->reservedColour.setKeys({{0, 0, Colour(0)}});
    plain->reservedScalar.setKeys({{0, 0, 0.0f}});
    t.materials.push_back(std::move(plain));
    for (int i = 0; i < 2; ++i) {  // 283 bytes: textured
        auto textured = std::make_unique<Material>();
        // The two materials use textures 1 and 2 of the three added below; texture 0 is in the
        // package without a material using it.
        textured->textures[Material::kDiffuseLayer] = i + 1;
        textured->textureMatrices[Material::kDiffuseLayer].setKeys({{0, 0, identity()}});
        textured->shininess.setKeys({{0, 0, 0.5f}});
        textured->reservedScalar.setKeys({{0, 0, 0.0f}});
        textured->specular.setKeys({{0, 0, Colour(1)}});
        textured->diffuse.setKeys({{0, 0, Colour(1)}});
        textured->ambient.setKeys({{0, 0, Colour(1)}});
        textured->reservedColour.setKeys({{0, 0, Colour(0)}});
        t.materials.push_back(std::move(textured));
    }
    for (size_t size : {18556u, 3477u, 3095u}) {
        TextureRecord texture;
        texture.formatTag = {'J', 'P', 'E', 'G'};
        texture.image = jpegOfSize(size);
        // A JPEG that came out short would shift the offsets after it, so this stops before those
        // checks fail with confusing numbers.
        ASSERT_EQ(texture.image.size(), size);
        parts.textures.push_back(texture);
    }
    auto camera = std::make_unique<Camera>();
    camera->keys.setKeys({{0, 0, CameraState{}}});
    t.cameras.push_back(std::move(camera));
    for (int i = 0; i < 2; ++i) {
        auto model = std::make_unique<Model>();
        model->geometry = 0;
        model->materials = {uint32_t(i)};
        model->children = {1};
        model->localTransform.setKeys({{0, 0, identity()}});
        t.models.push_back(std::move(model));
    }
    t.background.image = true;
    t.background.colour.setKeys({});
    t.playback.author = "An author of twenty chars";
    t.playback.web = "http://example.invalid/";
    t.playback.title = "Title of its";
    // The three texts have 25, 23 and 12 characters, and each ends in a zero byte, which makes 63.
    // Changing a text moves the settings offset below.
    ASSERT_EQ(t.playback.author.size() + t.playback.web.size() + t.playback.title.size() + 3, 63u);

    const std::vector<uint8_t> bytes = parts.write();
    SettingsNode settings;
    const PackageLayout layout = readBack(bytes, settings);
    EXPECT_EQ(layout.records[kGeometries], std::vector<uint64_t>{24});
    // The plain material takes 211 bytes and the textured ones 283 each, so the textures start at
    // 2961 + 211 + 283 + 283 = 3738.
    EXPECT_EQ(layout.records[kMaterials], (std::vector<uint64_t>{2961, 2961 + 211, 2961 + 211 + 283}));
    // Each step is 6 bytes and the image: 3738 + 6 + 18556 = 22300, then 22300 + 6 + 3477 = 25783.
    // The third ends at 28884, where the camera starts.
    EXPECT_EQ(layout.records[kTextures], (std::vector<uint64_t>{3738, 22300, 25783}));
    EXPECT_EQ(layout.records[kCameras], std::vector<uint64_t>{28884});
    // The camera's 69 bytes end at 28953. A model here takes 308: the 300 of one with a single
    // key, and 4 each for its one material and one child. Two of them end at 29569, the
    // background's offset.
    EXPECT_EQ(layout.records[kModels], (std::vector<uint64_t>{28953, 29261}));
    EXPECT_EQ(layout.background, 29569u);
    EXPECT_EQ(layout.ambient, 29574u);
    EXPECT_EQ(layout.theme, 29607u);
    EXPECT_EQ(layout.playback, 29611u);
    // The playback part is 75 bytes, the 63 of its texts and 12 of other fields.
    EXPECT_EQ(layout.settings, 29686u);
    EXPECT_EQ(layout.size, bytes.size());
}

TEST(PackageFormat, EveryFieldSurvivesAWriteAndReadBack) {
    SceneGuard guard;
    PackageParts parts;
    fillSmallScene(parts);
    // Reserved and seldom used fields get values that stand out, so that one dropped on the way
    // back cannot pass for a default.
    parts.tables.reservedFloat = 2.5f;
    parts.tables.showShadowVolumes = true;
    parts.tables.playback.reserved0 = 7;
    parts.tables.playback.reserved1 = 9;
    parts.tables.playback.pingPong = true;
    parts.tables.playback.shadowsUnavailable = true;
    parts.themeSelector = 2;
    const std::vector<uint8_t> first = parts.write();

    SettingsNode settings;
    const PackageLayout layout = readBack(first, settings, /*capture=*/true);
    const SceneTables& s = scene();
    EXPECT_EQ(layout.themeSelector, 2u);
    EXPECT_EQ(s.playback.title, "Small Scene");
    EXPECT_EQ(s.playback.framesPerSecond, 25u);
    EXPECT_TRUE(s.playback.pingPong);
    EXPECT_TRUE(s.showShadowVolumes);
    EXPECT_EQ(s.reservedFloat, 2.5f);
    ASSERT_EQ(s.models.size(), 2u);
    EXPECT_EQ(s.models[1]->parent, 0);
    EXPECT_EQ(s.geometries[0]->meshFrames[0].mesh->subMeshes[0].edges.size(), 3u);
    EXPECT_EQ(s.cameras[0]->name, "Main");
    EXPECT_EQ(readSetting(settings, "Theme/Dynamics/Objects"), 900);
    ASSERT_EQ(layout.textureRecords.size(), 1u);
    EXPECT_EQ(layout.textureRecords[0].image, parts.textures[0].image);

    // Written again from what was read: byte-identical.
    VectorOutputStream again;
    // Comparing the whole output also covers fields without a check of their own above, such as
    // the playback's reserved numbers. A value changed or lost in reading would alter the second
    // writing.
    writePackage(again, s, layout.textureRecords, layout.themeSelector, settings);
    EXPECT_EQ(again.bytes(), first);
}

TEST(PackageFormat, ATruncatedPackageFailsWithTheOffsetWhereItEnded) {
    SceneGuard guard;
    PackageParts parts;
    fillSmallScene(parts);
    const std::vector<uint8_t> whole = parts.write();
    // Steps of 7 only sample the cuts, since the point here is the offset reported. It may not lie
    // beyond the cut, where there was nothing left to read.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
        MemoryInputStream stream(part);
        SettingsNode settings;
        try {
            readPackage(stream, settings);
            // Reached only if no exception came. It records the failure and lets the loop go on to
            // the other cuts.
            ADD_FAILURE() << "accepted a package cut at " << cut;
        } catch (const PackageError& e) {
            EXPECT_LE(e.offset(), cut);
        }
    }
}

TEST(PackageFormat, FormatTagOtherThanJpegSelectsPng) {
    SceneGuard guard;
    PackageParts parts;
    fillMinimal(parts);
    TextureRecord texture;
    // Zeros are simply a tag that is not JPEG's; no tag for PNG is needed.
    texture.formatTag = {0, 0, 0, 0};
    texture.image = encodePng(2, 2, 0 /* grey */, {0, 85, 170, 255});
    parts.textures.push_back(texture);
    SettingsNode settings;
    const PackageLayout layout = readBack(parts.write(), settings);
    EXPECT_EQ(layout.records[kTextures], std::vector<uint64_t>{24});
    ASSERT_EQ(scene().textures.size(), 1u);
    EXPECT_EQ(scene().textures[0]->width, 2u);
    // One grey channel must stay one channel, and not be widened to colour.
    EXPECT_EQ(scene().textures[0]->format, kLuminance);
}

// Strings end at their zero byte and nowhere else: texts far longer than any
// buffer read back whole in every kind of string field.
TEST(PackageFormat, LongStringsReadBackInEveryField) {
    SceneGuard guard;
    PackageParts parts;
    fillSmallScene(parts);
    // Changes one letter every 4099 characters, a distance that fits no power-of-two buffer, so a
    // dropped or repeated block shows. As 4099 leaves 4 when divided by 7, text('a', ...) gets a,
    // e, b, f, c, g, d in turn.
    const auto text = [](char first, size_t length) {
        std::string value(length, 'x');
        for (size_t i = 0; i < length; i += 4099) value[i] = char(first + i % 7);
        return value;
    };
    parts.tables.playback.title = text('a', 70 * 1024);
    parts.tables.playback.author = text('h', 150 * 1024);
    parts.tables.cameras[0]->name = text('o', 66 * 1024);
    parts.settings.path("Theme/Notes").setString(text('v', 300 * 1024));
    // Here the setting's name is the long string, not its value. It holds no slash, which would
    // split it into levels.
    parts.settings.path(text('A', 80 * 1024)).setInteger(5);
    const std::vector<uint8_t> bytes = parts.write();

    // A fresh node, so that the values compared below come from the bytes and not from
    // parts.settings.
    SettingsNode settings;
    readBack(bytes, settings);
    EXPECT_EQ(scene().playback.title, parts.tables.playback.title);
    EXPECT_EQ(scene().playback.author, parts.tables.playback.author);
    EXPECT_EQ(scene().cameras[0]->name, parts.tables.cameras[0]->name);
    EXPECT_EQ(settings.path("Theme/Notes").string(), parts.settings.path("Theme/Notes").string());
    // Calling text() again with the same arguments builds the same name, so the lookup succeeds
    // only if it was read back whole.
    EXPECT_EQ(readSetting(settings, text('A', 80 * 1024)), 5);
}
