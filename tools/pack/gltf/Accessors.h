#pragma once
// Reading accessors with every offset, stride and count checked against the
// buffer view and buffer behind it.
#include <cstdint>
#include <string>
#include <vector>

#include "pack/gltf/TinyGltf.h"

namespace vantolux::pack::gltf {

// Elements of an accessor as floats, `components` per element (normalised
// integers mapped to [0, 1] or [-1, 1], other integers as they are).
// `path` is where the accessor is named (e.g. "meshes[0].primitives[1].attributes.POSITION");
// `types` the accessor types allowed there (TINYGLTF_TYPE_VEC3, ...).
struct FloatElements {
    std::vector<float> values;
    size_t count = 0;
    int components = 0;
};
FloatElements readFloats(const tinygltf::Model& model, int accessor, const std::string& path,
                         std::initializer_list<int> types);

// An accessor of unsigned integer scalars or vectors (indices, joints).
std::vector<uint32_t> readUnsigned(const tinygltf::Model& model, int accessor, const std::string& path,
                                   std::initializer_list<int> types, int& components);

// The number of elements, after checking that the accessor exists.
size_t elementCount(const tinygltf::Model& model, int accessor, const std::string& path);

} // namespace vantolux::pack::gltf
