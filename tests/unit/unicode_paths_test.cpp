// Files named with characters outside the ANSI code page. Inside the programs
// a path is UTF-8; each of these opens, creates or lists a file by such a
// name and checks that the name on disk is the one given. On Windows
// (vantolux_tests.exe under Wine, ANSI code page 1252) a narrow call would
// look for the UTF-8 bytes read as 1252 text ("Ð—Ð¸Ð¼Ð°" for "Зима") and
// fail or make another file; on Linux the names are bytes either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Log.h"
#include "inspect/Inspect.h"
#include "io/PackageFile.h"
#include "pack/PackCommand.h"
#include "pack/gltf/PngBytes.h"
#include "render/FramePng.h"
#include "support/GltfBuilder.h"
#include "support/TestSupport.h"
#include "view/ViewScene.h"

namespace vantolux {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* label;
    const char* folder;
    const char* file;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

const NameCase kNames[] = {
    {"Cyrillic", "Зима", "снег"},
    {"Chinese", "雪景", "雪"},
    {"LatinWithSpaces", "José é", "scène 1"},
    {"BeyondTheBasicPlane", "Ω 𝄞", "𝄞"},  // a surrogate pair in UTF-16
};

// A fresh folder named `name` under one of the temporary folder, removed with
// the object; paths in and out are UTF-8.
class NamedFolder {
public:
    explicit NamedFolder(const std::string& name) {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("vantolux-unicode-" + std::to_string(random()));
        folder_ = root_ / utf8Path(name);
        fs::create_directories(folder_);
    }
    ~NamedFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string path(const std::string& file) const { return pathText(folder_ / utf8Path(file)); }
    // The names in the folder as they are on disk.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            out.push_back(pathText(entry.path().filename()));
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    fs::path root_;
    fs::path folder_;
};

std::string readText(const std::string& path) {
    const FileHandle file = openFile(path, "rb");
    if (!file) return "(cannot open " + path + ")";
    std::string text;
    char buffer[256];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, got);
    return text;
}

void writeText(const std::string& path, const std::string& text) {
    const FileHandle file = openFile(path, "wb");
    ASSERT_TRUE(file) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
}

class UnicodePaths : public ::testing::TestWithParam<NameCase> {
protected:
    NamedFolder folder{GetParam().folder};
    std::string name(const char* extension) const { return std::string(GetParam().file) + extension; }
};

TEST_P(UnicodePaths, OpenFileCreatesReadsAndNamesTheFileAsGiven) {
    const std::string path = folder.path(name(".txt"));
    writeText(path, "snow");
    EXPECT_EQ(folder.names(), std::vector<std::string>{name(".txt")});
    EXPECT_EQ(readText(path), "snow");
    // The same file through std::filesystem, and the path back as UTF-8.
    std::error_code error;
    EXPECT_EQ(fs::file_size(utf8Path(path), error), 4u);
    EXPECT_EQ(pathText(utf8Path(path)), path);
    const std::string file = name(".txt");
    EXPECT_EQ(utf8Path(path).filename(), fs::path(std::u8string(file.begin(), file.end())));
    // A missing file is null with errno set, not another file opened.
    errno = 0;
    EXPECT_FALSE(openFile(folder.path(name(".gone")), "rb"));
    EXPECT_NE(errno, 0);
}

TEST_P(UnicodePaths, TheLogOpensItsFileByName) {
    test::LogCapture capture;
    const std::string path = folder.path(name(".log"));
    Log::open(path.c_str());
    ASSERT_TRUE(Log::isOpen());
    Log::message("a line");
    Log::close();
    EXPECT_EQ(readText(path), "a line\r\n");
}

TEST_P(UnicodePaths, AFrameIsWrittenUnderItsName) {
    const std::vector<uint8_t> rgba(2 * 2 * 4, 200);
    std::string failure;
    ASSERT_TRUE(render::writeRgbPng(folder.path(name("-00001.png")), 2, 2, rgba.data(), failure)) << failure;
    EXPECT_EQ(folder.names(), std::vector<std::string>{name("-00001.png")});
    EXPECT_EQ(readText(folder.path(name("-00001.png"))).substr(1, 3), "PNG");
}

