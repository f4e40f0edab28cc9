#pragma once
// One way to shorten a name that is too long for where it is stored (a
// registry key name, a file name): keep its start and add a hash of the whole
// name, so that long names stay distinct and map to the same short name in
// every run, build and platform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantolux {

// FNV-1a over 64 bits with this program's own start value (settings files
// already carry it): simple and fixed, unlike std::hash.
uint64_t stableNameHash(std::string_view text);

// Length of the "~" and 16 hex digits that shortening appends.
constexpr size_t kStableHashSuffixLength = 17;

// The first `keep` bytes of `name`, then "~" and the hash of `identity` in
// lower-case hex. `identity` is what tells names apart: usually the name itself.
std::string shortenWithStableHash(std::string_view name, size_t keep, std::string_view identity);

} // namespace vantolux
