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

// What every client hands back: the whole body, received before `open`
// returns, since a body that did not arrive complete is no download at all.
class ReceivedHttpRequest final : public HttpRequest {
public:
    explicit ReceivedHttpRequest(std::vector<uint8_t> body) : body_(std::move(body)) {}

    uint32_t read(void* buffer, uint32_t length) override {
        const size_t n = std::min<size_t>(length, body_.size() - position_);
        if (n > 0) std::memcpy(buffer, body_.data() + position_, n);
        position_ += n;
        return static_cast<uint32_t>(n);
    }

private:
    std::vector<uint8_t> body_;
    size_t position_ = 0;
};

// The download seam: WinINet on Windows, libcurl on Linux.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Opens `url`; null when the request could not be opened or its status
    // is neither 200 nor 302.
    virtual std::unique_ptr<HttpRequest> open(const std::string& url) = 0;
};

} // namespace vantolux
