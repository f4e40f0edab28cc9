#pragma once
#include <cstdint>

namespace vantolux {

// An optional capability of a package stream, for decoders whose format
// carries no length (JPEG): they may read ahead in blocks and give back what
// they did not need, leaving the stream exactly where the image ended.
class PushbackInput {
public:
    // Reads at most `length` bytes; fewer only where the data ends.
    virtual uint32_t readUpTo(void* buffer, uint32_t length) = 0;
    // Gives back the last `length` bytes delivered (they are read again next).
    virtual void unread(const void* bytes, uint32_t length) = 0;

protected:
    ~PushbackInput() = default;
};

} // namespace vantolux
