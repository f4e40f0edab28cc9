#pragma once
// Small helpers shared by the unit tests: temporary files, a clean scene per
// test, and tiny packages built with the real writer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/SceneTables.h"
#include "scene/TextureRecord.h"
#include "settings/SettingsNode.h"

namespace vantolux::test {

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& name = "file.bin");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    void write(const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> read() const;

private:
    std::filesystem::path dir_;
    std::string path_;
};

// Clears the program-wide scene tables before and after a test.
class SceneGuard {
public:
    SceneGuard() { reset(); }
    ~SceneGuard() { reset(); }
    static void reset();
};

// A complete small scene in a SceneTables of its own, ready for the writer.
struct PackageParts {
    SceneTables tables;
    std::vector<TextureRecord> textures;
    uint32_t themeSelector = 0;
    SettingsNode settings;

    std::vector<uint8_t> write() const;
};

// The smallest valid package: empty tables, a background colour key, one
// ambient key, frame count 1, a root settings node of kind 1.
void fillMinimal(PackageParts& parts);
// A scene with one textured, animated model hierarchy: one geometry with a
// sub-mesh, a material using a PNG texture, a camera, a light and two models.
void fillSmallScene(PackageParts& parts);

// Encoded test images made in memory. `interlace` is a PNG_INTERLACE_*
// value; a palette image gets a fixed palette of 1 << bitDepth colours.
std::vector<uint8_t> encodePng(uint32_t width, uint32_t height, int colourType, const std::vector<uint8_t>& pixels,
                               int bitDepth = 8, int interlace = 0);
std::vector<uint8_t> encodeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                int quality = 90);

// Any colour space libjpeg writes (`colourSpace` is a J_COLOR_SPACE, for
// example JCS_CMYK); `adobeMarker` adds the APP14 marker with which Adobe's
// programs say their CMYK inks are stored inverted; `progressive` writes
// libjpeg's standard progressive scans.
std::vector<uint8_t> encodeJpegIn(uint32_t width, uint32_t height, int components, int colourSpace,
                                  const std::vector<uint8_t>& pixels, int quality, bool adobeMarker,
                                  bool progressive = false);

std::vector<uint8_t> bytesOf(const std::string& s);

// Sends the log's console echo to a temporary file while the object lives,
// starting from a clean log (no file, no indentation), so a test can check
// the lines an operation writes.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything echoed so far, exactly as written.
    std::string text() const;
    // The same, split into lines without their "\r\n" (tabs kept).
    std::vector<std::string> lines() const;

private:
    std::FILE* file_;
};

} // namespace vantolux::test
