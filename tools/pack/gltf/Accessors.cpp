#include "pack/gltf/Accessors.h"

#include <algorithm>
#include <cstring>

#include "pack/JsonField.h"

namespace vantolux::pack::gltf {

namespace {

constexpr uint64_t kMaxZeroElements = uint64_t(1) << 24;

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

int componentCount(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

const char* typeName(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return "SCALAR";
    case TINYGLTF_TYPE_VEC2: return "VEC2";
    case TINYGLTF_TYPE_VEC3: return "VEC3";
    case TINYGLTF_TYPE_VEC4: return "VEC4";
    case TINYGLTF_TYPE_MAT4: return "MAT4";
    default: return "another type";
    }
}

int componentSize(int componentType) {
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// Where the elements are: a checked pointer to the first, and the stride.
struct Layout {
    const uint8_t* first = nullptr;  // null: no buffer view, every element zero
    size_t stride = 0;
    size_t count = 0;
    int components = 0;
    int componentType = 0;
    bool normalized = false;
};

Layout locate(const tinygltf::Model& model, int index, const std::string& path, std::initializer_list<int> types) {
    if (index < 0 || size_t(index) >= model.accessors.size()) fail(path, "accessor " + std::to_string(index) + " does not exist");
    const tinygltf::Accessor& a = model.accessors[size_t(index)];
    const std::string name = "accessor " + std::to_string(index);
    if (std::find(types.begin(), types.end(), a.type) == types.end()) {
        std::string expected;
        for (int t : types) expected += std::string(expected.empty() ? "" : " or ") + typeName(t);
        fail(path, name + " is " + typeName(a.type) + ", expected " + expected);
    }
    if (a.sparse.isSparse) fail(path, name + " is sparse, which the importer does not support");
    Layout layout;
    layout.components = componentCount(a.type);
    layout.componentType = a.componentType;
    layout.normalized = a.normalized;
    layout.count = a.count;
    const size_t size = size_t(componentSize(a.componentType));
    if (size == 0) fail(path, name + " has an unknown component type " + std::to_string(a.componentType));
    if (a.count > (uint64_t(1) << 31)) fail(path, name + " has too many elements");
    if (a.bufferView < 0) {
        // All zeros, as glTF defines it; the count alone must not ask for
        // more memory than a file of the largest size could fill.
        if (a.count * size_t(layout.components) > kMaxZeroElements)
            fail(path, name + " has no buffer view and too many elements");
        return layout;
    }
    if (size_t(a.bufferView) >= model.bufferViews.size())
        fail(path, name + " names buffer view " + std::to_string(a.bufferView) + ", which does not exist");
    const tinygltf::BufferView& view = model.bufferViews[size_t(a.bufferView)];
    const std::string viewName = "buffer view " + std::to_string(a.bufferView);
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        fail(path, viewName + " names buffer " + std::to_string(view.buffer) + ", which does not exist");
    const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
        fail(path, viewName + " reaches past buffer " + std::to_string(view.buffer));
    const size_t element = size * size_t(layout.components);
    layout.stride = view.byteStride ? view.byteStride : element;
    if (layout.stride < element) fail(path, viewName + " has a byte stride below the element size of " + name);
    if (a.count > 0) {
        const uint64_t end = uint64_t(a.byteOffset) + uint64_t(layout.stride) * (a.count - 1) + element;
        if (end > view.byteLength) fail(path, name + " reads past " + viewName);
    }
    layout.first = data.data() + view.byteOffset + a.byteOffset;
    return layout;
}

template <class T>
T load(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

float component(const Layout& l, const uint8_t* p) {
    switch (l.componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return load<float>(p);
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const float v = float(load<int8_t>(p));
        return l.normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
        const float v = float(load<uint8_t>(p));
        return l.normalized ? v / 255.0f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        const float v = float(load<int16_t>(p));
        return l.normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        const float v = float(load<uint16_t>(p));
        return l.normalized ? v / 65535.0f : v;
    }
    default: return float(load<uint32_t>(p));
    }
}

} // namespace

size_t elementCount(const tinygltf::Model& model, int index, const std::string& path) {
    if (index < 0 || size_t(index) >= model.accessors.size()) fail(path, "accessor " + std::to_string(index) + " does not exist");
    return model.accessors[size_t(index)].count;
}

FloatElements readFloats(const tinygltf::Model& model, int index, const std::string& path,
                         std::initializer_list<int> types) {
    const Layout l = locate(model, index, path, types);
    FloatElements out;
    out.count = l.count;
    out.components = l.components;
    out.values.assign(l.count * size_t(l.components), 0.0f);
    if (!l.first) return out;
    const size_t size = size_t(componentSize(l.componentType));
    for (size_t i = 0; i < l.count; ++i)
        for (int c = 0; c < l.components; ++c)
            out.values[i * size_t(l.components) + size_t(c)] = component(l, l.first + i * l.stride + size_t(c) * size);
    return out;
}

std::vector<uint32_t> readUnsigned(const tinygltf::Model& model, int index, const std::string& path,
                                   std::initializer_list<int> types, int& components) {
    const Layout l = locate(model, index, path, types);
    if (l.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        l.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        l.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        fail(path, "accessor " + std::to_string(index) + " does not hold unsigned integers");
    components = l.components;
    std::vector<uint32_t> out(l.count * size_t(l.components), 0);
    if (!l.first) return out;
    const size_t size = size_t(componentSize(l.componentType));
    for (size_t i = 0; i < l.count; ++i)
        for (int c = 0; c < l.components; ++c) {
            const uint8_t* p = l.first + i * l.stride + size_t(c) * size;
            out[i * size_t(l.components) + size_t(c)] =
                size == 1 ? load<uint8_t>(p) : size == 2 ? load<uint16_t>(p) : load<uint32_t>(p);
        }
    return out;
}

} // namespace vantolux::pack::gltf
