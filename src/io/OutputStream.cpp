/*
 * Appends each written block to the end of one growing byte vector.
 */
#include "io/OutputStream.h"

namespace vantolux {

void VectorOutputStream::write(const void* data, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + length);
}

} // namespace vantolux
