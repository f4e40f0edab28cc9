#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantolux {

// The single error raised for a package that cannot be read: a missing file,
// a container without a package, a damaged compressed stream, a truncated or
// malformed record stream. `offset` is the position in the inflated package
// where reading stopped (0 for problems found before inflating).
class PackageError : public std::runtime_error {
public:
    PackageError(const std::string& message, uint64_t offset);

    uint64_t offset() const { return offset_; }
    // The message without the "offset N: " prefix that what() carries.
    const std::string& message() const { return message_; }

private:
    std::string message_;
    uint64_t offset_;
};

// A program with nothing appended to it: the bare runtime started as a saver,
// not a saver whose package is damaged.
class NoPackageAppendedError : public PackageError {
public:
    using PackageError::PackageError;
};

} // namespace vantolux
