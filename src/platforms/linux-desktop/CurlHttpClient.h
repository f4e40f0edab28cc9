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
// open() goes as far as the final response's status; the first read receives
// the whole body into memory, and later reads copy from it.
class CurlHttpClient final : public HttpClient {
public:
    static constexpr const char* kUserAgent = "InetURL/1.0";

    explicit CurlHttpClient(CurlHttpLimits limits = {});

    // Null, with a log line saying why, when the transfer fails before the
    // body, the declared length is over the cap, or the final status is
    // neither 200 nor 302.
    std::unique_ptr<HttpRequest> open(const std::string& url) override;
    // The same request; its body fails to arrive whole (nothing is read,
    // with a log line) when the transfer fails or the body is over the cap.
    std::unique_ptr<DeferredBodyRequest> openRequest(const std::string& url);

private:
    CurlHttpLimits limits_;
};

} // namespace vantolux
