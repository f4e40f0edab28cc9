#pragma once
#include <cstdint>
#include <span>

namespace vantolux {

// An optional capability of a package stream that inflates ahead of its
// reader: the bytes already at hand can be looked at in place, so a reader
// scanning for a terminator (strings) takes them in blocks instead of one
// call per byte.
class BufferedInput {
public:
    // The bytes at hand that the next reads would deliver, without inflating
    // more. Empty says nothing about the end: a read may still get more.
    virtual std::span<const uint8_t> buffered() = 0;
    // Delivers the first `length` bytes of buffered(), as a read would.
    virtual void consume(uint32_t length) = 0;

protected:
    ~BufferedInput() = default;
};

} // namespace vantolux
