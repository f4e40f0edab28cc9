#pragma once
// Reading accessors with every offset, stride and count checked against the
// buffer view and buffer behind it. Each accessor is decoded once per import
// and shared by every use; the decoded data of one import is bounded.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pack/gltf/TinyGltf.h"

namespace vantolux::pack::gltf {

// An accessor's elements decoded, `components` values per element.
template <class T>
struct Elements {
    std::vector<T> values;
    size_t count = 0;
    int components = 0;
};

// As floats: normalised integers mapped to [0, 1] or [-1, 1], other integers
// as they are.
using FloatElements = Elements<float>;
// An accessor of unsigned integer scalars or vectors (indices, joints).
using UnsignedElements = Elements<uint32_t>;

// The decoded data one import may use, counted at every use of an accessor
// (each use builds that much again: vertices, keys), 4 bytes a component.
constexpr uint64_t kMaxDecodedBytes = uint64_t(256) << 20;

class AccessorReader {
public:
    explicit AccessorReader(const tinygltf::Model& model, uint64_t maxDecodedBytes = kMaxDecodedBytes)
        : model_(model), maxDecodedBytes_(maxDecodedBytes) {}

    const tinygltf::Model& model() const { return model_; }

    // `path` is where the accessor is named (e.g.
    // "meshes[0].primitives[1].attributes.POSITION"); `types` the accessor
    // types allowed there (TINYGLTF_TYPE_VEC3, ...). Throws SceneJsonError.
    const FloatElements& floats(int accessor, const std::string& path, std::initializer_list<int> types);
    const UnsignedElements& unsignedInts(int accessor, const std::string& path, std::initializer_list<int> types);

    // Counts a coming use of an accessor now (the read that follows is not
    // counted again), so that a file asking for too much is refused before
    // anything is built from it.
    void reserve(int accessor, const std::string& path);

    // Bytes decoded (each accessor once) and bytes handed out (every use).
    uint64_t decodedBytes() const { return decodedBytes_; }
    uint64_t usedBytes() const { return usedBytes_; }

    // The same budget for memory the import takes besides accessors (image
    // decodes and bakes): counts `bytes` before they are taken, or throws
    // SceneJsonError at `path` saying `what` would not fit.
    void chargeBytes(uint64_t bytes, const std::string& path, const std::string& what);
    // The same check for memory that is given back at once (nothing counted).
    void checkRoom(uint64_t bytes, const std::string& path, const std::string& what) const;
    uint64_t remainingBytes() const { return usedBytes_ < maxDecodedBytes_ ? maxDecodedBytes_ - usedBytes_ : 0; }

private:
    void charge(int accessor, size_t components, const std::string& path);
    // Charges one use, unless it was reserved ahead.
    void chargeUse(int accessor, size_t components, const std::string& path);

    const tinygltf::Model& model_;
    uint64_t maxDecodedBytes_;
    uint64_t decodedBytes_ = 0;
    uint64_t usedBytes_ = 0;
    std::map<int, FloatElements> floats_;
    std::map<int, UnsignedElements> unsigned_;
    std::map<int, uint32_t> reserved_;  // uses counted ahead, per accessor
};

} // namespace vantolux::pack::gltf
