#pragma once
// This test program replaces the global operator new: every block it hands
// out starts filled with the fresh byte, so a buffer sized without being
// cleared shows each byte its writer skipped as that byte.
#include <cstdint>

namespace vantolux::test {

void setFreshByte(uint8_t byte);

// Sets the fresh byte for as long as the object lives (then back to 0).
class FreshByte {
public:
    explicit FreshByte(uint8_t byte) { setFreshByte(byte); }
    ~FreshByte() { setFreshByte(0); }
    FreshByte(const FreshByte&) = delete;
    FreshByte& operator=(const FreshByte&) = delete;
};

} // namespace vantolux::test
