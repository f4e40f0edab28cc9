/*
 * Assembles a glTF document step by step: the add functions append data to bin, describe it in doc
 * and return the new entry's index for use in later calls. Data flows from raw bytes to a view, an
 * accessor and then a mesh or animation channel. The output functions work on copies, so a builder
 * can be written out repeatedly or extended afterwards.
 */
#pragma once
// glTF files built in memory by the tests themselves: a JSON document and one
// binary buffer, written out as a .glb, as a .gltf with the buffer embedded,
// or as a .gltf with an external .bin file. Header-only, like PackTesting.h.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantolux::test {

// Both members are public, so a test can edit the document directly. A "buffers" entry placed in
// doc is kept by glb() and gltf() instead of being generated.
class GltfBuilder {
public:
    nlohmann::json doc;
    std::vector<uint8_t> bin;

    GltfBuilder() {
        // The extra braces around "nodes" make "scenes" an array holding one object.
        doc = {{"asset", {{"version", "2.0"}}}, {"scene", 0}, {"scenes", {{{"nodes", nlohmann::json::array()}}}}};
    }

    // Raw bytes as a buffer view of their own (4-byte aligned).
    int addView(const void* data, size_t size) {
        while (bin.size() % 4) bin.push_back(0);
        // Taken after padding: if bin held 6 bytes, it now holds 8 and the view starts at 8.
        const size_t offset = bin.size();
        bin.insert(bin.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        // A missing key starts as null, and push_back turns null into an array, so no list needs
        // creating beforehand.
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
        return int(doc["bufferViews"].size() - 1);
    }
    int addAccessor(int view, int componentType, size_t count, const char* type) {
        doc["accessors"].push_back({{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}});
        return int(doc["accessors"].size() - 1);
    }
    // Floats, `type` SCALAR, VEC2, VEC3, VEC4 or MAT4.
    int addFloats(const std::vector<float>& values, const char* type) {
        // VEC types take their width from the fourth character, so "VEC3" gives 3 and 12 floats
        // count as 4 elements. The number of values should be a multiple of the width.
        const size_t width = std::string(type) == "SCALAR" ? 1 : std::string(type) == "MAT4" ? 16 : size_t(type[3] - '0');
        // The floats are copied as they lie in memory, which matches glTF's byte order on a
        // little-endian host.
        return addAccessor(addView(values.data(), values.size() * 4), 5126, values.size() / width, type);
    }
    int addIndices(const std::vector<uint16_t>& indices) {
        return addAccessor(addView(indices.data(), indices.size() * 2), 5123, indices.size(), "SCALAR");
    }
    int addJoints(const std::vector<uint8_t>& joints) {
        // Each vertex takes four joint numbers, so 16 bytes make 4 elements.
        return addAccessor(addView(joints.data(), joints.size()), 5121, joints.size() / 4, "VEC4");
    }
    int addImage(const std::vector<uint8_t>& bytes, const char* mimeType = "image/png") {
        doc["images"].push_back({{"bufferView", addView(bytes.data(), bytes.size())}, {"mimeType", mimeType}});
        doc["textures"].push_back({{"source", doc["images"].size() - 1}});
        // Returns the texture's index, since glTF materials refer to textures and not to images.
        return int(doc["textures"].size() - 1);
    }
    // The argument must already be an array of primitives; a single object is not wrapped here.
    int addMesh(nlohmann::json primitives) {
        doc["meshes"].push_back({{"primitives", primitives}});
        return int(doc["meshes"].size() - 1);
    }
    // A square from -1 to 1 in x and y facing +z, with normals and texture coordinates.
    int addSquareMesh(int material = -1) {
        // Both triangles run counter-clockwise seen from +z, matching the normals. The lower
        // corners have v = 1 because glTF puts the texture origin at the top left.
        nlohmann::json p = {{"attributes",
                             {{"POSITION", addFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3")},
                              {"NORMAL", addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
                              {"TEXCOORD_0", addFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2")}}},
                            {"indices", addIndices({0, 1, 2, 0, 2, 3})}};
        if (material >= 0) p["material"] = material;
        // Not {p}: a braced list of one JSON value is that value itself to
        // clang and an array of it to GCC.
        return addMesh(nlohmann::json::array({p}));
    }
    // With root false the node is not listed in the scene, so the caller must name the returned
    // index in a parent's "children" to make it reachable.
    int addNode(nlohmann::json node, bool root = true) {
        doc["nodes"].push_back(node);
        const int index = int(doc["nodes"].size() - 1);
        if (root) doc["scenes"][0]["nodes"].push_back(index);
        return index;
    }
    int addMaterial(nlohmann::json material) {
        doc["materials"].push_back(material);
        return int(doc["materials"].size() - 1);
    }
    // A channel of animation 0 with its own sampler.
    void addChannel(int node, const char* path, const std::vector<float>& times, const std::vector<float>& values,
                    const char* interpolation = "LINEAR") {
        if (!doc.contains("animations")) doc["animations"] = {{{"name", "Take"}, {"channels", nlohmann::json::array()}, {"samplers", nlohmann::json::array()}}};
        // This reference survives the addFloats calls below: they add other keys to doc, and
        // nlohmann::json's map does not move existing members.
        nlohmann::json& a = doc["animations"][0];
        const int input = addFloats(times, "SCALAR");
        // Rotations are quaternions with four values per key; any other path is written with
        // three.
        const int output = addFloats(values, std::string(path) == "rotation" ? "VEC4" : "VEC3");
        a["samplers"].push_back({{"input", input}, {"output", output}, {"interpolation", interpolation}});
        // The sampler index is that of the entry just pushed, so the sampler has to be added
        // first.
        a["channels"].push_back({{"sampler", a["samplers"].size() - 1}, {"target", {{"node", node}, {"path", path}}}});
    }

    std::vector<uint8_t> glb() const {
        nlohmann::json d = doc;
        // With no "uri", the buffer refers to the file's BIN chunk. The object check leaves a
        // document that a test replaced with another JSON type as it is.
        if (d.is_object() && !d.contains("buffers")) d["buffers"] = {{{"byteLength", bin.size()}}};
        std::string json = d.dump();
        while (json.size() % 4) json += ' ';
        // Padding goes into a copy: 6 bytes in bin keep byteLength 6 but make a chunk of 8.
        std::vector<uint8_t> body = bin;
        while (body.size() % 4) body.push_back(0);
        std::vector<uint8_t> out;
        const auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        put32(2);
        // The total counts the 12-byte file header and 8 bytes per chunk header: 100 bytes of JSON
        // and 8 of data give 136.
        put32(uint32_t(12 + 8 + json.size() + 8 + body.size()));
        put32(uint32_t(json.size()));
        out.insert(out.end(), {'J', 'S', 'O', 'N'});
        out.insert(out.end(), json.begin(), json.end());
        put32(uint32_t(body.size()));
        out.insert(out.end(), {'B', 'I', 'N', 0});
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // The document with the buffer at `uri` (a data: URI when empty).
    std::string gltf(const std::string& uri = "") const {
        nlohmann::json d = doc;
        if (d.is_object() && !d.contains("buffers"))
            d["buffers"] = {{{"byteLength", bin.size()}, {"uri", uri.empty() ? dataUri(bin) : uri}}};
        return d.dump();
    }

    // Each three bytes become four base64 digits, with '=' for missing input. The single byte 0x4D
    // gives n = 0x4D0000, digits 19 and 16, and so "TQ==".
    static std::string dataUri(const std::vector<uint8_t>& bytes) {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out = "data:application/octet-stream;base64,";
        for (size_t i = 0; i < bytes.size(); i += 3) {
            const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
            out += digits[(n >> 18) & 63];
            out += digits[(n >> 12) & 63];
            out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? digits[n & 63] : '=';
        }
        return out;
    }
};

// The temporary stream closes at the end of the statement, so the file can be read back as soon as
// this returns. Binary mode keeps newlines unchanged.
inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace vantolux::test
