#pragma once
#include <cstdint>

#include "io/BufferedInput.h"
#include "io/InputStream.h"
#include "io/PushbackInput.h"

namespace vantolux {

// Wraps a stream, counts the bytes delivered and insists on whole reads: a
// short read means the package ended early, which is reported with the offset
// where it happened. The package reader uses the count to record where each
// record starts.
class CountingInputStream final : public InputStream, public PushbackInput, public BufferedInput {
public:
    explicit CountingInputStream(InputStream& inner, uint64_t start = 0)
        : inner_(inner),
          pushback_(dynamic_cast<PushbackInput*>(&inner)),
          buffered_(dynamic_cast<BufferedInput*>(&inner)),
          position_(start) {}

    uint32_t read(void* buffer, uint32_t length) override;
    // Read-ahead passes through when the inner stream can give bytes back;
    // otherwise it falls back to exact reads of one byte.
    uint32_t readUpTo(void* buffer, uint32_t length) override;
    void unread(const void* bytes, uint32_t length) override;
    // The inner stream's bytes at hand, when it has any.
    std::span<const uint8_t> buffered() override;
    void consume(uint32_t length) override;

    uint64_t position() const { return position_; }

private:
    InputStream& inner_;
    // The inner stream's optional capabilities, looked up once.
    PushbackInput* pushback_;
    BufferedInput* buffered_;
    uint64_t position_;
};

// Where an error found while reading `stream` lies: only a counting stream
// knows its position, so any other stream reports offset 0.
inline uint64_t offsetInPackage(const InputStream& stream) {
    const auto* counting = dynamic_cast<const CountingInputStream*>(&stream);
    return counting ? counting->position() : 0;
}

} // namespace vantolux
