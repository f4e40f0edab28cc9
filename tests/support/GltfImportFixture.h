#pragma once
// The fixture of the glTF import tests: a folder of its own per test, the
// pack command run on a file there and the package read back into the scene
// tables. Header-only, like PackTesting.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pack/PackCommand.h"
#include "support/GltfBuilder.h"
#include "support/PackTesting.h"
#include "support/TestSupport.h"

namespace vantolux::test {

class GltfImport : public ::testing::Test {
protected:
    SceneGuard guard;
    std::filesystem::path dir;
    SettingsNode settings;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vantolux-gltf-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path out() const { return dir / "out.pkg"; }

    ToolRun packFile(const std::filesystem::path& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{file.string(), "-o", out().string(), "--raw"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runTool(pack::runPack, arguments);
    }
    // Writes the model as a .glb, packs it and reads the package back.
    ToolRun importGlb(const GltfBuilder& b, std::vector<std::string> extra = {}) {
        writeFile(dir / "model.glb", b.glb());
        ToolRun run = packFile(dir / "model.glb", extra);
        if (run.status == 0) readBack(readBytes(out().string()), settings);
        return run;
    }
};

} // namespace vantolux::test
