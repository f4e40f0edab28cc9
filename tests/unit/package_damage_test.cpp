/*
 * Damages a valid package by cutting it short and by changing bytes, then reads it as the runtime
 * does. One fixture package feeds the tests, and load() sorts each result into error, invalid or
 * valid while checking that reported failures begin with an offset. The container test compresses
 * the package first and goes through a real file and the inflating streams. What is read lands in
 * the shared scene(), so each attempt makes its own SceneGuard.
 */
#include <gtest/gtest.h>

#include <random>

#include "io/MemoryInputStream.h"
#include "base/PackageError.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "scene/PackageReader.h"
#include "scene/PackageValidation.h"
#include "scene/PackageWriter.h"
#include "base/Log.h"
#include "support/TestSupport.h"

using namespace vantolux;
using namespace vantolux::test;

namespace {

// A small scene with both image formats, so damage reaches the decoders too.
std::vector<uint8_t> damageFixture() {
    PackageParts parts;
    fillSmallScene(parts);
    TextureRecord jpeg;
    jpeg.formatTag = {'J', 'P', 'E', 'G'};
    std::vector<uint8_t> rgb(8 * 8 * 3);
    // The values wrap at 256, which gives the decoder varied pixels and not one flat colour.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    jpeg.image = encodeJpeg(8, 8, 3, rgb);
    parts.textures.push_back(jpeg);
    // The small scene brings one texture at index 0, so the JPEG just added is number 1. The
    // material points to it so that the new texture is in use.
    parts.tables.materials[0]->textures[0] = 1;
    return parts.write();
}

// The values index the outcomes array below, so they must stay 0 to 2, or that array must grow
// with them.
enum class Outcome { kError, kInvalid, kValid };

// Reads a package the way the runtime does and classifies the result; every
// failure must be a PackageError or validation problems carrying an offset.
Outcome load(InputStream& stream) {
    SceneGuard guard;
    SettingsNode settings;
    try {
        const PackageLayout layout = readPackage(stream, settings);
        const auto problems = validatePackage(scene(), layout);
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        for (const std::string& problem : problems) EXPECT_EQ(problem.rfind("offset ", 0), 0u) << problem;
        return problems.empty() ? Outcome::kValid : Outcome::kInvalid;
    } catch (const PackageError& e) {
        // Only PackageError is caught. Another kind of exception leaves load() and fails the test.
        EXPECT_EQ(std::string(e.what()).rfind("offset ", 0), 0u) << e.what();
        return Outcome::kError;
    }
}

class PackageDamage : public ::testing::Test {
protected:
    // Hundreds of damaged packages would flood the console with log lines. TearDown turns it back
    // on for the tests that follow.
    void SetUp() override { Log::setConsole(nullptr); }
    void TearDown() override { Log::setConsole(stdout); }
    std::vector<uint8_t> package = damageFixture();
};

} // namespace

// The baseline for the others: if the undamaged package failed, an error after damage would prove
// nothing.
TEST_F(PackageDamage, TheFixtureItselfIsValid) {
    MemoryInputStream stream(package);
    EXPECT_EQ(load(stream), Outcome::kValid);
}

TEST_F(PackageDamage, TruncationAtEveryOffsetIsAnError) {
    // Runs from an empty stream to one that lacks just its last byte. Each must be an error while
    // reading, not merely problems found by validation, so even the end of the package is needed.
    for (size_t cut = 0; cut < package.size(); ++cut) {
        std::vector<uint8_t> part(package.begin(), package.begin() + cut);
        MemoryInputStream stream(part);
        EXPECT_EQ(load(stream), Outcome::kError) << "cut at " << cut;
    }
}

TEST_F(PackageDamage, FlippedBytesNeverCrashOrHang) {
    // A fixed seed makes the same damage on each run, so a failing trial can be repeated.
    std::mt19937 random(12345);
    int outcomes[3] = {};
    for (int trial = 0; trial < 1500; ++trial) {
        std::vector<uint8_t> damaged = package;
        const int flips = 1 + int(random() % 4);
        // XOR with 1 to 255 is sure to change the byte, which 0 would not. Two flips may still hit
        // the same place.
        for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] ^= uint8_t(1 + random() % 255);
        MemoryInputStream stream(damaged);
        ++outcomes[int(load(stream))];
    }
    // Random damage must be caught somewhere; a few flips land in harmless places.
    EXPECT_GT(outcomes[int(Outcome::kError)] + outcomes[int(Outcome::kInvalid)], 0);
}

TEST_F(PackageDamage, DamagedContainersFailThroughTheRealStreamChain) {
    const std::vector<uint8_t> container = compressPackage(package);
    std::mt19937 random(777);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint8_t> damaged = container;
        if (trial % 2 == 0) {
            // The new length is at most one byte less than the whole, so the container is really
            // cut.
            damaged.resize(random() % container.size());
        } else {
            // Flips stay out of the last 8 bytes, so the container must be longer than that.
            damaged[random() % (damaged.size() - 8)] ^= uint8_t(1 + random() % 255);
        }
        TempFile file;
        file.write(damaged);
        SceneGuard guard;
        try {
            PackageLocation location = openPackage(file.path());
            // The stream holds a plain pointer into location, which is declared first and so
            // outlives it.
            ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize,
                                       location.inflatedSize, nullptr);
            SettingsNode settings;
            const PackageLayout layout = readPackage(stream, settings);
            // The problems found are ignored: damage that still reads is accepted here, and only
            // the form of an error is checked.
            validatePackage(scene(), layout);
        } catch (const PackageError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("offset ", 0), 0u) << e.what();
        }
    }
}
