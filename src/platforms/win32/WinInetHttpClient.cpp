#include "platforms/win32/WinInetHttpClient.h"

#include <windows.h>
#include <wininet.h>

#include "base/Log.h"

namespace vantolux {

namespace {

struct InternetHandle {
    HINTERNET handle = nullptr;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    ~InternetHandle() {
        if (handle) InternetCloseHandle(handle);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
};

class WinInetRequest final : public HttpRequest {
public:
    // The request handle is closed before the session handle it came from.
    WinInetRequest(HINTERNET session, HINTERNET request, uint64_t maxBodyBytes)
        : session_(session), request_(request), remaining_(maxBodyBytes) {}

    uint32_t read(void* buffer, uint32_t length) override {
        auto* out = static_cast<uint8_t*>(buffer);
        uint32_t delivered = 0;
        while (delivered < length && !ended_) {
            if (remaining_ == 0) {
                Log::message("Download stopped: the body is larger than the download limit");
                ended_ = true;
                break;
            }
            DWORD want = length - delivered;
            if (want > remaining_) want = static_cast<DWORD>(remaining_);
            DWORD got = 0;
            if (!InternetReadFile(request_.handle, out + delivered, want, &got)) {
                Log::message("Download failed: reading the body failed (error %lu)", GetLastError());
                ended_ = true;
                break;
            }
            if (got == 0) {
                ended_ = true;
                break;
            }
            delivered += got;
            remaining_ -= got;
        }
        return delivered;
    }

private:
    InternetHandle session_;
    InternetHandle request_;
    uint64_t remaining_;
    bool ended_ = false;
};

} // namespace

WinInetHttpClient::WinInetHttpClient(WinInetLimits limits) : limits_(limits) {}

std::unique_ptr<HttpRequest> WinInetHttpClient::open(const std::string& url) {
    InternetHandle session(InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session.handle) {
        Log::message("Download failed: no internet session (error %lu)", GetLastError());
        return nullptr;
    }
    DWORD connectTimeout = limits_.connectTimeoutMs;
    DWORD receiveTimeout = limits_.receiveTimeoutMs;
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
    auto open = std::make_unique<WinInetRequest>(session.handle, request.handle, limits_.maxBodyBytes);
    session.handle = nullptr;
    request.handle = nullptr;
    return open;
}

} // namespace vantolux
