#include "io/CountingInputStream.h"

#include "base/PackageError.h"

namespace vantolux {

uint32_t CountingInputStream::read(void* buffer, uint32_t length) {
    const uint32_t n = inner_.read(buffer, length);
    position_ += n;
    if (n < length) throw PackageError("the package ends early", position_);
    return n;
}

} // namespace vantolux

namespace vantolux {

uint32_t CountingInputStream::readUpTo(void* buffer, uint32_t length) {
    if (pushback_) {
        const uint32_t n = pushback_->readUpTo(buffer, length);
        position_ += n;
        return n;
    }
    if (length == 0) return 0;
    const uint32_t n = inner_.read(buffer, 1);
    position_ += n;
    return n;
}

void CountingInputStream::unread(const void* bytes, uint32_t length) {
    // Only bytes from the read-ahead path are ever given back.
    if (pushback_) {
        pushback_->unread(bytes, length);
        position_ -= length;
    }
}

std::span<const uint8_t> CountingInputStream::buffered() {
    return buffered_ ? buffered_->buffered() : std::span<const uint8_t>();
}

void CountingInputStream::consume(uint32_t length) {
    // Only bytes that buffered() showed are ever consumed.
    if (!buffered_) return;
    buffered_->consume(length);
    position_ += length;
}

} // namespace vantolux
