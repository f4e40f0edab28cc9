/*
 * Turns glTF accessors into flat arrays of floats or 32-bit unsigned integers and counts the
 * memory they take against a limit. A read first has its accessor checked against the buffer view
 * and buffer behind it, then is charged, and only then decoded; later reads of the same kind come
 * from a cache. Sparse entries are laid over the base values during decoding. Uses known in
 * advance can be reserved before the reads, and memory for other data can be charged to the same
 * total. Bad input ends in a SceneJsonError that carries the caller's path.
 */
#include "pack/gltf/Accessors.h"

#include <algorithm>
#include <cstring>

#include "pack/JsonField.h"

namespace vantolux::pack::gltf {

namespace {

// Compared with count times components, not with the element count: it allows 16,777,216 scalars
// but only 1,048,576 MAT4 elements.
constexpr uint64_t kMaxZeroElements = uint64_t(1) << 24;

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

// An unknown type gives 0, so reserve charges nothing for it and leaves the refusal to the read.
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

// 0 marks a component type that cannot be decoded, and locate fails on it before the size is used
// for a stride.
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

// Checks everything decode relies on for the base elements, so that decode can walk them without
// bounds tests. The sparse part is not looked at here; decode checks that itself.
Layout locate(const tinygltf::Model& model, int index, const std::string& path, std::initializer_list<int> types) {
    if (index < 0 || size_t(index) >= model.accessors.size()) fail(path, "accessor " + std::to_string(index) + " does not exist");
    const tinygltf::Accessor& a = model.accessors[size_t(index)];
    const std::string name = "accessor " + std::to_string(index);
    if (std::find(types.begin(), types.end(), a.type) == types.end()) {
        std::string expected;
        for (int t : types) expected += std::string(expected.empty() ? "" : " or ") + typeName(t);
        fail(path, name + " is " + typeName(a.type) + ", expected " + expected);
    }
    Layout layout;
    layout.components = componentCount(a.type);
    layout.componentType = a.componentType;
    layout.normalized = a.normalized;
    layout.count = a.count;
    const size_t size = size_t(componentSize(a.componentType));
    if (size == 0) fail(path, name + " has an unknown component type " + std::to_string(a.componentType));
    // With at most 2^31 elements of 16 components and 4 bytes each, the byte counts worked out
    // later stay within 2^37 and cannot wrap in 64 bits.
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
    // The offset is compared first so that the subtraction cannot go below zero. Adding offset and
    // length instead could wrap and let a huge length through.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
        fail(path, viewName + " reaches past buffer " + std::to_string(view.buffer));
    const size_t element = size * size_t(layout.components);
    // A stride of 0 means tightly packed elements: a VEC3 of floats then advances 12 bytes.
    layout.stride = view.byteStride ? view.byteStride : element;
    if (layout.stride < element) fail(path, viewName + " has a byte stride below the element size of " + name);
    if (a.count > 0) {
        // The last element needs only its own bytes, not a whole stride: three float VEC3 elements
        // at stride 16 end at 16 * 2 + 12 = 44, not 48. An empty accessor skips this, as count - 1
        // would wrap.
        const uint64_t end = uint64_t(a.byteOffset) + uint64_t(layout.stride) * (a.count - 1) + element;
        if (end > view.byteLength) fail(path, name + " reads past " + viewName);
    }
    layout.first = data.data() + view.byteOffset + a.byteOffset;
    return layout;
}

// Copied rather than read through a cast pointer, because the bytes may lie at an address not
// aligned for T. No bytes are swapped, so the machine must be little-endian, as glTF data is.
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
        // The signed range has one more value below zero than above: -128 / 127 is about -1.008,
        // and the clamp brings it back to -1. The 16-bit case does the same for -32768.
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
    // Only unsigned int is left here, and it is converted without normalising. A float holds whole
    // numbers exactly up to 16,777,216, so 16,777,217 loses its last bit.
    default: return float(load<uint32_t>(p));
    }
}

