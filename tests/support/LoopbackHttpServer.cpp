/*
 * Serves a fixed script of HTTP responses on a loopback port from a background thread, one
 * connection per response and in script order. Waits are split into short polls, between which the
 * thread checks the deadline and the stop flag. Request heads are collected under a mutex, so a
 * test can read them while the server runs.
 */
#include "support/LoopbackHttpServer.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantolux::test {

namespace {

// Every wait is this short, so the server notices its deadline and a stop
// request quickly.
constexpr int kSliceMilliseconds = 20;

// A hang-up or socket error also counts as ready, so the caller's next recv or send reports it. A
// timeout or failed poll gives false.
bool ready(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, kSliceMilliseconds) > 0;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<Response> script, std::chrono::milliseconds lifetime)
    : script_(std::move(script)), deadline_(std::chrono::steady_clock::now() + lifetime) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("LoopbackHttpServer: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("LoopbackHttpServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when the socket is already listening and the port is known, so clients may
    // connect as soon as the constructor returns.
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    // The thread must end before the listener is closed, since it may still be polling that
    // descriptor.
    thread_.join();
    ::close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns a copy made under the lock, because the server thread may be appending.
std::vector<std::string> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LoopbackHttpServer::timeLeft() const { return !stopping_ && std::chrono::steady_clock::now() < deadline_; }

void LoopbackHttpServer::serve() {
    for (const Response& response : script_) {
        int connection = -1;
        while (connection < 0 && timeLeft())
            if (ready(listener_, POLLIN)) connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // Time ran out or a stop was requested, so the rest of the script is dropped.
        if (connection < 0) return;
        answer(connection, response);
        ::close(connection);
    }
}

bool LoopbackHttpServer::sendAll(int connection, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size() && timeLeft()) {
        if (!ready(connection, POLLOUT)) continue;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. A partial send advances sent, and the loop continues from
        // there.
        const ssize_t n = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;  // the client went away, for instance refusing a body
        sent += size_t(n);
    }
    return sent == text.size();
}

void LoopbackHttpServer::answer(int connection, const Response& response) {
    std::string head;
    char chunk[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && timeLeft()) {
        if (!ready(connection, POLLIN)) continue;
        const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
        // A client that leaves before completing its head is not recorded, yet it has used up its
        // script entry.
        if (n <= 0) return;
        head.append(chunk, size_t(n));
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before any reply is sent, so a client holding a response will find its request
        // listed. If the blank line never came, find returns npos and the whole text is kept.
        requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
    }
    if (response.silent) {
        // Holds the connection until the client gives up and closes it.
        while (timeLeft())
            if (ready(connection, POLLIN) && ::recv(connection, chunk, sizeof chunk, 0) <= 0) return;
        return;
    }

    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) +
                       "\r\nConnection: close\r\n";
    // The declared length is that of the full body, even when bodyBytesSent cuts it short: a
    // 100-byte body cut to 40 still announces 100, and the client sees a truncated transfer.
    if (response.declareLength) text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const std::string& header : response.headers) text += header + "\r\n";
    text += "\r\n";
    if (!sendAll(connection, text)) return;
    if (response.holdBody) {
        // Set only once the whole head is sent. The loop below then waits for the release, polling
        // with no requested events as a short sleep.
        headSent_ = true;
        while (!released_ && timeLeft()) ready(connection, 0);
    }
    if (!sendAll(connection, response.body.substr(0, response.bodyBytesSent))) return;
    ::shutdown(connection, SHUT_WR);
}

} // namespace vantolux::test
