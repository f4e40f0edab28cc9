#include "settings/StableShortName.h"

#include <cstdio>

namespace vantolux {

uint64_t stableNameHash(std::string_view text) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : text) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    return hash;
}

std::string shortenWithStableHash(std::string_view name, size_t keep, std::string_view identity) {
    char suffix[kStableHashSuffixLength + 1];
    std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(stableNameHash(identity)));
    return std::string(name.substr(0, keep)) + suffix;
}

} // namespace vantolux
