/*
 * Walks the list of imports in a scene description and feeds each glTF file through loading and
 * conversion into the same AuthoredScene. Each entry gets its own options and document, so only
 * the output carries over from one to the next, and list order decides the order of the records.
 * Errors and warnings are tied back to the entry they came from.
 */
#include "pack/gltf/SceneImports.h"

#include "base/Files.h"
#include "pack/Values.h"
#include "pack/gltf/GltfImport.h"

namespace vantolux::pack::gltf {

void addImports(const Field& imports, const std::filesystem::path& baseDirectory, uint32_t fps, AuthoredScene& out) {
    for (size_t i = 0; i < imports.size(); ++i) {
        const Field entry = imports[i];
        entry.expectObject({"file", "transform", "animation", "scene", "allowFolder"});
        const Field file = entry.required("file");
        const std::filesystem::path path = baseDirectory / utf8Path(file.as<std::string>());
        ImportOptions options;
        // A frame rate of 0 means the scene gives none, and 30 is used.
        options.fps = fps == 0 ? 30 : fps;
        if (auto transform = entry.member("transform")) options.transform = readMatrix(*transform);
        // "all", an index, a name, or a list of indices and names.
        if (auto animation = entry.member("animation")) {
            // Indices become decimal text, so 2 and a name such as "walk" can share one list of
            // strings.
            const auto one = [](const Field& f) { return f.isString() ? f.as<std::string>() : std::to_string(f.as<uint32_t>()); };
            if (animation->isArray())
                for (size_t a = 0; a < animation->size(); ++a) options.animations.push_back(one((*animation)[a]));
            else
                options.animations.push_back(one(*animation));
        }
        // Read as unsigned first, so a negative scene number is not a valid entry.
        if (auto scene = entry.member("scene")) options.scene = int(scene->as<uint32_t>());
        // One more folder the file's URIs may reach, relative to the scene.
        std::filesystem::path extraFolder;
        if (auto folder = entry.member("allowFolder")) extraFolder = baseDirectory / utf8Path(folder->as<std::string>());
        try {
            GltfDocument document;
            loadGltfFile(path, document, extraFolder);
            // Starts from the loader's warnings, so the importer's own follow them in one list.
            std::vector<std::string> warnings = document.warnings;
            importGltf(document.model, options, out, warnings);
            // The entry's path in front tells which import a warning belongs to when several files
            // are listed.
            for (const std::string& w : warnings) out.warnings.push_back(entry.path() + ": " + w);
        } catch (const SceneJsonError& e) {
            // The mistake is inside the glTF file: name both places.
            file.fail("'" + pathText(path) + "': " + (e.path().empty() ? "" : e.path() + ": ") + e.message());
        }
    }
}

} // namespace vantolux::pack::gltf
