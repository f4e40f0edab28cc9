#pragma once
#include <cstdint>

namespace vantolux {

// The one way package data is pulled: every reader takes an InputStream and
// reads fixed-size fields. Stream objects are owned by value by whoever builds
// them, so the destructor is protected and not virtual.
class InputStream {
public:
    // Copies the next `length` bytes into `buffer` and returns how many were
    // delivered. Package streams either fill the whole request or throw
    // PackageError; other streams (downloads, memory) may deliver fewer at the end.
    virtual uint32_t read(void* buffer, uint32_t length) = 0;

protected:
    InputStream() = default;
    InputStream(const InputStream&) = default;
    InputStream& operator=(const InputStream&) = default;
    ~InputStream() = default;
};

} // namespace vantolux
