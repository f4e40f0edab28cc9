#include "pack/gltf/GltfFile.h"
#include "pack/ReadFiles.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "base/Files.h"
#include "pack/JsonField.h"
#include "pack/gltf/GltfJson.h"
#include "pack/install/InstallFiles.h"

namespace vantolux::pack::gltf {

namespace {

using nlohmann::json;

// Extensions whose meaning the importer carries into the package
// (KHR_mesh_quantization only widens the accessor types, which are all read).
const std::set<std::string> kSupportedExtensions{"KHR_lights_punctual", "KHR_materials_unlit",
                                                 "KHR_texture_transform", "KHR_mesh_quantization"};

// What the parser says of an animation channel whose target names no node,
// which glTF allows (KHR_animation_pointer leaves it out); the parser drops
// the channel itself.
bool isNodelessChannelMessage(const std::string& line) {
    return line == "'node' property is missing." || line == "`node` field is missing in animation.channels.target";
}

// Named wherever a file is refused for lying outside the glTF file's folder.
const char* const kAllowFolderHint =
    "--allow-folder DIR, or \"allowFolder\" in a scene's import, lets one more folder be read";

struct UriRules {
    bool filesAllowed = true;
    bool extraFolder = false;
};

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool startsWithMagic(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

// The JSON chunk of a .glb, checked enough to read it.
std::string glbJson(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 20) fail("", "not a valid .glb file: shorter than its headers");
    if (littleEndian32(&bytes[4]) != 2) fail("", "not a glTF 2.0 binary file (container version " +
                                                 std::to_string(littleEndian32(&bytes[4])) + ")");
    const uint64_t total = littleEndian32(&bytes[8]);
    if (total > bytes.size()) fail("", "the .glb file is shorter than its header says (truncated?)");
    const uint64_t jsonLength = littleEndian32(&bytes[12]);
    if (std::memcmp(&bytes[16], "JSON", 4) != 0) fail("", "not a valid .glb file: the first chunk is not JSON");
    if (20 + jsonLength > total) fail("", "the .glb file's JSON chunk reaches past its end (truncated?)");
    return std::string(reinterpret_cast<const char*>(&bytes[20]), size_t(jsonLength));
}

// The same .glb with another JSON chunk (padded to four bytes, as chunks
// are) and its other chunks as they were.
std::vector<uint8_t> glbWithJson(const std::vector<uint8_t>& bytes, std::string text) {
    while (text.size() % 4) text += ' ';
    const size_t oldEnd = 20 + size_t(littleEndian32(&bytes[12]));
    const size_t total = size_t(littleEndian32(&bytes[8]));
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + 12);
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(text.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), text.begin(), text.end());
    if (oldEnd < total) out.insert(out.end(), bytes.begin() + std::ptrdiff_t(oldEnd), bytes.begin() + std::ptrdiff_t(total));
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[8 + i] = uint8_t(size >> (8 * i));
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// URIs name files with %-escapes; the parser undoes them, so the checks must too.
std::string percentDecoded(const std::string& uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hexValue(uri[i + 1]) >= 0 && hexValue(uri[i + 2]) >= 0) {
            out += char(hexValue(uri[i + 1]) * 16 + hexValue(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

bool startsWithData(const std::string& uri) { return uri.size() >= 5 && uri.compare(0, 5, "data:") == 0; }

// A long data: URI is cut short in messages.
std::string shownUri(const std::string& uri) { return uri.size() > 60 ? uri.substr(0, 57) + "..." : uri; }

// A URI may be embedded data or a file name relative to the glTF file's
// folder that stays inside it. Only what the parser itself decodes as data
// skips the file checks: anything else it takes for a file name, even when it
// starts with "data:" (a folder of that name would make it one). Nothing is
// ever expanded (no ~, no $VAR).
void checkUri(const std::string& uri, const std::string& path, const UriRules& rules) {
    if (tinygltf::IsDataURI(uri)) return;
    if (startsWithData(uri))
        fail(path, "URI \"" + shownUri(uri) + "\" is not embedded data the importer reads (base64 of the types "
                   "application/octet-stream, application/gltf-buffer, image/png, image/jpeg, image/bmp, image/gif "
                   "or text/plain)");
    const std::string name = percentDecoded(uri);
    if (name.empty()) fail(path, "empty URI");
    if (name.find('\0') != std::string::npos) fail(path, "the URI holds a zero byte");
    const size_t colon = name.find(':');
    if (colon != std::string::npos && name.find_first_of("/\\") > colon)
        fail(path, "URI \"" + uri + "\" has the scheme \"" + name.substr(0, colon) +
                       "\": only data: URIs and file names relative to the glTF file are read");
    if (name[0] == '/' || name[0] == '\\') fail(path, "URI \"" + uri + "\" is an absolute path");
    int depth = 0;
    size_t start = 0;
    // With an extra folder allowed, ".." may lead into it; where the file
    // really is gets checked when it is opened.
    while (start <= name.size() && !rules.extraFolder) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "..") --depth;
        else if (!part.empty() && part != ".") ++depth;
        if (depth < 0)
            fail(path, "URI \"" + uri + "\" leaves the folder of the glTF file (" + kAllowFolderHint + ")");
        start = end + 1;
    }
    if (!rules.filesAllowed) fail(path, "URI \"" + uri + "\" names a file, but this document may only embed its data");
}

// The checks below must see the same numbers as the parser, so anything but
// a plain whole number is refused here rather than read differently.
uint64_t unsignedMember(const json& object, const char* name, const std::string& path) {
    const auto it = object.find(name);
    if (it == object.end()) return 0;
    if (!it->is_number_unsigned()) fail(path + "." + name, "expected a whole number ≥ 0");
    return it->get<uint64_t>();
}

// The parser refuses a reference to a missing accessor without saying where
// it is; these checks name the place first.
void checkAccessorReferences(const json& root) {
    const auto accessors = root.find("accessors");
    const size_t count = accessors != root.end() && accessors->is_array() ? accessors->size() : 0;
    const auto check = [&](const json& value, const std::string& path) {
        if (!value.is_number_unsigned() || value.get<uint64_t>() >= count)
            fail(path, "accessor " + value.dump() + " does not exist");
    };
    const auto each = [&](const char* name, auto&& visit) {
        const auto list = root.find(name);
        if (list == root.end() || !list->is_array()) return;
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].is_object()) visit((*list)[i], std::string(name) + "[" + std::to_string(i) + "]");
    };
    each("meshes", [&](const json& mesh, const std::string& meshPath) {
        const auto primitives = mesh.find("primitives");
        if (primitives == mesh.end() || !primitives->is_array()) return;
        for (size_t p = 0; p < primitives->size(); ++p) {
            const json& primitive = (*primitives)[p];
            const std::string path = meshPath + ".primitives[" + std::to_string(p) + "]";
            if (!primitive.is_object()) continue;
            if (const auto it = primitive.find("indices"); it != primitive.end()) check(*it, path + ".indices");
            if (const auto it = primitive.find("attributes"); it != primitive.end() && it->is_object())
                for (const auto& [name, value] : it->items()) check(value, path + ".attributes." + name);
        }
    });
    each("skins", [&](const json& skin, const std::string& path) {
        if (const auto it = skin.find("inverseBindMatrices"); it != skin.end()) check(*it, path + ".inverseBindMatrices");
    });
    each("animations", [&](const json& animation, const std::string& animationPath) {
        const auto samplers = animation.find("samplers");
        if (samplers == animation.end() || !samplers->is_array()) return;
        for (size_t i = 0; i < samplers->size(); ++i) {
            const json& sampler = (*samplers)[i];
            const std::string path = animationPath + ".samplers[" + std::to_string(i) + "]";
            if (!sampler.is_object()) continue;
            if (const auto it = sampler.find("input"); it != sampler.end()) check(*it, path + ".input");
            if (const auto it = sampler.find("output"); it != sampler.end()) check(*it, path + ".output");
        }
    });
}

