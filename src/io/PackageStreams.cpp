/*
 * Turns the compressed bytes of a package file into inflated bytes in three layers.
 * InflateFileReader feeds zlib from file blocks, PackageInputStream adds the size limit,
 * read-ahead and pushback, and ProgressInputStream reports the position after each delivery. In
 * PackageInputStream, `total_` is the caller's position; zlib may already be further on by the
 * bytes waiting in the read-ahead block and in the pushback.
 */
#include "io/PackageStreams.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "base/PackageError.h"

namespace vantolux {

InflateFileReader::InflateFileReader(std::FILE* source, uint32_t bufferSize)
    : inputBuffer_(bufferSize), bufferSize_(bufferSize), sourceFile_(source) {
    // `stream_` is value-initialized, so its null allocator fields make zlib use its own defaults.
    if (inflateInit(&stream_) != Z_OK) throw std::bad_alloc();
}

InflateFileReader::~InflateFileReader() {
    inflateEnd(&stream_);
    // fread took whole blocks, so the file is usually ahead of zlib. With 16384 bytes loaded and
    // 100 used, it moves back by 16284.
    if (readPosition_ < bytesAvailable_ && sourceFile_)
        std::fseek(sourceFile_, -long(bytesAvailable_ - readPosition_), SEEK_CUR);
}

// Overwrites the buffer, so it may be called only when every loaded byte is used. A null file, the
// file's end and a read error all show up as zero bytes available.
void InflateFileReader::refill() {
    bytesAvailable_ = sourceFile_ ? uint32_t(std::fread(inputBuffer_.data(), 1, bufferSize_, sourceFile_)) : 0;
    readPosition_ = 0;
}

uint32_t InflateFileReader::read(void* buffer, uint32_t length) {
    if (length == 0) return 0;
    stream_.next_out = static_cast<Bytef*>(buffer);
    stream_.avail_out = length;

    while (stream_.avail_out > 0) {
        if (readPosition_ == bytesAvailable_) {
            refill();
            if (bytesAvailable_ == 0)
                throw PackageError("the compressed package ends before the data it promises", stream_.total_out);
        }
        // Set again on each pass because a refill puts new bytes at the start of the buffer, and
        // input left by an earlier call begins at readPosition_.
        stream_.next_in = inputBuffer_.data() + readPosition_;
        stream_.avail_in = bytesAvailable_ - readPosition_;
        const uInt inBefore = stream_.avail_in;
        const uInt outBefore = stream_.avail_out;

        const int result = inflate(&stream_, Z_SYNC_FLUSH);
        readPosition_ = bytesAvailable_ - stream_.avail_in;
        // A full output is success whatever inflate says: after a sync flush
        // with no final block, it may already have choked on the trailer bytes
        // that follow the stream.
        if (stream_.avail_out == 0) break;

        // Z_BUF_ERROR is not listed: it is not fatal in zlib and may just mean that more input is
        // needed, which the next pass supplies.
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR || result == Z_MEM_ERROR)
            throw PackageError(std::string("the compressed package is damaged (") +
                                   (stream_.msg ? stream_.msg : "inflate failed") + ")",
                               stream_.total_out);
        if (result == Z_STREAM_END && stream_.avail_out > 0)
            throw PackageError("read past the end of the compressed package", stream_.total_out);
        // Input was offered and nothing moved: zlib can go no further.
        if (stream_.avail_in == inBefore && stream_.avail_out == outBefore && stream_.avail_in > 0)
            throw PackageError("the compressed package makes no progress", stream_.total_out);
    }
    return length;
}

PackageInputStream::PackageInputStream(std::FILE* source, uint32_t bufferSize, uint32_t inflatedSize)
    : reader_(source, bufferSize), inflatedSize_(inflatedSize) {}

void PackageInputStream::inflateAhead(uint32_t position) {
    if (aheadFailure_) std::rethrow_exception(aheadFailure_);
    // Never past the inflated size: the stream's end is not inflated early.
    const uint32_t length = std::min(kReadAheadSize, inflatedSize_ - position);
    if (readAhead_.size() < length) readAhead_.resize(kReadAheadSize);
    // A read that throws returns no count, so the bytes it did produce are found from the change
    // in zlib's output total.
    const uint64_t before = reader_.inflatedSoFar();
    aheadStart_ = 0;
    try {
        aheadEnd_ = reader_.read(readAhead_.data(), length);
    } catch (const PackageError&) {
        // zlib hands out everything it inflated before the damage.
        aheadEnd_ = uint32_t(reader_.inflatedSoFar() - before);
        // Kept rather than thrown, so that read() can first deliver the good bytes. If there are
        // none, the block stays empty and read() raises the failure at once.
        aheadFailure_ = std::current_exception();
    }
}

