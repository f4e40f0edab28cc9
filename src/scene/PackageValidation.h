#pragma once
#include <string>
#include <vector>

#include "scene/PackageReader.h"
#include "scene/SceneTables.h"

namespace vantolux {

// Deepest parent chain the transform update may walk: updates recurse up the
// chain, so a longer one is refused instead of exhausting the stack.
constexpr size_t kMaxParentChain = 1024;

// Checks a package that was read completely against the format's validity
// rules. Returns every problem found, each "offset N: what is wrong" with the
// offset of the record it concerns; an empty list means the package is valid.
std::vector<std::string> validatePackage(const SceneTables& tables, const PackageLayout& layout);

} // namespace vantolux