void warnNodelessChannels(const json& root, std::vector<std::string>& warnings) {
    const auto animations = root.find("animations");
    if (animations == root.end() || !animations->is_array()) return;
    for (size_t a = 0; a < animations->size(); ++a) {
        const json& animation = (*animations)[a];
        if (!animation.is_object() || !animation.contains("channels") || !animation["channels"].is_array()) continue;
        const json& channels = animation["channels"];
        for (size_t c = 0; c < channels.size(); ++c) {
            const json& channel = channels[c];
            if (channel.is_object() && channel.contains("target") && channel["target"].is_object() &&
                !channel["target"].contains("node"))
                warnings.push_back("animations[" + std::to_string(a) + "].channels[" + std::to_string(c) +
                                   "]: the target names no node; the channel is dropped");
        }
    }
}

// Checks what the parser takes on trust before it reads anything: file names,
// the extensions the file needs, and the buffer views that images are read
// from while parsing.
void checkDocument(const json& root, bool binary, const UriRules& rules, std::vector<std::string>& warnings) {
    if (!root.is_object()) fail("", "the glTF document is not a JSON object");
    const auto asset = root.find("asset");
    if (asset == root.end() || !asset->is_object() || !asset->contains("version") || !(*asset)["version"].is_string())
        fail("asset.version", "missing: not a glTF 2.0 file");
    const std::string version = (*asset)["version"].get<std::string>();
    if (version.rfind("2.", 0) != 0) fail("asset.version", "glTF " + version + " is not supported (only 2.x)");

    if (const auto required = root.find("extensionsRequired"); required != root.end() && required->is_array())
        for (size_t i = 0; i < required->size(); ++i) {
            const json& name = (*required)[i];
            if (!name.is_string() || !kSupportedExtensions.count(name.get<std::string>()))
                fail("extensionsRequired[" + std::to_string(i) + "]",
                     "the file needs the extension " + name.dump() + ", which the importer does not support");
        }
    if (const auto used = root.find("extensionsUsed"); used != root.end() && used->is_array())
        for (const json& name : *used)
            if (name.is_string() && !kSupportedExtensions.count(name.get<std::string>()))
                warnings.push_back("extension " + name.get<std::string>() + " is not supported and is ignored");

    checkAccessorReferences(root);
    warnNodelessChannels(root, warnings);

    std::vector<uint64_t> bufferLengths;
    uint64_t total = 0;
    if (const auto buffers = root.find("buffers"); buffers != root.end() && buffers->is_array())
        for (size_t i = 0; i < buffers->size(); ++i) {
            const json& buffer = (*buffers)[i];
            const std::string path = "buffers[" + std::to_string(i) + "]";
            if (!buffer.is_object()) fail(path, "expected an object");
            const uint64_t length = unsignedMember(buffer, "byteLength", path);
            total += std::min(length, kMaxGltfBytes + 1);
            if (total > kMaxGltfBytes) fail(path + ".byteLength", "the buffers are larger than the import limit");
            bufferLengths.push_back(length);
            const auto uri = buffer.find("uri");
            if (uri == buffer.end()) {
                // Only the binary chunk of a .glb goes without a URI.
                if (!binary || i != 0) fail(path + ".uri", "missing (only the first buffer of a .glb may leave it out)");
                continue;
            }
            if (!uri->is_string()) fail(path + ".uri", "expected a string");
            checkUri(uri->get<std::string>(), path + ".uri", rules);
        }

    const json* views = nullptr;
    if (const auto it = root.find("bufferViews"); it != root.end() && it->is_array()) views = &*it;
    if (const auto images = root.find("images"); images != root.end() && images->is_array())
        for (size_t i = 0; i < images->size(); ++i) {
            const json& image = (*images)[i];
            const std::string path = "images[" + std::to_string(i) + "]";
            if (!image.is_object()) fail(path, "expected an object");
            if (const auto uri = image.find("uri"); uri != image.end()) {
                if (!uri->is_string()) fail(path + ".uri", "expected a string");
                checkUri(uri->get<std::string>(), path + ".uri", rules);
            }
            const auto view = image.find("bufferView");
            if (view == image.end()) continue;
            if (!view->is_number_unsigned() || !views || view->get<uint64_t>() >= views->size())
                fail(path + ".bufferView", "names no buffer view");
            const json& v = (*views)[view->get<size_t>()];
            const std::string viewPath = "bufferViews[" + std::to_string(view->get<uint64_t>()) + "]";
            if (!v.is_object()) fail(viewPath, "expected an object");
            const auto buffer = v.find("buffer");
            if (buffer == v.end() || !buffer->is_number_unsigned() || buffer->get<uint64_t>() >= bufferLengths.size())
                fail(viewPath + ".buffer", "names no buffer");
            const uint64_t offset = unsignedMember(v, "byteOffset", viewPath);
            const uint64_t length = unsignedMember(v, "byteLength", viewPath);
            if (offset > bufferLengths[buffer->get<size_t>()] || length > bufferLengths[buffer->get<size_t>()] - offset)
                fail(path + ".bufferView", "buffer view " + std::to_string(view->get<uint64_t>()) +
                                               " reaches past buffer " + std::to_string(buffer->get<uint64_t>()));
            if (length == 0) fail(path + ".bufferView", "the image's buffer view is empty");
        }
}

