#pragma once
// A scripted HTTP server on 127.0.0.1 for testing download clients. It listens
// on an ephemeral port, answers each accepted connection with the next
// response of its script on one thread, and stops by itself once the script
// is used up or its lifetime has passed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantolux::test {

class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;  // extra lines, "Name: value"
        // Without a Content-Length the body ends when the connection closes,
        // so the client cannot know its size in advance.
        bool declareLength = true;
        // Only this many bytes of the body are sent before the connection
        // closes: a transfer cut off short of its declared length.
        size_t bodyBytesSent = SIZE_MAX;
        // Accept and read the request, then say nothing until the client
        // leaves or the lifetime ends.
        bool silent = false;
        // Send the head at once and the body only once `releaseBodies` is
        // called (or the lifetime ends).
        bool holdBody = false;
    };

    explicit LoopbackHttpServer(std::vector<Response> script,
                                std::chrono::milliseconds lifetime = std::chrono::seconds(10));
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port><path>"; `path` starts with "/".
    std::string url(const std::string& path) const;
    // The request heads received so far (request line and header lines).
    std::vector<std::string> requests() const;
    // Lets every held body go.
    void releaseBodies() { released_ = true; }
    // True once the head of a response with a held body was sent.
    bool headSent() const { return headSent_; }

private:
    void serve();
    void answer(int connection, const Response& response);
    bool sendAll(int connection, const std::string& text);
    bool timeLeft() const;

    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<Response> script_;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> headSent_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace vantolux::test
