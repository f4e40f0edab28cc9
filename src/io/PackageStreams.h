#pragma once
#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>
#include <vector>

#include <zlib.h>

#include "base/DefaultInitAllocator.h"
#include "io/BufferedInput.h"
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
    UninitializedBytes inputBuffer_;  // only the bytes fread delivered are read
    uint32_t bufferSize_;
    z_stream stream_{};
    std::FILE* sourceFile_;
};

// Counts the inflated bytes delivered and refuses to read past the package's
// inflated size, so a damaged trailer or stream cannot run on into garbage.
//
// Small reads (the fields of records) are served from a block inflated ahead,
// so each costs a copy rather than a call into zlib. Inflating ahead never
// changes what a reader sees: the block stops at the inflated size, and when
// inflating fails part way the bytes before the failure are still delivered;
// the error is raised, with the offset where inflating stopped, only by the
// read that needs a byte beyond them, as it would be without the block.
// Large reads inflate straight into the caller's buffer.
class PackageInputStream : public InputStream, public PushbackInput, public BufferedInput {
public:
    static constexpr uint32_t kReadAheadSize = 16384;

    PackageInputStream(std::FILE* source, uint32_t bufferSize, uint32_t inflatedSize);

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t readUpTo(void* buffer, uint32_t length) override;
    void unread(const void* bytes, uint32_t length) override;
    std::span<const uint8_t> buffered() override;
    void consume(uint32_t length) override;

    uint32_t total() const { return total_; }

private:
    // Inflates the block that starts at inflated offset `position`; called
    // when nothing is left ahead or pushed back.
    void inflateAhead(uint32_t position);

    uint32_t total_ = 0;
    InflateFileReader reader_;
    uint32_t inflatedSize_;
    // Bytes given back, served before inflating more; stored last-first.
    std::vector<uint8_t> pushedBack_;
    // Inflated and not yet delivered: readAhead_[aheadStart_, aheadEnd_),
    // the bytes that follow the pushed-back ones.
    UninitializedBytes readAhead_;
    uint32_t aheadStart_ = 0;
    uint32_t aheadEnd_ = 0;
    // Why inflating ahead stopped short, raised once those bytes are used up.
    std::exception_ptr aheadFailure_;
};

// Receives the number of inflated bytes delivered so far; a platform shows it
// on a progress bar.
class ProgressSink {
public:
    virtual void setPosition(uint32_t position) = 0;

protected:
    ~ProgressSink() = default;
};

class ProgressInputStream final : public InputStream, public PushbackInput, public BufferedInput {
public:
    ProgressInputStream(std::FILE* source, uint32_t bufferSize, uint32_t inflatedSize, ProgressSink* progress)
        : package_(source, bufferSize, inflatedSize), progress_(progress) {}

    uint32_t read(void* buffer, uint32_t length) override;
    uint32_t readUpTo(void* buffer, uint32_t length) override;
    void unread(const void* bytes, uint32_t length) override;
    std::span<const uint8_t> buffered() override { return package_.buffered(); }
    void consume(uint32_t length) override;

    uint32_t total() const { return package_.total(); }

private:
    PackageInputStream package_;
    ProgressSink* progress_;
};

} // namespace vantolux
