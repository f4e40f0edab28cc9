#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "seams/HttpClient.h"

namespace vantolux {

// Limits of one download. A texture download holds up loading, so it must
// end even when a server stalls or sends without end.
struct CurlHttpLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{60'000};
    uint64_t maxBodyBytes = 64ull << 20;
    long maxRedirects = 5;
};

// The download seam on Linux: libcurl, http and https only (redirects too).
// open() performs the whole transfer into memory, so a request that opens has
// its complete body and read() only copies from it.
class CurlHttpClient final : public HttpClient {
public:
    static constexpr const char* kUserAgent = "InetURL/1.0";

    explicit CurlHttpClient(CurlHttpLimits limits = {});

    // Null, with a log line saying why, when the transfer fails, the body is
    // larger than allowed, or the final status is neither 200 nor 302.
    std::unique_ptr<HttpRequest> open(const std::string& url) override;

private:
    CurlHttpLimits limits_;
};

} // namespace vantolux
