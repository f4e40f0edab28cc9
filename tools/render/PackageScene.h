#pragma once
#include <string>

#include "scene/PackageReader.h"

namespace vantolux::render {

// Reads the package at `path` (any file that ends with a package container)
// into the scene tables and the settings root, checks it and builds the
// renderable models. Returns an empty string, or what is wrong with it.
std::string loadPackage(const std::string& path, const PackageReadOptions& readOptions);

// What the caching frames of a screen-saver window upload: every geometry's
// buffers, then every texture. Needs a current context.
void cacheScene();
void uncacheScene();

// Drops the scene and the settings the package brought, also on early exits.
struct SceneCleanup {
    SceneCleanup() = default;
    ~SceneCleanup();
    SceneCleanup(const SceneCleanup&) = delete;
    SceneCleanup& operator=(const SceneCleanup&) = delete;
};

} // namespace vantolux::render
