#include "base/PackageError.h"

namespace vantolux {

PackageError::PackageError(const std::string& message, uint64_t offset)
    : std::runtime_error("offset " + std::to_string(offset) + ": " + message),
      message_(message), offset_(offset) {}

} // namespace vantolux