// The parser's file access: only regular files inside the glTF file's folder
// (or the one extra folder allowed), and no expansion of the names at all.
// Names are UTF-8 (the folder's, and the URIs as the file holds them).
struct FileAccess {
    std::string folder;  // as handed to the parser, with a trailing separator; empty refuses everything
    std::vector<std::filesystem::path> roots;  // the allowed folders, every link resolved
    uint64_t budget = kMaxGltfBytes;
};

// Only names the parser made from the glTF file's folder: it also tries each
// name in the working folder, which is never meant.
bool namedFromFolder(const std::string& name, const FileAccess& access) {
    return !access.folder.empty() && name.size() > access.folder.size() &&
           name.compare(0, access.folder.size(), access.folder) == 0;
}

bool componentsWithin(const std::filesystem::path& file, const std::filesystem::path& root) {
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f)
        if (f == file.end() || *f != *r) return false;
    return f != file.end();
}

// The file a name stands for with every link and ".." resolved, when that
// lies inside an allowed folder; empty otherwise. Comparing the names as
// written would let a link (or a folder called "data:") lead anywhere.
std::filesystem::path containedFile(const std::string& name, const FileAccess& access) {
    if (!namedFromFolder(name, access)) return {};
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(utf8Path(name), error);
    if (error) return {};
    for (const std::filesystem::path& root : access.roots)
        if (componentsWithin(file, root)) return file;
    return {};
}

