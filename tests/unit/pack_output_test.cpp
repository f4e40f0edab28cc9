// vantolux-pack as a command: its outputs (container, screen saver, raw
// package, sync-flushed stream), the image files it embeds, and its exit
// statuses.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>


#include "inspect/Inspect.h"
#include "io/PackageFile.h"
#include "pack/ImageFiles.h"
#include "pack/PackCommand.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using pack::runPack;

using PackRun = test::ToolRun;

// Hands the command function itself to the test runner, so its exit status, standard output and
// standard error come back as values that each test can compare.
PackRun pack(const std::vector<std::string>& arguments) { return test::runTool(runPack, arguments); }

// A scene file with one texture, in a folder of its own.
class SceneFolder {
public:
    // scene_ comes first because file() derives each path from it. The scene names its picture as
    // plain "a.png", so the picture has to lie in the same folder as the scene file.
    SceneFolder() : scene_("scene.json") {
        // 48 bytes are 4 × 4 pixels of three samples each.
        test::writeBytes(file("a.png"), test::encodePng(4, 4, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(48, 77)));
        writeScene(R"({"theme": "Logo", "textures": [{"image": "a.png"}], "materials": [{"diffuseTexture": 0}],
                       "geometries": [{"primitive": {"type": "box"}}], "models": [{"geometry": 0}],
                       "settings": {"Theme": {"Logo": {"Speed": 250}}}})");
    }
    // Replaces the whole scene text and leaves the other files in the folder, so a test can run
    // one bad scene after another. A later package() sees the new text.
    void writeScene(const std::string& text) const { test::writeBytes(scene_.path(), test::bytesOf(text)); }
    // Only builds a path beside the scene file. The file need not exist, which is why tests use it
    // for outputs and for names that are meant to be missing.
    std::string file(const std::string& name) const {
        return (std::filesystem::path(scene_.path()).parent_path() / name).string();
    }
    const std::string& scene() const { return scene_.path(); }

    // The expected package, built through the library calls without going through the command
    // line. The scene file is read again on every call, so the result matches the text written
    // last.
    std::vector<uint8_t> package() const {
        test::SceneGuard guard;
        pack::AuthoredScene authored;
        pack::loadSceneFile(scene_.path(), authored);
        return pack::packageBytes(authored);
    }

private:
    test::TempFile scene_;
};