// A scene description and its picture, packed into a package and a saver
// there, which the runtime's reader, the inspector and the live view open.
TEST_P(UnicodePaths, ScenesPackagesAndSaversThere) {
    const std::vector<uint8_t> png = pack::gltf::pngBytes(1, 1, {10, 20, 30, 255});
    test::writeFile(utf8Path(folder.path(name(".png"))), png);
    test::writeFile(utf8Path(folder.path(name(".json"))),
                    R"({"theme": "Logo", "playback": {"fps": 10}, "textures": [{"image": ")" + name(".png") + R"("}],
                        "geometries": [{"primitive": {"type": "box"}}], "materials": [{"diffuse": [1, 0, 0]}],
                        "models": [{"geometry": 0}]})");
    test::writeFile(utf8Path(folder.path("runtime.exe")), std::string("MZ stands in for the runtime"));
    std::ostringstream out, err;
    ASSERT_EQ(pack::runPack({folder.path(name(".json")), "-o", folder.path(name(".vtx"))}, out, err), 0) << err.str();
    ASSERT_EQ(pack::runPack({folder.path(name(".json")), "-o", folder.path(name(".scr")), "--runtime",
                             folder.path("runtime.exe")},
                            out, err),
              0)
        << err.str();
    std::vector<std::string> written{name(".json"), name(".png"), name(".scr"), name(".vtx"), "runtime.exe"};
    std::sort(written.begin(), written.end());
    EXPECT_EQ(folder.names(), written);

    for (const char* extension : {".vtx", ".scr"}) {
        SCOPED_TRACE(extension);
        const PackageLocation location = openPackage(folder.path(name(extension)));
        EXPECT_TRUE(location.file);
        EXPECT_GT(location.inflatedSize, 0u);
        std::ostringstream report, problems;
        EXPECT_EQ(inspect::runInspect({folder.path(name(extension))}, report, problems), 0) << problems.str();
        const view::LoadedScene loaded = view::loadViewScene(folder.path(name(extension)), {});
        EXPECT_EQ(loaded.error, "");
        EXPECT_TRUE(loaded.tables);
    }
    // The view packs the description itself and follows the picture by its name.
    const view::LoadedScene loaded = view::loadViewScene(folder.path(name(".json")), {});
    EXPECT_EQ(loaded.error, "");
    EXPECT_NE(std::find(loaded.files.begin(), loaded.files.end(), utf8Path(folder.path(name(".png")))),
              loaded.files.end());
}

// A .gltf with its buffer and image in files of their own: the parser's file
// callbacks open them by the names the document gives (one escaped in the URI).
TEST_P(UnicodePaths, GltfFilesReadTheirBuffersAndImages) {
    test::GltfBuilder b;
    const int material = b.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
    b.addNode({{"mesh", b.addSquareMesh(material)}});
    b.doc["images"] = {{{"uri", name("%20image.png")}}};
    b.doc["textures"] = {{{"source", 0}}};
    test::writeFile(utf8Path(folder.path(name(" image.png"))), pack::gltf::pngBytes(1, 1, {10, 20, 30, 255}));
    test::writeFile(utf8Path(folder.path(name(".bin"))), b.bin);
    test::writeFile(utf8Path(folder.path(name(".gltf"))), b.gltf(name(".bin")));

    const view::LoadedScene loaded = view::loadViewScene(folder.path(name(".gltf")), {});
    EXPECT_EQ(loaded.error, "");
    for (const std::string& file : {name(".gltf"), name(".bin"), name(" image.png")})
        EXPECT_NE(std::find(loaded.files.begin(), loaded.files.end(), utf8Path(folder.path(file))), loaded.files.end())
            << file;
    std::ostringstream out, err;
    EXPECT_EQ(pack::runPack({folder.path(name(".gltf")), "-o", folder.path(name(".vtx"))}, out, err), 0) << err.str();
    EXPECT_TRUE(openPackage(folder.path(name(".vtx"))).file);
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodePaths, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

} // namespace
} // namespace vantolux
