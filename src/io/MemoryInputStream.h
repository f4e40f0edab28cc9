#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "io/InputStream.h"
#include "io/PushbackInput.h"

namespace vantolux {

// An InputStream over bytes in memory. Like a file, it delivers fewer bytes
// than asked at the end instead of failing; CountingInputStream turns that into
// an error where the whole request is required.
class MemoryInputStream final : public InputStream, public PushbackInput {
public:
    explicit MemoryInputStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t readUpTo(void* buffer, uint32_t length) override { return read(buffer, length); }
    void unread(const void*, uint32_t length) override { position_ -= std::min<size_t>(length, position_); }

    size_t position() const { return position_; }
    size_t remaining() const { return bytes_.size() - position_; }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

} // namespace vantolux
