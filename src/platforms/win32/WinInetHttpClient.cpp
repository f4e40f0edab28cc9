#include "platforms/win32/WinInetHttpClient.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/Log.h"

namespace vantolux {

namespace {

// Bytes asked of WinINet at a time; the decoders read the body a few bytes at
// a time, which must not mean one call into WinINet per byte.
constexpr DWORD kReadBlock = 64 * 1024;

struct InternetHandle {
    HINTERNET handle = nullptr;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    ~InternetHandle() {
        if (handle) InternetCloseHandle(handle);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
};

bool declaredLength(HINTERNET request, uint64_t& length) {
    char text[32] = {};
    DWORD size = sizeof(text);
    if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return false;
    char* end = nullptr;
    length = std::strtoull(text, &end, 10);
    return end != text;
}

// Receives the body into `body`; false, with a log line, when it could not be
// received whole within the limits.
bool readWholeBody(HINTERNET request, const WinInetLimits& limits, ULONGLONG deadline, std::vector<uint8_t>& body) {
    // A declared length over the cap never gets this far (see open).
    uint64_t declared = 0;
    const bool hasLength = declaredLength(request, declared);
    std::vector<uint8_t> block(kReadBlock);
    while (true) {
        if (GetTickCount64() > deadline) {
            Log::message("Download failed: it took longer than %lu ms", static_cast<unsigned long>(limits.totalTimeoutMs));
            return false;
        }
        // Waits for some data (bounded by the receive time-out) rather than
        // for a whole block, so that the deadline is looked at as data trickles.
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
            Log::message("Download failed: reading the body failed (error %lu)", GetLastError());
            return false;
        }
        if (available == 0) break;
        DWORD got = 0;
        if (!InternetReadFile(request, block.data(), std::min(available, kReadBlock), &got)) {
            Log::message("Download failed: reading the body failed (error %lu)", GetLastError());
            return false;
        }
        if (got == 0) break;
        if (body.size() + got > limits.maxBodyBytes) {
            Log::message("Download failed: the body is larger than %llu bytes",
                         static_cast<unsigned long long>(limits.maxBodyBytes));
            return false;
        }
        body.insert(body.end(), block.begin(), block.begin() + got);
    }
    if (hasLength && body.size() != declared) {
        Log::message("Download failed: the body ended after %llu of its %llu bytes",
                     static_cast<unsigned long long>(body.size()), static_cast<unsigned long long>(declared));
        return false;
    }
    return true;
}

// The open request: the status has been read, the body waits for the first read.
class WinInetRequest final : public DeferredBodyRequest {
public:
    WinInetRequest(HINTERNET session, HINTERNET request, const WinInetLimits& limits, ULONGLONG deadline)
        : session_(session), request_(request), limits_(limits), deadline_(deadline) {}

protected:
    bool receive(std::vector<uint8_t>& body) override {
        try {
            return readWholeBody(request_.handle, limits_, deadline_, body);
        } catch (const std::bad_alloc&) {
            Log::message("Download failed: no memory for the body");
            return false;
        }
    }

private:
    // The request handle closes before the session's.
    InternetHandle session_;
    InternetHandle request_;
    WinInetLimits limits_;
    ULONGLONG deadline_;
};

} // namespace

WinInetHttpClient::WinInetHttpClient(WinInetLimits limits) : limits_(limits) {}

std::unique_ptr<HttpRequest> WinInetHttpClient::open(const std::string& url) { return openRequest(url); }

std::unique_ptr<DeferredBodyRequest> WinInetHttpClient::openRequest(const std::string& url) {
    const ULONGLONG deadline = GetTickCount64() + limits_.totalTimeoutMs;
    InternetHandle session(InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session.handle) {
        Log::message("Download failed: no internet session (error %lu)", GetLastError());
        return nullptr;
    }
    // No single wait may outlast the whole download's time.
    DWORD connectTimeout = std::min(limits_.connectTimeoutMs, limits_.totalTimeoutMs);
    DWORD receiveTimeout = std::min(limits_.receiveTimeoutMs, limits_.totalTimeoutMs);
    InternetSetOptionA(session.handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout, sizeof(connectTimeout));
    InternetSetOptionA(session.handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout, sizeof(receiveTimeout));

    InternetHandle request(InternetOpenUrlA(session.handle, url.c_str(), nullptr, 0, 0, 0));
    if (!request.handle) {
        Log::message("Download failed: the address could not be opened (error %lu)", GetLastError());
        return nullptr;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoA(request.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        Log::message("Download failed: the server sent no HTTP status");
        return nullptr;
    }
    if (status != 200 && status != 302) {
        Log::message("Download failed: HTTP status %lu", status);
        return nullptr;
    }
    // A declared length over the cap is known now: no request to read from.
    uint64_t declared = 0;
    if (declaredLength(request.handle, declared) && declared > limits_.maxBodyBytes) {
        Log::message("Download failed: the body is larger than %llu bytes",
                     static_cast<unsigned long long>(limits_.maxBodyBytes));
        return nullptr;
    }
    auto opened = std::make_unique<WinInetRequest>(session.handle, request.handle, limits_, deadline);
    session.handle = nullptr;
    request.handle = nullptr;
    return opened;
}

} // namespace vantolux