uint32_t unsignedComponent(const Layout& l, const uint8_t* p) {
    const int size = componentSize(l.componentType);
    return size == 1 ? load<uint8_t>(p) : size == 2 ? load<uint16_t>(p) : load<uint32_t>(p);
}

bool isUnsignedType(int componentType) {
    return componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// `length` bytes from `offset` into a buffer view, checked.
const uint8_t* viewBytes(const tinygltf::Model& model, int viewIndex, int64_t offset, uint64_t length,
                         const std::string& path, const std::string& what) {
    if (viewIndex < 0 || size_t(viewIndex) >= model.bufferViews.size())
        fail(path, what + " name buffer view " + std::to_string(viewIndex) + ", which does not exist");
    const tinygltf::BufferView& view = model.bufferViews[size_t(viewIndex)];
    const std::string viewName = "buffer view " + std::to_string(viewIndex);
    if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
        fail(path, viewName + " names buffer " + std::to_string(view.buffer) + ", which does not exist");
    const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
        fail(path, viewName + " reaches past buffer " + std::to_string(view.buffer));
    // A negative offset is refused before the cast could make it a huge unsigned number, and the
    // offset is compared before it is subtracted. The view's byte stride plays no part, as decode
    // reads sparse data packed.
    if (offset < 0 || uint64_t(offset) > view.byteLength || length > view.byteLength - uint64_t(offset))
        fail(path, what + " read past " + viewName);
    return data.data() + view.byteOffset + size_t(offset);
}

// The elements of an accessor with its sparse substitution applied; `read`
// turns one component's bytes into a value.
template <class T, class Read>
std::vector<T> decode(const tinygltf::Model& model, int index, const Layout& l, const std::string& path, Read read) {
    const size_t width = size_t(l.components);
    // Component c of element i sits at i * width + c. Starting from zeros gives an accessor
    // without a buffer view its values, and its sparse entries are then written over them.
    std::vector<T> out(l.count * width, T(0));
    const size_t size = size_t(componentSize(l.componentType));
    if (l.first)
        for (size_t i = 0; i < l.count; ++i)
            for (size_t c = 0; c < width; ++c) out[i * width + c] = read(l, l.first + i * l.stride + c * size);
    const tinygltf::Accessor& a = model.accessors[size_t(index)];
    if (!a.sparse.isSparse) return out;
    // The listed elements (indices strictly increasing) replace those of the base.
    const std::string what = "accessor " + std::to_string(index) + "'s sparse";
    if (a.sparse.count < 1 || size_t(a.sparse.count) > l.count)
        fail(path, what + " count " + std::to_string(a.sparse.count) + " is not between 1 and the element count");
    const size_t n = size_t(a.sparse.count);
    Layout indices;
    indices.componentType = a.sparse.indices.componentType;
    indices.components = 1;
    // This also keeps indexSize from being 0, since the unsigned types accepted here have sizes of
    // 1, 2 or 4 bytes.
    if (!isUnsignedType(indices.componentType)) fail(path, what + " indices are not unsigned integers");
    const size_t indexSize = size_t(componentSize(indices.componentType));
    indices.first = viewBytes(model, a.sparse.indices.bufferView, a.sparse.indices.byteOffset, uint64_t(n) * indexSize,
                              path, what + " indices");
    // The replacements share the base's component type and normalisation, but follow each other
    // without gaps, whatever stride the base has.
    Layout values = l;
    values.stride = size * width;
    values.first = viewBytes(model, a.sparse.values.bufferView, a.sparse.values.byteOffset, uint64_t(n) * values.stride,
                             path, what + " values");
    // Starting at -1 lets element 0 come first, and 64 bits hold every 32-bit index beside it.
    // Indices 2, 5, 5 fail at entry 2, so no element is replaced twice.
    int64_t previous = -1;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t element = unsignedComponent(indices, indices.first + k * indexSize);
        if (element >= l.count || int64_t(element) <= previous)
            fail(path, what + " index " + std::to_string(element) + " (entry " + std::to_string(k) +
                           ") is past the element count or not above the one before");
        previous = element;
        for (size_t c = 0; c < width; ++c) out[element * width + c] = read(values, values.first + k * values.stride + c * size);
    }
    return out;
}