bool fileExists(const std::string& name, void* user) {
    const FileAccess& access = *static_cast<FileAccess*>(user);
    if (!namedFromFolder(name, access)) return false;
    noteFileRead(utf8Path(name));
    std::error_code error;
    // An existing file outside is reported by the read, with the reason.
    return std::filesystem::is_regular_file(utf8Path(name), error);
}

std::string keepPath(const std::string& name, void*) { return name; }

bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& name, void* user) {
    FileAccess& access = *static_cast<FileAccess*>(user);
    // The resolved file is the one opened, so what was checked is what is read.
    const std::filesystem::path file = containedFile(name, access);
    if (file.empty()) return *err = "outside the folder of the glTF file once links are followed (" +
                                    std::string(kAllowFolderHint) + ")", false;
    noteFileRead(utf8Path(name));
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return *err = "not a regular file", false;
    const uint64_t size = std::filesystem::file_size(file, error);
    if (error) return *err = "cannot read it", false;
    if (size > access.budget) return *err = "larger than the import limit", false;
    access.budget -= size;
    std::ifstream in(file, std::ios::binary);
    out->resize(size_t(size));
    if (!in.read(reinterpret_cast<char*>(out->data()), std::streamsize(size))) return *err = "cannot read it", false;
    return true;
}

std::filesystem::path resolvedFolder(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    if (error || !std::filesystem::is_directory(resolved, error))
        fail("", "the folder '" + pathText(folder) + "' cannot be read");
    return resolved;
}

bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    *err = "the importer writes no files";
    return false;
}

// Image bytes are kept as they are; the importer checks their type itself.
bool keepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
    image->image.assign(bytes, bytes + std::max(size, 0));
    return true;
}

// The parser's messages end with newlines and may come several at once.
std::string firstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

bool isGltfFile(const std::filesystem::path& file) {
    std::string extension = pathText(file.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".gltf" || extension == ".glb") return true;
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::memcmp(magic, "glTF", 4) == 0;
}

void loadGltfBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& folder, GltfDocument& out,
                   const std::filesystem::path& extraFolder) {
    if (bytes.size() > kMaxGltfBytes) fail("", "the file is larger than the import limit of " +
                                               std::to_string(kMaxGltfBytes >> 20) + " MiB");
    const bool binary = startsWithMagic(bytes);
    const std::string text =
        binary ? glbJson(bytes) : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool droppedExtras = false;
    const json root = parseGltfJson(text, droppedExtras);
    checkDocument(root, binary, {!folder.empty(), !folder.empty() && !extraFolder.empty()}, out.warnings);

    FileAccess access;
    if (!folder.empty()) {
        access.folder = pathText(folder);
        if (access.folder.back() != '/' && access.folder.back() != '\\') access.folder += '/';
        access.roots.push_back(resolvedFolder(folder));
        if (!extraFolder.empty()) access.roots.push_back(resolvedFolder(extraFolder));
        access.budget = kMaxGltfBytes - bytes.size();
    }
    tinygltf::TinyGLTF parser;
    parser.SetFsCallbacks({&fileExists, &keepPath, &readWholeFile, &refuseWrite, &access});
    parser.SetImageLoader(&keepImageBytes, nullptr);
    // Folder names are handed over without a trailing separator; the
    // parser joins them with '/'. An empty folder gets a name no file has.
    std::string base = access.folder.empty() ? std::string("\x01") : access.folder;
    if (base.size() > 1) base.pop_back();
    // The parser builds a tree of its own: it gets the document without the
    // extras, whose size nothing bounds.
    const std::string parsed = droppedExtras ? root.dump() : std::string();
    const std::vector<uint8_t> rebuilt = droppedExtras && binary ? glbWithJson(bytes, parsed) : std::vector<uint8_t>();
    const std::vector<uint8_t>& glb = rebuilt.empty() ? bytes : rebuilt;
    const std::string& gltfText = droppedExtras ? parsed : text;
    std::string err, warn;
    const bool ok = binary ? parser.LoadBinaryFromMemory(&out.model, &err, &warn, glb.data(), unsigned(glb.size()), base)
                           : parser.LoadASCIIFromString(&out.model, &err, &warn, gltfText.data(),
                                                        unsigned(gltfText.size()), base);
    if (!ok) fail("", firstLine(err.empty() ? warn : err));
    // The parser also reports optional members it wrongly takes as required
    // (a skin's inverse bind matrices, which default to identities; a
    // channel's node, warned of above) while loading on; anything else it
    // reports is a real mistake.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find("'inverseBindMatrices' property is missing") == std::string::npos &&
            !isNodelessChannelMessage(line))
            fail("", line);
    // A file the parser could not find is only a warning to it.
    for (size_t i = 0; i < out.model.images.size(); ++i)
        if (out.model.images[i].image.empty())
            fail("images[" + std::to_string(i) + "]", "the image could not be read (" +
                                                            (warn.empty() ? std::string("no data") : firstLine(warn)) + ")");
}

void loadGltfFile(const std::filesystem::path& file, GltfDocument& out, const std::filesystem::path& extraFolder) {
    noteFileRead(file);
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(file, error);
    if (error) fail("", "cannot read '" + pathText(file) + "'");
    if (size > kMaxGltfBytes) fail("", "the file is larger than the import limit of " +
                                       std::to_string(kMaxGltfBytes >> 20) + " MiB");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) fail("", "cannot read '" + pathText(file) + "'");
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    loadGltfBytes(bytes, folder, out, extraFolder);
}

} // namespace vantolux::pack::gltf
