#pragma once
// Reading a glTF 2.0 file (.gltf with its buffers and images, or .glb) into
// the parser's model, with every file name it holds checked first.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/gltf/TinyGltf.h"

namespace vantolux::pack::gltf {

// Larger files (together with the buffers and images they name) are refused:
// the package has to fit in memory several times over while it is built.
constexpr uint64_t kMaxGltfBytes = uint64_t(512) << 20;

struct GltfDocument {
    tinygltf::Model model;
    std::vector<std::string> warnings;
};

// True for a name ending in .gltf or .glb, or bytes that start with the
// binary form's "glTF" magic.
bool isGltfFile(const std::filesystem::path& file);

// Reads and parses a file. External files are read from its folder only, or
// from `extraFolder` when one is given (a ".." in a URI may then lead there);
// either way the file is judged by where it is once links are followed.
// Throws SceneJsonError naming the JSON path of a mistake (or the top level).
void loadGltfFile(const std::filesystem::path& file, GltfDocument& out, const std::filesystem::path& extraFolder = {});

// Parses a document held in memory (.glb when it starts with the magic, else
// .gltf text). `folder` is where relative URIs point; empty refuses every
// file URI, so only embedded data is read.
void loadGltfBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& folder, GltfDocument& out,
                   const std::filesystem::path& extraFolder = {});

} // namespace vantolux::pack::gltf
