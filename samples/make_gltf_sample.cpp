// Writes the glTF sample: a skinned, textured tentacle swaying over a
// checkered floor, with a camera and two lights, as one .glb file. Everything
// is computed here, so the sample depends on nothing from outside the project.
// Usage: vantolux_gltf_sample OUT.glb
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pack/gltf/PngBytes.h"

namespace {

using nlohmann::json;
constexpr float kPi = std::numbers::pi_v<float>;

// Collects a glTF document in two halves that grow together, the JSON in doc and the raw data in
// bin. view appends bytes, accessor and integers describe them as typed elements, and each returns
// the index that later JSON quotes. glb joins the halves once everything has been added.
class Writer {
public:
    json doc = {{"asset", {{"version", "2.0"}, {"generator", "vantolux sample"}}}};
    // Views point into this by byte offset, so data may only be appended, never moved or removed.
    std::vector<uint8_t> bin;

    // Pads before reading the offset, so each view starts on a multiple of 4: after 17 bytes the
    // next view starts at 20. data must not point into bin, because the insert may reallocate it.
    int view(const void* data, size_t size) {
        while (bin.size() % 4) bin.push_back(0);
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}});
        bin.insert(bin.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return int(doc["bufferViews"].size() - 1);
    }
    // width is the number of floats in one element of type, so 12 floats at width 3 count as 4
    // elements.
    int accessor(const std::vector<float>& v, const char* type, int width, bool bounds = false) {
        json a = {{"bufferView", view(v.data(), v.size() * 4)}, {"componentType", 5126},
                  {"count", v.size() / size_t(width)}, {"type", type}};
        if (bounds) {  // glTF wants the box of every position accessor
            std::vector<float> lo(size_t(width), 1e30f), hi(size_t(width), -1e30f);
            // The remainder picks the component: at width 3, v[7] updates the bounds of y. An
            // empty v would leave the huge starting values in place.
            for (size_t i = 0; i < v.size(); ++i) {
                lo[i % size_t(width)] = std::min(lo[i % size_t(width)], v[i]);
                hi[i % size_t(width)] = std::max(hi[i % size_t(width)], v[i]);
            }
            a["min"] = lo;
            a["max"] = hi;
        }
        doc["accessors"].push_back(a);
        return int(doc["accessors"].size() - 1);
    }
    // componentType has to agree with T, as nothing checks it: callers pass 5121 with uint8_t and
    // 5123 with uint16_t.
    template <class T>
    int integers(const std::vector<T>& v, int componentType, const char* type, int width) {
        // view may add "bufferViews" to doc while the reference to "accessors" is already held.
        // That is sound because json keeps its members in a std::map, whose entries stay put on
        // insertion.
        doc["accessors"].push_back({{"bufferView", view(v.data(), v.size() * sizeof(T))}, {"componentType", componentType},
                                    {"count", v.size() / size_t(width)}, {"type", type}});
        return int(doc["accessors"].size() - 1);
    }

    std::vector<uint8_t> glb() {
        // The length is taken before bin is padded, since glTF lets the binary chunk run up to 3
        // bytes past it. It must be set before dump, or the text would lack it.
        doc["buffers"] = {{{"byteLength", bin.size()}}};
        std::string text = doc.dump();
        while (text.size() % 4) text += ' ';
        while (bin.size() % 4) bin.push_back(0);
        std::vector<uint8_t> out{'g', 'l', 'T', 'F'};
        const auto put = [&](uint32_t v) {
            // Low byte first, whatever the host's byte order: 28 is written as 28, 0, 0, 0.
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        put(2);
        // 28 is the 12-byte file header plus two 8-byte chunk headers. Both halves must already be
        // padded here.
        put(uint32_t(28 + text.size() + bin.size()));
        put(uint32_t(text.size()));
        out.insert(out.end(), {'J', 'S', 'O', 'N'});
        out.insert(out.end(), text.begin(), text.end());
        put(uint32_t(bin.size()));
        out.insert(out.end(), {'B', 'I', 'N', 0});
        out.insert(out.end(), bin.begin(), bin.end());
        return out;
    }
};

int texture(Writer& w, uint32_t size, uint32_t cells, const uint8_t a[3], const uint8_t b[3]) {
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            // Integer division gives the cell: with size 64 and cells 8, x = 8 starts column 1. An
            // odd sum of column and row takes a, so the corner at (0, 0) is b.
            const uint8_t* c = ((x * cells / size) + (y * cells / size)) % 2 ? a : b;
            pixels.insert(pixels.end(), {c[0], c[1], c[2], 255});
        }
    const std::vector<uint8_t> png = vantolux::pack::gltf::pngBytes(size, size, pixels);
    w.doc["images"].push_back({{"bufferView", w.view(png.data(), png.size())}, {"mimeType", "image/png"}});
    // No sampler is named, so glTF's default of repeating applies, which the floor's coordinates
    // rely on.
    w.doc["textures"].push_back({{"source", w.doc["images"].size() - 1}});
    return int(w.doc["textures"].size() - 1);
}

