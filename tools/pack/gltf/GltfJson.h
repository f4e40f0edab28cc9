#pragma once
// The JSON of a glTF file, read into a tree only once its size is known.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantolux::pack::gltf {

// A tree costs many times the text it comes from, so documents with more
// values than this (not counting "extras") are refused before one is built.
constexpr uint64_t kMaxJsonValues = uint64_t(4) << 20;
// Deeper nesting is refused too: the parser walks the tree recursively.
constexpr uint32_t kMaxJsonDepth = 256;

// Parses glTF JSON without any "extras" member: the importer has no use for
// them, and they may be as large as the file. Throws SceneJsonError for text
// that is not JSON, holds too many values or nests too deep.
// `droppedExtras` tells whether there were any.
nlohmann::json parseGltfJson(const std::string& text, bool& droppedExtras);

} // namespace vantolux::pack::gltf
