#pragma once
#include <cstdint>
#include <vector>

namespace vantolux {

// The writing counterpart of InputStream, used by the package writer and the
// theme selector. Owned by value like the input streams.
class OutputStream {
public:
    virtual void write(const void* data, uint32_t length) = 0;

protected:
    OutputStream() = default;
    OutputStream(const OutputStream&) = default;
    OutputStream& operator=(const OutputStream&) = default;
    ~OutputStream() = default;
};

// Collects everything written into a byte vector.
class VectorOutputStream final : public OutputStream {
public:
    void write(const void* data, uint32_t length) override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    uint64_t position() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace vantolux
