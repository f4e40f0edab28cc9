#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include <zlib.h>

#include "io/InputStream.h"
#include "io/PushbackInput.h"

namespace vantolux {

// Inflates the zlib stream of a package straight into the caller's buffer,
// pulling compressed bytes from the file in blocks of `bufferSize`.
class InflateFileReader {
public:
    static constexpr uint32_t kDefaultBufferSize = 16384;

    InflateFileReader(std::FILE* source, uint32_t bufferSize);
    // Hands unconsumed compressed bytes back to the file, so the file position
    // ends just after the last compressed byte used. The file must still be open.
    virtual ~InflateFileReader();

    InflateFileReader(const InflateFileReader&) = delete;
    InflateFileReader& operator=(const InflateFileReader&) = delete;

    // Fills the whole request or throws PackageError: a damaged stream, or one
    // that ends before the request is met, never makes this loop on an
    // exhausted file.
    uint32_t read(void* buffer, uint32_t length);

    uint64_t inflatedSoFar() const { return stream_.total_out; }

private:
    void refill();

    uint32_t bytesAvailable_ = 0;
    uint32_t readPosition_ = 0;
    std::vector<uint8_t> inputBuffer_;
    uint32_t bufferSize_;
    z_stream stream_{};
    std::FILE* sourceFile_;
};

// Counts the inflated bytes delivered and refuses to read past the package's
// inflated size, so a damaged trailer or stream cannot run on into garbage.
class PackageInputStream : public InputStream, public PushbackInput {
public:
    PackageInputStream(std::FILE* source, uint32_t bufferSize, uint32_t inflatedSize);

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t readUpTo(void* buffer, uint32_t length) override;
    void unread(const void* bytes, uint32_t length) override;

    uint32_t total() const { return total_; }

private:
    uint32_t total_ = 0;
    InflateFileReader reader_;
    uint32_t inflatedSize_;
    // Bytes given back, served before inflating more; stored last-first.
    std::vector<uint8_t> pushedBack_;
};

// Receives the number of inflated bytes delivered so far; a platform shows it
// on a progress bar.
class ProgressSink {
public:
    virtual void setPosition(uint32_t position) = 0;

protected:
    ~ProgressSink() = default;
};

class ProgressInputStream final : public InputStream, public PushbackInput {
public:
    ProgressInputStream(std::FILE* source, uint32_t bufferSize, uint32_t inflatedSize, ProgressSink* progress)
        : package_(source, bufferSize, inflatedSize), progress_(progress) {}

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t readUpTo(void* buffer, uint32_t length) override;
    void unread(const void* bytes, uint32_t length) override;

    uint32_t total() const { return package_.total(); }

private:
    PackageInputStream package_;
    ProgressSink* progress_;
};

} // namespace vantolux
