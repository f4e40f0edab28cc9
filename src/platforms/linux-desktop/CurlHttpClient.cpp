#include "platforms/linux-desktop/CurlHttpClient.h"

#include <algorithm>
#include <cctype>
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
    // Until the body is asked for, its first bytes pause the transfer: the
    // status is known by then and nothing more is read.
    bool bodyWanted = false;
    bool paused = false;
    // The head of the final response has arrived (not one of a redirect
    // that is followed): its status is known even before any body.
    bool finalHead = false;
    bool sawLocation = false;
    CURL* easy = nullptr;
};

bool startsWith(const char* data, size_t n, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (n < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(data[i])) != prefix[i]) return false;
    return true;
}

// Sees each header line of every response; a blank line ends a head.
size_t watchHead(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (startsWith(data, n, "http/")) transfer.sawLocation = false;
    if (startsWith(data, n, "location:")) transfer.sawLocation = true;
    if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n')) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        const bool followed = status >= 300 && status < 400 && transfer.sawLocation;
        if (status >= 200 && !followed) transfer.finalHead = true;
    }
    return n;
}

// Taking fewer bytes than offered makes libcurl abort the transfer; that is
// how a body without a declared length is held to the cap. No C++ exception
// may cross libcurl's frames.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.bodyWanted) {
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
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

// One transfer on a multi handle of its own, so that it can stop after the
// status and go on when the body is read.
class CurlRequest final : public DeferredBodyRequest {
public:
    explicit CurlRequest(const CurlHttpLimits& limits) : limits_(limits) {
        transfer_.maxBodyBytes = limits.maxBodyBytes;
    }
    ~CurlRequest() override {
        if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
    }
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // Up to the status of the final response; false, with a log line, when
    // there is none to accept.
    bool start(const std::string& url) {
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (!easy_ || !multi_) {
            Log::message("Download failed: the HTTP library could not be initialised");
            return false;
        }
        configure(url);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            Log::message("Download failed: the HTTP library could not be initialised");
            return false;
        }
        run([this] { return transfer_.paused || transfer_.finalHead; });
        if (done_ && !succeeded()) return false;
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200 && status != 302) {
            Log::message("Download failed: HTTP status %ld", status);
            return false;
        }
        return true;
    }

protected:
    bool receive(std::vector<uint8_t>& body) override {
        transfer_.bodyWanted = true;
        if (!done_) {
            // Delivers the bytes held back at the pause, then the rest.
            curl_easy_pause(easy_, CURLPAUSE_CONT);
            run([] { return false; });
        }
        if (!succeeded()) return false;
        body = std::move(transfer_.body);
        return true;
    }

private:
    void configure(const std::string& url) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, limits_.maxRedirects);
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, CurlHttpClient::kUserAgent);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connectTimeout.count()));
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, long(limits_.totalTimeout.count()));
        // Downloads run on the loader thread; signals would reach the whole process.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        // Refuses a declared length over the cap before any of the body arrives.
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBodyBytes));
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collectBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &transfer_);
        transfer_.easy = easy_;
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, watchHead);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &transfer_);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    }

    // Drives the transfer until it ends or `enough` says so; the time-outs
    // set on the handle end it when the server stalls.
    template <typename Enough>
    void run(Enough enough) {
        while (!done_) {
            int running = 0;
            if (curl_multi_perform(multi_, &running) != CURLM_OK) {
                done_ = true;
                result_ = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                done_ = true;
                result_ = message->data.result;
            }
            if (done_ || enough()) break;
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
    }

    // Whether the transfer so far went well; logs why not.
    bool succeeded() {
        if (transfer_.tooLarge || result_ == CURLE_FILESIZE_EXCEEDED) {
            Log::message("Download failed: the body is larger than %llu bytes",
                         static_cast<unsigned long long>(limits_.maxBodyBytes));
            return false;
        }
        if (result_ != CURLE_OK) {
            Log::message("Download failed: %s", errorText_[0] ? errorText_ : curl_easy_strerror(result_));
            return false;
        }
        return true;
    }

    CurlHttpLimits limits_;
    Transfer transfer_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    bool done_ = false;
    CURLcode result_ = CURLE_OK;
    char errorText_[CURL_ERROR_SIZE] = {};
};

} // namespace

CurlHttpClient::CurlHttpClient(CurlHttpLimits limits) : limits_(limits) {}

std::unique_ptr<HttpRequest> CurlHttpClient::open(const std::string& url) { return openRequest(url); }

std::unique_ptr<DeferredBodyRequest> CurlHttpClient::openRequest(const std::string& url) {
    if (!curlReady()) {
        Log::message("Download failed: the HTTP library could not be initialised");
        return nullptr;
    }
    auto request = std::make_unique<CurlRequest>(limits_);
    if (!request->start(url)) return nullptr;
    return request;
}

} // namespace vantolux
