#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vantolux {

// One open HTTP request: delivers the body until it ends.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    // Reads up to `length` bytes of the body; 0 at the end or on failure.
    virtual uint32_t read(void* buffer, uint32_t length) = 0;
};

// What every client hands back: a request whose status is known and whose
// body has not been read. The body is received whole on the first read (a
// body that did not arrive complete is no download at all, so then every
// read delivers nothing); a caller that never reads never waits for it.
class DeferredBodyRequest : public HttpRequest {
public:
    uint32_t read(void* buffer, uint32_t length) final {
        if (!receiveBody()) return 0;
        const size_t n = std::min<size_t>(length, body_.size() - position_);
        if (n > 0) std::memcpy(buffer, body_.data() + position_, n);
        position_ += n;
        return static_cast<uint32_t>(n);
    }
    // Receives the body now unless that was done; false when it did not
    // arrive whole.
    bool receiveBody() {
        if (!received_) {
            received_ = true;
            whole_ = receive(body_);
            if (!whole_) body_ = {};
        }
        return whole_;
    }

protected:
    // Receives the whole body into `body`; false, with a log line saying why,
    // when it could not.
    virtual bool receive(std::vector<uint8_t>& body) = 0;

private:
    std::vector<uint8_t> body_;
    size_t position_ = 0;
    bool received_ = false;
    bool whole_ = false;
};

// The download seam: WinINet on Windows, libcurl on Linux.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Opens `url` and reads the status, not the body; null when the request
    // could not be opened or its status is neither 200 nor 302.
    virtual std::unique_ptr<HttpRequest> open(const std::string& url) = 0;
};

} // namespace vantolux
