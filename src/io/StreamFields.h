#pragma once
// Little-endian field helpers shared by every reader and writer of package
// data. Both supported targets are little-endian, so fixed-size records are
// copied as they are laid out in memory.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace vantolux {

static_assert(std::endian::native == std::endian::little, "package records are read as little-endian memory images");

template <class T>
T readPod(InputStream& stream) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    stream.read(&value, sizeof(T));
    return value;
}

inline uint8_t readU8(InputStream& s) { return readPod<uint8_t>(s); }
inline uint32_t readU32(InputStream& s) { return readPod<uint32_t>(s); }
inline int32_t readI32(InputStream& s) { return readPod<int32_t>(s); }
inline float readF32(InputStream& s) { return readPod<float>(s); }
inline bool readFlag(InputStream& s) { return readU8(s) != 0; }

// Bytes up to the terminating zero byte, which is consumed and not stored.
// A string has no length limit of its own: the stream ends at the package's
// inflated size, which bounds it. A string the stream ends in raises the
// stream's PackageError, saying where the string began.
std::string readString(InputStream& stream);

// Reads `count` records into `out`. The vector grows chunk by chunk as the data
// actually arrives, so a damaged count cannot make us allocate more than the
// stream really holds before the stream reports its end.
template <class T>
void readArray(InputStream& stream, std::vector<T>& out, uint32_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    constexpr size_t chunk = std::max<size_t>(1, (64 * 1024) / sizeof(T));
    out.clear();
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min<size_t>(chunk, count - done);
        out.resize(done + n);
        stream.read(out.data() + done, static_cast<uint32_t>(n * sizeof(T)));
        done += n;
    }
}

template <class T>
void writePod(OutputStream& stream, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    stream.write(&value, sizeof(T));
}

inline void writeU8(OutputStream& s, uint8_t v) { writePod(s, v); }
inline void writeU32(OutputStream& s, uint32_t v) { writePod(s, v); }
inline void writeI32(OutputStream& s, int32_t v) { writePod(s, v); }
inline void writeF32(OutputStream& s, float v) { writePod(s, v); }
inline void writeFlag(OutputStream& s, bool v) { writeU8(s, v ? 1 : 0); }

// Writes the bytes and a terminating zero. Bytes after an embedded zero could
// not be read back, so the string is cut at the first zero. A text longer
// than a whole package may be is refused (std::length_error).
void writeString(OutputStream& stream, const std::string& value);

template <class T>
void writeArray(OutputStream& stream, const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!values.empty()) stream.write(values.data(), static_cast<uint32_t>(values.size() * sizeof(T)));
}

} // namespace vantolux