// Serves pushed-back bytes first, then the block inflated ahead, then new data. After a 4-byte
// read from a large package, a 20000-byte read takes the 16380 bytes left in the block; the
// remaining 3620 are below kReadAheadSize, so another block is inflated for them.
uint32_t PackageInputStream::read(void* buffer, uint32_t length) {
    // Subtracting keeps the test free of overflow, as `total_` does not pass the inflated size
    // while callers keep to the rules of consume().
    if (length > inflatedSize_ - total_)
        throw PackageError("read of " + std::to_string(length) + " bytes past the end of the package (" +
                               std::to_string(inflatedSize_) + " bytes)",
                           total_);
    auto* out = static_cast<uint8_t*>(buffer);
    // Pushed-back bytes are stored last-first, so they come off the end in reverse.
    const auto fromPushback = uint32_t(std::min<size_t>(length, pushedBack_.size()));
    std::reverse_copy(pushedBack_.end() - fromPushback, pushedBack_.end(), out);
    pushedBack_.erase(pushedBack_.end() - fromPushback, pushedBack_.end());
    uint32_t done = fromPushback;
    while (done < length) {
        if (aheadStart_ == aheadEnd_) {
            const uint32_t rest = length - done;
            // After a stored failure zlib is not called again; the path through inflateAhead
            // raises the original error instead.
            if (rest >= kReadAheadSize && !aheadFailure_) {
                reader_.read(out + done, rest);
                done = length;
                break;
            }
            // `total_` is updated only once the request is met, so the bytes already copied are
            // added to get the current offset.
            inflateAhead(total_ + done);
            if (aheadStart_ == aheadEnd_) std::rethrow_exception(aheadFailure_);
        }
        const uint32_t n = std::min(length - done, aheadEnd_ - aheadStart_);
        std::memcpy(out + done, readAhead_.data() + aheadStart_, n);
        aheadStart_ += n;
        done += n;
    }
    total_ += length;
    return length;
}

std::span<const uint8_t> PackageInputStream::buffered() {
    // Bytes given back come first; they are few and go by plain reads.
    if (!pushedBack_.empty()) return {};
    return {readAhead_.data() + aheadStart_, size_t(aheadEnd_ - aheadStart_)};
}

// Does not check the length: it must not exceed what buffered() just returned, or the start would
// pass the end of the block.
void PackageInputStream::consume(uint32_t length) {
    aheadStart_ += length;
    total_ += length;
}

// At the end of the package the request shrinks to zero and returns 0, where read() would throw.
uint32_t PackageInputStream::readUpTo(void* buffer, uint32_t length) {
    return read(buffer, std::min(length, inflatedSize_ - total_));
}

void PackageInputStream::unread(const void* bytes, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Giving back A B C stores C B A, and read() takes from the end, so A comes first. A later
    // call with the bytes before A puts them nearer the end, and they are served earlier still.
    pushedBack_.insert(pushedBack_.end(), std::make_reverse_iterator(p + length), std::make_reverse_iterator(p));
    total_ -= length;
}

uint32_t ProgressInputStream::read(void* buffer, uint32_t length) {
    const uint32_t n = package_.read(buffer, length);
    // The sink may be null. It gets the position of the bytes delivered, not of those inflated
    // ahead.
    if (progress_) progress_->setPosition(package_.total());
    return n;
}

uint32_t ProgressInputStream::readUpTo(void* buffer, uint32_t length) {
    const uint32_t n = package_.readUpTo(buffer, length);
    if (progress_) progress_->setPosition(package_.total());
    return n;
}

// Sends no progress; the lower position shows up in the report of the next read or consume.
void ProgressInputStream::unread(const void* bytes, uint32_t length) { package_.unread(bytes, length); }

void ProgressInputStream::consume(uint32_t length) {
    package_.consume(length);
    if (progress_) progress_->setPosition(package_.total());
}

} // namespace vantolux
