// The WinINet download client against a loopback server of the test's own.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <string>
#include <thread>

#include "platforms/win32/WinInetHttpClient.h"

namespace vantolux {
namespace {

// Answers one request with a canned response and keeps the request's text.
// A trickling server sends the first `trickleFrom` bytes at once and then one
// byte per pause, as a stalled or hostile server might; a holding one sends
// the rest only once released.
class OneShotServer {
public:
    explicit OneShotServer(std::string response, size_t trickleFrom = std::string::npos,
                           std::chrono::milliseconds pause = std::chrono::milliseconds(0), bool hold = false)
        : response_(std::move(response)), trickleFrom_(trickleFrom), pause_(pause), hold_(hold) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int length = sizeof(address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 1);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer() {
        closesocket(listener_);
        if (thread_.joinable()) thread_.join();
        WSACleanup();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void release() { released_ = true; }
    // Joins the server thread; the request is complete afterwards.
    const std::string& request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    void serve() {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        char buffer[1024];
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const int got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) break;
            request_.append(buffer, size_t(got));
        }
        const size_t atOnce = std::min(trickleFrom_, response_.size());
        bool open = send(client, response_.data(), int(atOnce), 0) == int(atOnce);
        for (int i = 0; hold_ && !released_ && i < 500; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (size_t i = atOnce; open && i < response_.size(); ++i) {
            std::this_thread::sleep_for(pause_);
            open = send(client, response_.data() + i, 1, 0) == 1;
        }
        shutdown(client, SD_BOTH);
        closesocket(client);
    }

    std::string response_;
    size_t trickleFrom_;
    std::chrono::milliseconds pause_;
    bool hold_;
    std::atomic<bool> released_{false};
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::string request_;
    std::thread thread_;
};

std::string response(const char* status, const std::string& body) {
    return std::string("HTTP/1.0 ") + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string readAll(HttpRequest& request, uint32_t chunk) {
    std::string body;
    std::string buffer(chunk, '\0');
    while (uint32_t got = request.read(buffer.data(), chunk)) body.append(buffer.data(), got);
    return body;
}

// The body as the texture loader gets it: none when the request does not
// open or its body does not arrive whole.
std::optional<std::string> fetch(WinInetHttpClient& client, const std::string& url, uint32_t chunk = 512) {
    std::unique_ptr<DeferredBodyRequest> request = client.openRequest(url);
    if (!request || !request->receiveBody()) return std::nullopt;
    return readAll(*request, chunk);
}

TEST(WinInetHttpClient, DeliversTheBodyOfA200AndSendsTheAgent) {
    const std::string body(5000, 'v');
    OneShotServer server(response("200 OK", body));
    WinInetHttpClient client;
    auto request = client.open(server.url("/picture.png"));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(readAll(*request, 777), body);
    EXPECT_EQ(request->read(nullptr, 0), 0u);
    EXPECT_NE(server.request().find("User-Agent: InetURL/1.0"), std::string::npos) << server.request();
    EXPECT_EQ(server.request().rfind("GET /picture.png ", 0), 0u);
}

TEST(WinInetHttpClient, StatusesOtherThan200Or302AreNotOpened) {
    for (const char* status : {"404 Not Found", "500 Internal Server Error", "204 No Content"}) {
        SCOPED_TRACE(status);
        OneShotServer server(response(status, "not a picture"));
        WinInetHttpClient client;
        EXPECT_EQ(client.open(server.url("/x.png")), nullptr);
    }
}

// Half a picture must never replace the embedded one: a body that does not
// arrive whole is no download.
TEST(WinInetHttpClient, BodiesThatDoNotArriveWholeAreNotOpened) {
    const std::string body(4096, 'b');
    const std::string head = "HTTP/1.0 200 OK\r\nConnection: close\r\n";
    struct Case {
        const char* name;
        std::string response;
    };
    const Case cases[] = {
        {"declared over the cap", response("200 OK", body)},
        {"undeclared over the cap", head + "\r\n" + body},
        {"cut short of its declared length", head + "Content-Length: 1000\r\n\r\n" + body.substr(0, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneShotServer server(c.response);
        WinInetLimits limits;
        limits.maxBodyBytes = 1000;
        WinInetHttpClient client(limits);
        EXPECT_EQ(fetch(client, server.url("/big.png")), std::nullopt);
    }
}

// An address whose extension the loader does not know is opened and closed
// again: the body is never waited for.
TEST(WinInetHttpClient, OpenReadsTheStatusNotTheBody) {
    const std::string body(3000, 'h');
    const std::string full = response("200 OK", body);
    OneShotServer server(full, full.size() - body.size(), std::chrono::milliseconds(0), true);
    WinInetLimits limits;
    limits.receiveTimeoutMs = 2000;
    limits.totalTimeoutMs = 2000;
    WinInetHttpClient client(limits);
    // Before, open() waited for the whole body, which comes only once released.
    std::unique_ptr<DeferredBodyRequest> request = client.openRequest(server.url("/a.gif"));
    ASSERT_NE(request, nullptr);
    server.release();
    EXPECT_EQ(readAll(*request, 1000), body);
}

TEST(WinInetHttpClient, BodyAtTheCapWithoutADeclaredLengthIsKept) {
    const std::string body(1000, 'c');
    OneShotServer server("HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + body);
    WinInetLimits limits;
    limits.maxBodyBytes = 1000;
    auto request = WinInetHttpClient(limits).open(server.url("/edge.png"));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(readAll(*request, 1), body);
}

TEST(WinInetHttpClient, ATricklingServerMeetsTheOverallDeadline) {
    // Every byte comes well within the receive time-out; only the deadline
    // over the whole download can end it.
    const std::string full = response("200 OK", std::string(400, 't'));
    OneShotServer server(full, full.size() - 400, std::chrono::milliseconds(20));
    WinInetLimits limits;
    limits.receiveTimeoutMs = 5000;
    limits.totalTimeoutMs = 1000;
    WinInetHttpClient client(limits);
    EXPECT_EQ(fetch(client, server.url("/slow.png")), std::nullopt);
}

TEST(WinInetHttpClient, AnAddressNobodyListensOnIsNotOpened) {
    // A port that was free a moment ago and has no listener now.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(probe);
    WSACleanup();

    WinInetLimits limits;
    limits.connectTimeoutMs = 3000;
    WinInetHttpClient client(limits);
    EXPECT_EQ(client.open("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/gone.png"), nullptr);
}

} // namespace
} // namespace vantolux