TEST(PackCommand, WritesABareContainerThatTheRuntimeChainReads) {
    test::SceneGuard guard;
    SceneFolder folder;
    const PackRun run = pack({folder.scene(), "-o", folder.file("out.vtx")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    const std::vector<uint8_t> written = test::readBytes(folder.file("out.vtx"));
    // Byte equality means that packing the same scene twice must give the same bytes. Anything
    // that varies from run to run, such as a time stamp, would break this and the other
    // comparisons with package().
    EXPECT_EQ(written, compressPackage(folder.package()));

    const inspect::InspectResult result = inspect::inspectFile(folder.file("out.vtx"), false);
    EXPECT_EQ(result.exitStatus(), 0) << result.report.dump(1);
    // The scene gives its theme by name, "Logo"; the report gives the number it was packed as.
    EXPECT_EQ(result.report["theme"], 2);
    // The reported size is that of the inflated package, not of the file on disk.
    EXPECT_EQ(result.report["size"], folder.package().size());
}

TEST(PackCommand, RuntimeOutputIsTheRuntimeFollowedByTheContainer) {
    test::SceneGuard guard;
    SceneFolder folder;
    std::vector<uint8_t> runtime(5000);
    // The bytes run 3, 10, 17 and so on, repeating only after 256, so a shifted or cut copy shows
    // up in the comparison below. They do not form a Windows program either, so no certificate
    // table is looked for and the runtime is copied as it is.
    for (size_t i = 0; i < runtime.size(); ++i) runtime[i] = uint8_t(i * 7 + 3);
    test::writeBytes(folder.file("runtime"), runtime);
    // The saver's execute permission is checked further down, so the runtime must have it first.
    ASSERT_EQ(chmod(folder.file("runtime").c_str(), 0755), 0);

    const PackRun run = pack({folder.scene(), "--runtime", folder.file("runtime"), "-o", folder.file("saver")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> saver = test::readBytes(folder.file("saver"));
    const std::vector<uint8_t> container = compressPackage(folder.package());
    // An exact sum: no padding or header may stand between the runtime and the container.
    ASSERT_EQ(saver.size(), runtime.size() + container.size());
    EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), saver.begin()));
    EXPECT_TRUE(std::equal(container.begin(), container.end(), saver.begin() + runtime.size()));

    struct stat status {};
    ASSERT_EQ(stat(folder.file("saver").c_str(), &status), 0);
    EXPECT_TRUE(status.st_mode & S_IXUSR);  // still a program

    const PackageLocation location = openPackage(folder.file("saver"));
    // The file is runtime, compressed data, trailer. Taking the last two from the file size leaves
    // the offset at which the container starts, here 5000.
    EXPECT_EQ(location.fileSize - kPackageTrailerSize - location.compressedSize, runtime.size());
    const inspect::InspectResult result = inspect::inspectFile(folder.file("saver"), false);
    EXPECT_EQ(result.exitStatus(), 0) << result.report.dump(1);
    EXPECT_EQ(result.report["containerOffset"], runtime.size());
}

TEST(PackCommand, RawWritesTheInflatedPackage) {
    SceneFolder folder;
    const PackRun run = pack({folder.scene(), "-o", folder.file("out.pkg"), "--raw"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With --raw the file is the package alone: neither compressed nor followed by a trailer.
    EXPECT_EQ(test::readBytes(folder.file("out.pkg")), folder.package());
}

// Inflates a container's zlib stream by hand: how far it goes and how it ends.
struct Inflated {
    std::vector<uint8_t> bytes;
    // zlib's return code from the single inflate call. It is what tells a finished stream from one
    // that was only flushed.
    int lastResult;
};

// Expects a bare container, with the zlib stream at offset 0 and at least a whole trailer at the
// end. A saver would not do, because its runtime comes first.
Inflated inflateContainer(const std::vector<uint8_t>& container) {
    const uint8_t* trailer = container.data() + container.size() - kPackageTrailerSize;
    // The trailer opens with the compressed size, lowest byte first: 34 12 00 00 reads as 0x1234.
    // Each byte is widened before its shift, since a plain byte would become a signed int and a
    // high last byte would run into the sign bit.
    const uint32_t compressed = uint32_t(trailer[0]) | uint32_t(trailer[1]) << 8 | uint32_t(trailer[2]) << 16 |
                                uint32_t(trailer[3]) << 24;
    Inflated out;
    // The output must fit in this 1 MiB, because inflate is called once and not in a loop. A
    // larger package would come out cut short and fail the comparison.
    out.bytes.resize(1 << 20);
    // Zeroed allocator fields make zlib use its default allocation functions, so they must be
    // clear before inflateInit.
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(container.data());
    // Stops the input before the trailer, which is not part of the stream.
    z.avail_in = compressed;
    z.next_out = out.bytes.data();
    z.avail_out = uInt(out.bytes.size());
    // Z_STREAM_END needs a final block and a matching checksum. Z_OK only says that progress was
    // made, which is all a flushed stream can give.
    out.lastResult = inflate(&z, Z_SYNC_FLUSH);
    // Shrinks the buffer to what was really written, so that it can be compared with the package
    // directly.
    out.bytes.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

TEST(PackCommand, SyncFlushOutputInflatesCompletelyWithoutAFinalBlock) {
    test::SceneGuard guard;
    SceneFolder folder;
    ASSERT_EQ(pack({folder.scene(), "-o", folder.file("flushed.vtx"), "--sync-flush"}).status, 0);
    ASSERT_EQ(pack({folder.scene(), "-o", folder.file("finished.vtx")}).status, 0);

    const Inflated flushed = inflateContainer(test::readBytes(folder.file("flushed.vtx")));
    EXPECT_EQ(flushed.bytes, folder.package());
    EXPECT_EQ(flushed.lastResult, Z_OK);  // every byte out, but the stream never ends
    const Inflated finished = inflateContainer(test::readBytes(folder.file("finished.vtx")));
    EXPECT_EQ(finished.bytes, folder.package());
    EXPECT_EQ(finished.lastResult, Z_STREAM_END);

    // The reading side has to accept the stream without an end as well, not only the inflate call
    // above.
    const inspect::InspectResult result = inspect::inspectFile(folder.file("flushed.vtx"), false);
    EXPECT_EQ(result.exitStatus(), 0) << result.report.dump(1);
}

TEST(PackCommand, UsageErrorsExitWithTwo) {
    SceneFolder folder;
    // In turn: no arguments, no output, -o without its value, an unknown option, two inputs, --raw
    // with each of the two options it excludes, and no input. An input alone fails here because
    // runPack is given no tool path; runPackFrom, which gets one, makes a saver from it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {folder.scene()},
        {folder.scene(), "-o"},
        {folder.scene(), "-o", folder.file("x"), "--frobnicate"},
        {folder.scene(), folder.scene(), "-o", folder.file("x")},
        {folder.scene(), "-o", folder.file("x"), "--raw", "--runtime", folder.scene()},
        {folder.scene(), "-o", folder.file("x"), "--raw", "--sync-flush"},
        {"-o", folder.file("x")},
    };
    for (const auto& arguments : cases) {
        const PackRun run = pack(arguments);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    // Several of the cases name x as their output, so arguments must be judged before anything is
    // written.
    EXPECT_FALSE(std::filesystem::exists(folder.file("x")));
    // Help that was asked for goes to standard output with status 0; the same usage text after a
    // mistake goes to standard error.
    const PackRun help = pack({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

TEST(PackCommand, AnInputAloneBecomesASaverNextToItWithTheRuntimeBesideTheTool) {
    // These calls only work on the path text, so none of the files has to exist. The tool's own
    // name decides the system: with .exe, in either letter case, output and runtime end in .scr;
    // otherwise they have no extension.
    EXPECT_EQ(pack::saverBesideInput("/s/tentacle.glb", "/tools/vantolux-pack").output, "/s/tentacle");
    EXPECT_EQ(pack::saverBesideInput("/s/tentacle.glb", "/tools/vantolux-pack").runtime, "/tools/vantolux");
    EXPECT_EQ(pack::saverBesideInput("C:/s/scene.json", "C:/tools/vantolux-pack.EXE").output, "C:/s/scene.scr");
    EXPECT_EQ(pack::saverBesideInput("C:/s/scene.json", "C:/tools/vantolux-pack.exe").runtime, "C:/tools/vantolux.scr");
    // Dropping the extension from "/s/scene" would leave the input's own name, and the saver would
    // overwrite the scene. The suffix keeps the two apart.
    EXPECT_EQ(pack::saverBesideInput("/s/scene", "/tools/vantolux-pack").output, "/s/scene-saver");

    test::SceneGuard guard;
    SceneFolder folder;
    std::vector<uint8_t> runtime(3000, 0x90);
    test::writeBytes(folder.file("vantolux"), runtime);
    ASSERT_EQ(chmod(folder.file("vantolux").c_str(), 0755), 0);
    // Binds the tool's path, the one thing runPackFrom needs beyond the arguments. No file of that
    // name is created; only its folder matters for finding the runtime.
    const auto tool = [&](const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
        return pack::runPackFrom(arguments, out, err, folder.file("vantolux-pack"));
    };
    PackRun run = test::runTool(tool, {folder.scene()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Wrote the screen saver " + folder.file("scene")), std::string::npos) << run.out;
    const std::vector<uint8_t> saver = test::readBytes(folder.file("scene"));
    ASSERT_GT(saver.size(), runtime.size());
    EXPECT_TRUE(std::equal(runtime.begin(), runtime.end(), saver.begin()));
    EXPECT_EQ(openPackage(folder.file("scene")).fileSize, saver.size());

    // The shipped name beside the tool wins over the built one, on both systems.
    std::vector<uint8_t> shipped(2000, 0xCC);
    // Differs from the first runtime in both length and filling, so the start of the saver shows
    // which of the two was used.
    test::writeBytes(folder.file("vantolux-runtime.bin"), shipped);
    EXPECT_EQ(pack::saverBesideInput(folder.scene(), folder.file("vantolux-pack")).runtime,
              folder.file("vantolux-runtime.bin"));
    EXPECT_EQ(pack::saverBesideInput(folder.scene(), folder.file("vantolux-pack.exe")).runtime,
              folder.file("vantolux-runtime.bin"));
    // Writes to the same output as the first run, so an existing saver must be replaced.
    run = test::runTool(tool, {folder.scene()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> fromShipped = test::readBytes(folder.file("scene"));
    ASSERT_GT(fromShipped.size(), shipped.size());
    EXPECT_TRUE(std::equal(shipped.begin(), shipped.end(), fromShipped.begin()));
    // Both names have to go before the tool can report that no runtime is there; with either one
    // left it would still pack.
    std::filesystem::remove(folder.file("vantolux-runtime.bin"));

    std::filesystem::remove(folder.file("vantolux"));
    run = test::runTool(tool, {folder.scene()});
    // Status 1 and not 2: the arguments were well formed, but something they depend on is missing.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no runtime beside the tool"), std::string::npos) << run.err;
}

TEST(PackCommand, BadInputExitsWithOneAndSaysWhere) {
    test::SceneGuard guard;
    SceneFolder folder;
    // The two empty models are valid and push the faulty one to index 2, so the message must count
    // from 0. A JSON true must not pass as the integer 1.
    folder.writeScene(R"({"models": [{}, {}, {"parent": true}]})");
    PackRun run = pack({folder.scene(), "-o", folder.file("x")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, folder.scene() + ": models[2].parent: expected an integer\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("x")));

    folder.writeScene("{\"models\": [\n");
    run = pack({folder.scene(), "-o", folder.file("x")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not valid JSON: parse error at line 2"), std::string::npos) << run.err;

    run = pack({folder.file("missing.json"), "-o", folder.file("x")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos);

    // An empty object is a valid scene, so the two failures below can only come from the runtime
    // and the output path.
    folder.writeScene("{}");
    run = pack({folder.scene(), "-o", folder.file("x"), "--runtime", folder.file("no-runtime")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no-runtime"), std::string::npos);

    // The command does not create missing folders for its output.
    run = pack({folder.scene(), "-o", folder.file("no-such-folder/x")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos);
}

TEST(PackCommand, WarningsGoToStandardErrorAndStillPack) {
    test::SceneGuard guard;
    SceneFolder folder;
    folder.writeScene(R"({"ambient": []})");
    const PackRun run = pack({folder.scene(), "-o", folder.file("x")});
    EXPECT_EQ(run.status, 0);
    // The whole of standard error is compared, so a second warning or any progress text there
    // would fail the test.
    EXPECT_EQ(run.err, folder.scene() + ": warning: ambient track has no keys\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("x")));
}

// Inserts a chunk after IHDR (which is always 8 + 25 bytes into the file).
std::vector<uint8_t> withChunk(const std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    const size_t length = data.size();
    // A PNG chunk is a four-byte length, a four-byte type, the data and a four-byte CRC: 12 bytes
    // around the data.
    std::vector<uint8_t> chunk(12 + length);
    std::copy_n(type, 4, chunk.begin() + 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    // The CRC covers the type and the data but not the length field, hence the start at offset 4.
    const uLong crc = crc32(0, chunk.data() + 4, uInt(4 + length));
    // PNG stores numbers highest byte first, so a length of 6 becomes 00 00 00 06. The CRC goes
    // right behind the data, at 8 + length.
    for (int i = 0; i < 4; ++i) {
        chunk[i] = uint8_t(length >> (24 - 8 * i));
        chunk[8 + length + i] = uint8_t(crc >> (24 - 8 * i));
    }
    std::vector<uint8_t> out(png.size() + chunk.size());
    // Directly behind IHDR is a legal place for tRNS, which has to come before the image data.
    auto at = std::copy(png.begin(), png.begin() + 33, out.begin());
    at = std::copy(chunk.begin(), chunk.end(), at);
    std::copy(png.begin() + 33, png.end(), at);
    return out;
}

TEST(PackImages, OpaqueByDefaultUnlessThePictureCanBeSeenThrough) {
    const std::vector<uint8_t> rgb = test::encodePng(2, 2, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(12, 1));
    // Every sample is 1, so the alpha pictures are nearly invisible. The tRNS data is three 16-bit
    // samples of value 1, the very colour that fills the RGB picture.
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        bool transparent;
        pack::ImageKind kind;
    } cases[] = {
        {"rgb", rgb, false, pack::ImageKind::kPng},
        {"grey", test::encodePng(2, 2, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(4, 1)), false, pack::ImageKind::kPng},
        {"rgba", test::encodePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, std::vector<uint8_t>(16, 1)), true,
         pack::ImageKind::kPng},
        {"grey+alpha", test::encodePng(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, std::vector<uint8_t>(8, 1)), true,
         pack::ImageKind::kPng},
        {"rgb+tRNS", withChunk(rgb, "tRNS", {0, 1, 0, 1, 0, 1}), true, pack::ImageKind::kPng},
        {"jpeg", test::encodeJpeg(8, 8, 3, std::vector<uint8_t>(192, 1)), false, pack::ImageKind::kJpeg},
    };
    for (const auto& c : cases) {
        pack::ImageFacts facts{};
        // checkImage reports success as an empty text, and facts is filled in from the picture.
        EXPECT_EQ(pack::checkImage(c.image, facts), "") << c.name;
        EXPECT_EQ(facts.hasTransparency, c.transparent) << c.name;
        EXPECT_EQ(facts.kind, c.kind) << c.name;
    }

    // Through the scene description: the default follows, an explicit flag wins.
    test::SceneGuard guard;
    SceneFolder folder;
    test::writeBytes(folder.file("t.png"), withChunk(rgb, "tRNS", {0, 1, 0, 1, 0, 1}));
    test::writeBytes(folder.file("p.jpg"), test::encodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 1)));
    // The same transparent picture is used twice, so the explicit flag alone accounts for the
    // difference between textures 0 and 1.
    folder.writeScene(R"({"textures": [{"image": "t.png"}, {"image": "t.png", "opaque": true}, {"image": "p.jpg"}]})");
    pack::AuthoredScene authored;
    pack::loadSceneFile(folder.scene(), authored);
    EXPECT_FALSE(authored.textures[0].opaque);
    EXPECT_TRUE(authored.textures[1].opaque);
    EXPECT_TRUE(authored.textures[2].opaque);
    EXPECT_TRUE(authored.textures[2].isJpeg());
    EXPECT_FALSE(authored.textures[0].isJpeg());
}

// The runtime finds where an embedded image ends only by decoding it, so
// anything but one whole file would shift every later record.
TEST(PackImages, RefusesFilesThatAreNotOneWholeImage) {
    const std::vector<uint8_t> png = test::encodePng(2, 2, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(12, 1));
    const std::vector<uint8_t> jpeg = test::encodeJpeg(8, 8, 3, std::vector<uint8_t>(192, 1));
    std::vector<uint8_t> pngWithTail = png, jpegWithTail = jpeg;
    pngWithTail.insert(pngWithTail.end(), {1, 2, 3});
    jpegWithTail.push_back(0);
    std::vector<uint8_t> damagedPng = png;
    // The last 12 bytes are IEND and the 4 before them the CRC of IDAT, so 20 from the end is
    // still data. The chunk lengths stay intact, and a check that only walks from chunk to chunk
    // would not notice.
    damagedPng[damagedPng.size() - 20] ^= 0xFF;  // inside the IDAT data
    std::vector<uint8_t> noHeader = png;
    // The first chunk's type stands at offset 12, behind the 8-byte signature and the 4-byte
    // length. Overwriting it leaves a file whose first chunk is not IHDR.
    std::copy_n("IDAT", 4, noHeader.begin() + 12);
    // problem is a piece of the expected message, not all of it. Cutting 5 bytes from the PNG ends
    // it inside IEND; cutting 2 from the JPEG removes exactly its end marker FF D9. A JPEG with a
    // tail gets the same complaint, as it no longer ends with that marker.
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        const char* problem;
    } cases[] = {
        {"truncated png", std::vector<uint8_t>(png.begin(), png.end() - 5), "truncated"},
        {"png + tail", pngWithTail, "3 bytes follow"},
        {"png without IHDR", noHeader, "IHDR"},
        {"truncated jpeg", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 2), "FF D9"},
        {"jpeg + tail", jpegWithTail, "FF D9"},
        {"text", test::bytesOf("GIF89a, or so"), "not a PNG or JPEG"},
        {"empty", {}, "not a PNG or JPEG"},
        {"signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), "truncated"},
        // 0 is libjpeg's JCS_UNKNOWN: two components the runtime has no format for.
        {"jpeg with two components", test::encodeJpegIn(8, 8, 2, 0, std::vector<uint8_t>(128, 1), 90, false),
         "the image cannot be used"},
        {"png with a damaged data chunk", damagedPng, "the image cannot be used"},
    };
    for (const auto& c : cases) {
        pack::ImageFacts facts{};
        const std::string problem = pack::checkImage(c.image, facts);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }

    SceneFolder folder;
    // The same refusal through the command: the message must name the texture entry at fault, not
    // just the picture.
    test::writeBytes(folder.file("cut.png"), std::vector<uint8_t>(png.begin(), png.end() - 5));
    folder.writeScene(R"({"textures": [{"image": "cut.png"}]})");
    const PackRun run = pack({folder.scene(), "-o", folder.file("x")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("textures[0].image: '"), std::string::npos) << run.err;
}

} // namespace
} // namespace vantolux
