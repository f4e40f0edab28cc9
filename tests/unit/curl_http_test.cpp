/*
 * Drives CurlHttpClient against a scripted server on the loopback interface, so status, redirect,
 * size and timeout rules are checked without an outside network. The small builders at the top
 * make scripted responses, and a LoopbackHttpServer hands them out in order, one for each request
 * it gets. A body passes through up to three steps: open() judges the head, receiveBody() judges
 * whether the body arrives whole, and readAll() drains it. The expected strings and counts depend
 * on the figures in testLimits(), so the two have to change together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platforms/linux-desktop/CurlHttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

using namespace vantolux;
using test::LoopbackHttpServer;
using namespace std::chrono_literals;

namespace {

using Response = LoopbackHttpServer::Response;

// Reads the body in small pieces, as the image decoders do.
std::string readAll(HttpRequest& request) {
    std::string body;
    char piece[7];
    // A read of 0 bytes ends the loop, whatever the reason for it. The loop cannot tell a complete
    // body from a broken one, which is why fetch() asks receiveBody() first.
    for (uint32_t n; (n = request.read(piece, sizeof piece)) > 0;) body.append(piece, n);
    return body;
}

// The body as the texture loader gets it: none when the request does not
// open or its body does not arrive whole.
std::optional<std::string> fetch(CurlHttpClient& client, const std::string& url) {
    std::unique_ptr<DeferredBodyRequest> request = client.openRequest(url);
    // A null request skips receiveBody(). Both failures end in nullopt, so a body cut off halfway
    // never shows up as a shorter string, and an empty body that did arrive stays distinct from no
    // body.
    if (!request || !request->receiveBody()) return std::nullopt;
    return readAll(*request);
}

// The tests lean on these values: the cap of 1024 bytes appears in the expected log lines and in
// the body of 1024 characters, and the limit of 3 redirects decides which redirect chain still
// arrives.
CurlHttpLimits testLimits() {
    CurlHttpLimits limits;
    limits.connectTimeout = 2s;
    limits.totalTimeout = 5s;
    limits.maxBodyBytes = 1024;
    limits.maxRedirects = 3;
    return limits;
}

Response respond(int status, std::string body) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

Response redirectTo(const std::string& location) {
    Response response = respond(302, "");
    response.headers.push_back("Location: " + location);
    return response;
}

// With no declared length the client cannot refuse from the head, so it has to count the bytes as
// they come in.
Response withoutLength(std::string body) {
    Response response = respond(200, std::move(body));
    response.declareLength = false;
    return response;
}

// The head still declares the whole body while only the first bytes are sent: 16 declared and 6
// sent in one case, 4 declared and none sent in another.
Response cutShort(std::string body, size_t sent) {
    Response response = respond(200, std::move(body));
    response.bodyBytesSent = sent;
    return response;
}

Response silence() {
    Response response;
    response.silent = true;
    return response;
}

struct Case {
    const char* name;
    std::vector<Response> script;
    std::optional<std::string> body;  // none: open() must refuse
};

} // namespace

TEST(CurlHttpClient, StatusRedirectAndSizeRules) {
    // Exactly the cap, so it must pass; adding one character makes 1025 and must fail.
    const std::string full(1024, 'x');
    const std::vector<Case> cases{
        {"200 delivers the body", {respond(200, "hello, texture")}, "hello, texture"},
        {"empty 200 body", {respond(200, "")}, ""},
        {"404 is refused", {respond(404, "missing")}, std::nullopt},
        {"500 is refused", {respond(500, "broken")}, std::nullopt},
        {"302 without a location is kept", {respond(302, "moved, but here")}, "moved, but here"},
        {"redirect is followed", {redirectTo("/next"), respond(200, "final")}, "final"},
        {"redirect ending in 404", {redirectTo("/next"), respond(404, "")}, std::nullopt},
        {"redirect to a file is refused", {redirectTo("file:///etc/passwd")}, std::nullopt},
        {"three redirects are followed",
         {redirectTo("/1"), redirectTo("/2"), redirectTo("/3"), respond(200, "arrived")},
         "arrived"},
        {"too many redirects",
         {redirectTo("/1"), redirectTo("/2"), redirectTo("/3"), redirectTo("/4"), respond(200, "too far")},
         std::nullopt},
        {"body exactly at the cap", {respond(200, full)}, full},
        {"declared body over the cap", {respond(200, full + "y")}, std::nullopt},
        {"undeclared body over the cap", {withoutLength(full + "y")}, std::nullopt},
        {"undeclared body within the cap", {withoutLength("until close")}, "until close"},
        {"body cut short of its declared length", {cutShort("0123456789abcdef", 6)}, std::nullopt},
        {"empty body cut short", {cutShort("0123", 0)}, std::nullopt},
    };
    test::LogCapture log;
    // One client serves all the cases, so a refused or broken transfer must leave nothing behind
    // that changes the outcome of the next.
    CurlHttpClient client(testLimits());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new server, because a redirect uses up one scripted response. In the
        // chain of four redirects the final 200 is there to be delivered, and so fail the
        // comparison, if the client follows one too many.
        LoopbackHttpServer server(c.script);
        EXPECT_EQ(fetch(client, server.url("/image.png")), c.body);
    }
}

TEST(CurlHttpClient, SendsItsUserAgent) {
    LoopbackHttpServer server({respond(200, "ok")});
    ASSERT_NE(CurlHttpClient(testLimits()).open(server.url("/a.jpg")), nullptr);
    const std::vector<std::string> requests = server.requests();
    // Stops the test here if nothing was recorded, since the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("GET /a.jpg HTTP/1.1\r\n"), std::string::npos);
    // The leading line break ties the match to the start of a header line; the end is left open,
    // so text after the version is accepted.
    EXPECT_NE(requests[0].find("\r\nUser-Agent: InetURL/1.0"), std::string::npos);
}

TEST(CurlHttpClient, RefusalsSayWhyInTheLog) {
    const struct {
        Response response;
        const char* line;
    } cases[]{
        {respond(404, "missing"), "Download failed: HTTP status 404"},
        {respond(200, std::string(2000, 'x')), "Download failed: the body is larger than 1024 bytes"},
        {withoutLength(std::string(2000, 'x')), "Download failed: the body is larger than 1024 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Made anew for each case, so the comparison below sees the lines of this download alone.
        // It compares the whole list: a second line fails the test just as a missing one does.
        test::LogCapture log;
        LoopbackHttpServer server({c.response});
        CurlHttpClient client(testLimits());
        EXPECT_EQ(fetch(client, server.url("/gone.png")), std::nullopt);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
}

// An address whose extension the loader does not know is opened and
// closed again: the body is never waited for.
TEST(CurlHttpClient, OpenReadsTheStatusNotTheBody) {
    Response held = respond(200, "the body");
    held.holdBody = true;
    Response declaredOver = respond(200, std::string(2000, 'x'));
    declaredOver.holdBody = true;
    LoopbackHttpServer server({held, held, declaredOver});
    CurlHttpLimits limits = testLimits();
    // Bounds the wait: an open() that waited for the held body would run into this limit instead
    // of hanging the test.
    limits.totalTimeout = 3s;
    CurlHttpClient client(limits);
    {
        test::LogCapture log;
        // Before, open() waited for the whole body, which comes only below.
        std::unique_ptr<HttpRequest> request = client.open(server.url("/a.gif"));
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(server.headSent());
        EXPECT_TRUE(log.lines().empty());
    }
    // Comes after the first request has been closed with its body still held back, so the same
    // client must be able to go on from an abandoned transfer.
    server.releaseBodies();
    std::unique_ptr<HttpRequest> request = client.open(server.url("/a.png"));
    ASSERT_NE(request, nullptr);
    // Unlike fetch(), this reads without calling receiveBody(), so read() itself has to bring the
    // body in.
    EXPECT_EQ(readAll(*request), "the body");
    // A declared length over the cap is refused from the head alone.
    test::LogCapture log;
    EXPECT_EQ(client.open(server.url("/big.png")), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Download failed: the body is larger than 1024 bytes"});
}

TEST(CurlHttpClient, ServerThatNeverAnswersHitsTheTimeOut) {
    test::LogCapture log;
    LoopbackHttpServer server({silence()});
    CurlHttpLimits limits = testLimits();
    limits.totalTimeout = 300ms;
    EXPECT_EQ(CurlHttpClient(limits).open(server.url("/slow.png")), nullptr);
    // The request did reach the server, so the failure comes from waiting for the answer and not
    // from connecting. It also shows that the client did not try again.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(CurlHttpClient, RefusesSchemesOtherThanHttp) {
    test::LogCapture log;
    CurlHttpClient client(testLimits());
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(client.open(url), nullptr);
    }
}

TEST(CurlHttpClient, ClosedPortFails) {
    // A port that was just free: nothing listens there, so the connection is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    // The port stays 0, which lets the system choose a free one at bind(); getsockname() then
    // reports it in network byte order, hence the ntohs() below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);

    test::LogCapture log;
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/a.png";
    EXPECT_EQ(CurlHttpClient(testLimits()).open(url), nullptr);
}
