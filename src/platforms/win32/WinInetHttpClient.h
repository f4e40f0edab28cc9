#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "seams/HttpClient.h"

namespace vantolux {

// Limits of one download. A texture download holds up loading, so a stalled
// server or a body without end must not hold it up for ever.
// The whole download ends by totalTimeoutMs, give or take one wait for data
// (at most receiveTimeoutMs).
struct WinInetLimits {
    uint32_t connectTimeoutMs = 10'000;
    uint32_t receiveTimeoutMs = 30'000;
    uint32_t totalTimeoutMs = 60'000;
    uint64_t maxBodyBytes = 64ull << 20;
};

// The download seam on Windows: WinINet, which also honours the user's
// proxy settings. open() reads the status only; the first read receives the
// whole body, in blocks, and later reads copy from it.
class WinInetHttpClient final : public HttpClient {
public:
    static constexpr const char* kUserAgent = "InetURL/1.0";

    explicit WinInetHttpClient(WinInetLimits limits = {});

    // Null, with a log line saying why, when the session or the request cannot
    // be opened, the status is neither 200 nor 302, or the declared length is
    // over the cap.
    std::unique_ptr<HttpRequest> open(const std::string& url) override;
    // The same request; its body fails to arrive whole (nothing is read,
    // with a log line) on a read error, shorter than its declared length,
    // larger than the cap, or later than the deadline.
    std::unique_ptr<DeferredBodyRequest> openRequest(const std::string& url);

private:
    WinInetLimits limits_;
};

} // namespace vantolux
