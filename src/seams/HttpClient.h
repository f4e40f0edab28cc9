#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace vantolux {

// One open HTTP request: delivers the body until it ends.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    // Reads up to `length` bytes of the body; 0 at the end or on failure.
    virtual uint32_t read(void* buffer, uint32_t length) = 0;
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