// A tube along +y of `bones` segments, each of length 1, tapering upwards.
int tentacle(Writer& w, int bones, int material) {
    // Four bones give 25 rings of 17 vertices, 425 in all. Many more would overflow the 16-bit
    // indices.
    const int sides = 16, ringsPerBone = 6, rings = bones * ringsPerBone + 1;
    std::vector<float> positions, normals, uvs, weights;
    std::vector<uint8_t> joints;
    std::vector<uint16_t> indices;
    for (int r = 0; r < rings; ++r) {
        const float y = float(r) / ringsPerBone;
        const float radius = 0.35f * (1.0f - 0.8f * y / float(bones));
        // Each ring follows the bone it lies on, blending into the next near the joint.
        const int bone = std::min(int(y), bones - 1);
        const float along = y - float(bone);
        // The ring 5/6 of the way along a bone gives the next one (0.833 - 0.7) / 0.6, about 0.22;
        // lower rings give nothing. The last bone has no successor, so its share stays 0.
        const float next = bone + 1 < bones ? std::clamp((along - 0.7f) / 0.6f, 0.0f, 0.5f) : 0.0f;
        // One vertex more than there are sides: the last repeats the first position but has u = 1,
        // so the texture closes without running backwards.
        for (int s = 0; s <= sides; ++s) {
            const float a = 2 * kPi * float(s) / sides;
            positions.insert(positions.end(), {radius * std::cos(a), y, -radius * std::sin(a)});
            normals.insert(normals.end(), {std::cos(a), 0.15f, -std::sin(a)});
            uvs.insert(uvs.end(), {float(s) / sides, 1.0f - y / float(bones)});
            // These number the skin's joint list, not the nodes. On the last bone the second entry
            // repeats the first, with weight 0.
            joints.insert(joints.end(), {uint8_t(bone), uint8_t(std::min(bone + 1, bones - 1)), 0, 0});
            weights.insert(weights.end(), {1.0f - next, next, 0, 0});
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // a and b lie on one ring, c and d directly above them. The first quad gives 0, 1, 18
            // and 0, 18, 17, counter-clockwise seen from outside.
            const uint16_t a = uint16_t(r * (sides + 1) + s), b = uint16_t(a + 1);
            const uint16_t c = uint16_t(a + sides + 1), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    json primitive = {{"attributes",
                       {{"POSITION", w.accessor(positions, "VEC3", 3, true)},
                        {"NORMAL", w.accessor(normals, "VEC3", 3)},
                        {"TEXCOORD_0", w.accessor(uvs, "VEC2", 2)},
                        {"JOINTS_0", w.integers(joints, 5121, "VEC4", 4)},
                        {"WEIGHTS_0", w.accessor(weights, "VEC4", 4)}}},
                      {"indices", w.integers(indices, 5123, "SCALAR", 1)},
                      {"material", material}};
    w.doc["meshes"].push_back({{"name", "Tentacle"}, {"primitives", {primitive}}});
    return int(w.doc["meshes"].size() - 1);
}

int floor(Writer& w, int material) {
    const std::vector<float> positions{-4, 0, 4, 4, 0, 4, 4, 0, -4, -4, 0, -4};
    const std::vector<float> normals{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    // Running to 2 repeats the four-cell image twice each way, so a check covers one unit of the
    // 8-unit floor.
    const std::vector<float> uvs{0, 2, 2, 2, 2, 0, 0, 0};
    const std::vector<uint16_t> indices{0, 1, 2, 0, 2, 3};
    w.doc["meshes"].push_back(
        {{"name", "Floor"},
         {"primitives",
          {{{"attributes", {{"POSITION", w.accessor(positions, "VEC3", 3, true)}, {"NORMAL", w.accessor(normals, "VEC3", 3)},
                            {"TEXCOORD_0", w.accessor(uvs, "VEC2", 2)}}},
            {"indices", w.integers(indices, 5123, "SCALAR", 1)},
            {"material", material}}}}});
    return int(w.doc["meshes"].size() - 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantolux_gltf_sample OUT.glb\n");
        return 2;
    }
    Writer w;
    const uint8_t orange[3] = {235, 120, 40}, cream[3] = {250, 225, 180};
    const uint8_t slate[3] = {60, 70, 85}, stone[3] = {120, 130, 140};
    // The order fixes the indices passed below: 0 for the tentacle, 1 for the floor.
    w.doc["materials"] = {
        {{"name", "Skin"},
         {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture(w, 64, 8, orange, cream)}}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.4}}}},
        {{"name", "Floor"},
         {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture(w, 64, 4, slate, stone)}}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.9}}}}};

    const int bones = 4;
    // Nodes: 0 floor, 1 tentacle mesh, 2.. bones (a chain), then camera and lights.
    w.doc["nodes"].push_back({{"name", "Floor"}, {"mesh", floor(w, 1)}});
    // Skin 0 is only added after the bones, once their node numbers are known.
    w.doc["nodes"].push_back({{"name", "Tentacle"}, {"mesh", tentacle(w, bones, 0)}, {"skin", 0}});
    std::vector<int> joints;
    std::vector<float> inverseBinds;
    for (int b = 0; b < bones; ++b) {
        const int node = int(w.doc["nodes"].size());
        w.doc["nodes"].push_back({{"name", "Bone" + std::to_string(b)}, {"translation", {0, b == 0 ? 0 : 1, 0}}});
        // The bones are pushed one after another, so the node before this one is its parent.
        if (b > 0) w.doc["nodes"][node - 1]["children"] = {node};
        joints.push_back(node);
        // Column by column, with the translation last. Each bone sits 1 above its parent, so bone
        // b rests at height b and -b undoes that: for bone 2, a vertex at 2.5 becomes 0.5.
        const std::vector<float> inverse{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -float(b), 0, 1};
        inverseBinds.insert(inverseBinds.end(), inverse.begin(), inverse.end());
    }
    w.doc["skins"] = {{{"joints", joints}, {"inverseBindMatrices", w.accessor(inverseBinds, "MAT4", 16)}, {"skeleton", joints[0]}}};

    // Each bone sways about z and x, a little behind the one below it.
    std::vector<float> times;
    // 17 keys make 16 steps of 0.25 s. The last key is a full turn after the first, so the loop
    // closes without a jump.
    const int keys = 17;
    const float seconds = 4.0f;
    for (int k = 0; k < keys; ++k) times.push_back(seconds * float(k) / (keys - 1));
    const int input = w.accessor(times, "SCALAR", 1);
    json samplers = json::array(), channels = json::array();
    for (int b = 0; b < bones; ++b) {
        std::vector<float> rotations;
        for (int k = 0; k < keys; ++k) {
            // 0.7 radians of lag is about 0.45 s of the 4 s cycle per bone.
            const float phase = 2 * kPi * float(k) / (keys - 1) - 0.7f * float(b);
            const float z = 0.35f * std::sin(phase), x = 0.2f * std::cos(phase);
            // A rotation about z then x, as a quaternion (x, y, z, w).
            const float cz = std::cos(z / 2), sz = std::sin(z / 2), cx = std::cos(x / 2), sx = std::sin(x / 2);
            // The product of the z and x quaternions in that order, so in the parent's axes the x
            // turn acts first. It has unit length by construction.
            rotations.insert(rotations.end(), {sx * cz, sx * sz, cx * sz, cx * cz});
        }
        samplers.push_back({{"input", input}, {"output", w.accessor(rotations, "VEC4", 4)}, {"interpolation", "LINEAR"}});
        // Sampler b is pushed in the same pass, so the two indices match.
        channels.push_back({{"sampler", b}, {"target", {{"node", joints[size_t(b)]}, {"path", "rotation"}}}});
    }
    w.doc["animations"] = {{{"name", "Sway"}, {"samplers", samplers}, {"channels", channels}}};

    w.doc["cameras"] = {{{"name", "Low angle"}, {"type", "perspective"}, {"perspective", {{"yfov", 0.75}, {"znear", 0.1}, {"zfar", 60}}}}};
    // At (0, 2.6, 7.5), pitched down about 10 degrees.
    w.doc["nodes"].push_back({{"name", "Camera"}, {"camera", 0}, {"translation", {0, 2.6, 7.5}}, {"rotation", {-0.0871557, 0, 0, 0.9961947}}});
    w.doc["extensionsUsed"] = {"KHR_lights_punctual"};
    w.doc["extensions"]["KHR_lights_punctual"]["lights"] = {
        {{"name", "Sun"}, {"type", "directional"}, {"color", {1.0, 0.95, 0.85}}, {"intensity", 1.0}},
        {{"name", "Glow"}, {"type", "point"}, {"color", {0.4, 0.6, 1.0}}, {"intensity", 6.0}, {"range", 12.0}}};
    // The sun shines down and away from the camera's left.
    w.doc["nodes"].push_back({{"name", "Sun"}, {"rotation", {-0.40, -0.30, -0.14, 0.85}}, {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}});
    w.doc["nodes"].push_back({{"name", "Glow"}, {"translation", {2.5, 3, 2}}, {"extensions", {{"KHR_lights_punctual", {{"light", 1}}}}}});
    json roots = json::array();
    // Bones above the first are reached through their parents and must not be listed. The last
    // three entries count back from the end, so camera, sun and glow must stay the last nodes
    // added: here 6, 7 and 8 of 9.
    for (int n : {0, 1, joints[0], int(w.doc["nodes"].size()) - 3, int(w.doc["nodes"].size()) - 2, int(w.doc["nodes"].size()) - 1})
        roots.push_back(n);
    w.doc["scenes"] = {{{"name", "Sample"}, {"nodes", roots}}};
    w.doc["scene"] = 0;

    const std::vector<uint8_t> bytes = w.glb();
    // Binary mode keeps newline bytes unchanged. If opening fails, the write does nothing and the
    // test below reports it.
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