// The accessor's elements, decoded on its first use and kept for the next.
template <class T, class Read>
const Elements<T>& decodeOnce(std::map<int, Elements<T>>& cache, uint64_t& decodedBytes, const tinygltf::Model& model,
                              int index, const Layout& l, const std::string& path, Read read) {
    // The index alone is the key. Floats and unsigned integers have separate caches, so an
    // accessor read both ways is decoded once for each.
    if (const auto cached = cache.find(index); cached != cache.end()) return cached->second;
    // Both value types take 4 bytes. This total grows only when something is decoded, whereas
    // usedBytes_ also grows for a cached read that had no reservation.
    decodedBytes += uint64_t(l.count) * size_t(l.components) * 4;
    Elements<T> out;
    out.count = l.count;
    out.components = l.components;
    out.values = decode<T>(model, index, l, path, read);
    // Stored only after decoding succeeded, so a failure leaves no half-filled entry. A std::map
    // does not move its entries when others are added, so references handed out earlier stay
    // valid.
    return cache[index] = std::move(out);
}

} // namespace

// A reservation has already been paid for, so a read uses one up instead of charging again. After
// two reservations, the first two reads cost nothing more and the third is charged.
void AccessorReader::chargeUse(int index, size_t components, const std::string& path) {
    if (reserved_[index] > 0) --reserved_[index];
    else charge(index, components, path);
}

void AccessorReader::charge(int accessor, size_t components, const std::string& path) {
    usedBytes_ += uint64_t(components) * 4;
    if (usedBytes_ > maxDecodedBytes_)
        fail(path, "accessor " + std::to_string(accessor) + " would take the decoded data past the import limit of " +
                       std::to_string(maxDecodedBytes_ >> 20) + " MiB");
}

void AccessorReader::checkRoom(uint64_t bytes, const std::string& path, const std::string& what) const {
    if (bytes > remainingBytes())
        fail(path, what + " would take the import past its memory limit of " + std::to_string(maxDecodedBytes_ >> 20) +
                       " MiB");
}

void AccessorReader::chargeBytes(uint64_t bytes, const std::string& path, const std::string& what) {
    // Tested before adding, so a refused request leaves the total unchanged.
    checkRoom(bytes, path, what);
    usedBytes_ += bytes;
}

void AccessorReader::reserve(int index, const std::string& path) {
    if (index < 0 || size_t(index) >= model_.accessors.size()) return;  // refused when read
    const tinygltf::Accessor& a = model_.accessors[size_t(index)];
    // This runs before locate has limited the count, so the count is capped here: 2^32 elements *
    // 16 components * 4 bytes is 2^38, which cannot wrap, where a wild count could wrap to a small
    // charge.
    charge(index, std::min<size_t>(a.count, size_t(1) << 32) * size_t(componentCount(a.type)), path);
    ++reserved_[index];
}

const FloatElements& AccessorReader::floats(int index, const std::string& path, std::initializer_list<int> types) {
    const Layout l = locate(model_, index, path, types);
    // Charged before decoding, so an accessor over the limit fails before its array is allocated.
    chargeUse(index, l.count * size_t(l.components), path);
    return decodeOnce(floats_, decodedBytes_, model_, index, l, path, component);
}

const UnsignedElements& AccessorReader::unsignedInts(int index, const std::string& path, std::initializer_list<int> types) {
    const Layout l = locate(model_, index, path, types);
    // unsignedComponent looks only at the size, so a signed byte of -1 would come out as 255
    // without this test.
    if (!isUnsignedType(l.componentType))
        fail(path, "accessor " + std::to_string(index) + " does not hold unsigned integers");
    chargeUse(index, l.count * size_t(l.components), path);
    return decodeOnce(unsigned_, decodedBytes_, model_, index, l, path, unsignedComponent);
}

} // namespace vantolux::pack::gltf
