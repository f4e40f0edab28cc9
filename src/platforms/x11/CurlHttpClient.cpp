#include "platforms/x11/CurlHttpClient.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <curl/curl.h>

#include "base/Log.h"

namespace vantolux {

namespace {

// curl_global_init is not thread-safe; a function-local static runs it once,
// whichever thread downloads first.
bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct Transfer {
    std::vector<uint8_t> body;
    uint64_t maxBodyBytes = 0;
    bool tooLarge = false;
};

// Taking fewer bytes than offered makes libcurl abort the transfer; that is
// how a body without a declared length is held to the cap. No C++ exception
// may cross libcurl's frames.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (transfer.body.size() + n > transfer.maxBodyBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    try {
        transfer.body.insert(transfer.body.end(), data, data + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

void configure(CURL* curl, const std::string& url, const CurlHttpLimits& limits, Transfer& transfer,
               char* errorText) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, CurlHttpClient::kUserAgent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.totalTimeout.count()));
    // Downloads run on the loader thread; signals would reach the whole process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Refuses a declared length over the cap before any of the body arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

} // namespace

CurlHttpClient::CurlHttpClient(CurlHttpLimits limits) : limits_(limits) {}

std::unique_ptr<HttpRequest> CurlHttpClient::open(const std::string& url) {
    if (!curlReady()) {
        Log::message("Download failed: the HTTP library could not be initialised");
        return nullptr;
    }
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        Log::message("Download failed: the HTTP library could not be initialised");
        return nullptr;
    }
    Transfer transfer;
    transfer.maxBodyBytes = limits_.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    configure(curl.get(), url, limits_, transfer, errorText);

    const CURLcode result = curl_easy_perform(curl.get());
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        Log::message("Download failed: the body is larger than %llu bytes",
                     static_cast<unsigned long long>(limits_.maxBodyBytes));
        return nullptr;
    }
    if (result != CURLE_OK) {
        Log::message("Download failed: %s", errorText[0] ? errorText : curl_easy_strerror(result));
        return nullptr;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 && status != 302) {
        Log::message("Download failed: HTTP status %ld", status);
        return nullptr;
    }
    return std::make_unique<ReceivedHttpRequest>(std::move(transfer.body));
}

} // namespace vantolux
