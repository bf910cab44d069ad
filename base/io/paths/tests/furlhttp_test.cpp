// The "http" and "https" URL handlers against a small python server on loopback.

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattributevalue.h"
#include "base/core/messages/fmessenger.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/furlhttphandler.h"
#include "base/io/paths/furlstream.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/os/net/ossocket.h"
#include "base/os/net/tests/testserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace Korvane;

namespace {

const std::string kData = std::string(KR_TEST_DATA_DIR) + "/paths/tests/data";

struct Releaser {
    void operator()(FUrl* url) const { url->release(); }
};
using UrlPtr = std::unique_ptr<FUrl, Releaser>;

UrlPtr makeUrl(const std::string& text) {
    return UrlPtr(new FUrl(String(text.c_str())));
}

std::string base(const char* scheme, int32 port, const char* host = "127.0.0.1") {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port);
}

// Reads the rest of the stream.
std::string readAll(FStream* stream) {
    std::string body;
    char buffer[256];
    int64 n;
    while ((n = stream->readRaw(buffer, sizeof buffer)) > 0)
        body.append(buffer, static_cast<size_t>(n));
    return body;
}

// Opens the URL and answers the body, or "<failed>".
std::string fetch(FUrl& url) {
    FStream* stream = url.openStream();
    return stream ? readAll(stream) : std::string("<failed>");
}

FUrlHttpHandler* httpHandler(FUrl& url) {
    return static_cast<FUrlHttpHandler*>(url.getHandler());
}

std::string headerOf(FUrl& url) {
    return httpHandler(url) ? std::string(httpHandler(url)->getHeader().text8()) : std::string();
}

const char* const kAliceCredentials = "Basic YWxpY2U6czNjcmV0"; // alice:s3cret

class UrlHttp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start(kData)); }
    std::string at(const char* path, const char* host = "127.0.0.1") { return base("http", server.port, host) + path; }
    NetTest::TestServer server;
};

TEST_F(UrlHttp, GetReadsTheBody) {
    UrlPtr url = makeUrl(at("/hello.txt"));
    IUrl* iface = url.get();
    IBStream* stream = nullptr;
    ASSERT_EQ(iface->openStream(&stream), kResultOk);
    ASSERT_NE(stream, nullptr);
    char body[64] = {};
    int32 read = 0;
    EXPECT_EQ(stream->read(body, sizeof body, &read), kResultOk);
    EXPECT_EQ(std::string(body, static_cast<size_t>(read)), "Hello, world!\n");

    FUrlHttpHandler* handler = httpHandler(*url);
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->isTypeOf("FUrlHttpHandler", false));
    EXPECT_TRUE(handler->isTypeOf("FUrlHandler", true));
    EXPECT_FALSE(handler->isTypeOf("FUrlHttpsHandler", true));
    EXPECT_EQ(handler->getSize(), 14);
    EXPECT_EQ(headerOf(*url).rfind("HTTP/1.0 200 X\nContent-Type: text/plain\nContent-Length: 14\n", 0), 0u);
    FStream* held = handler->getStream();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->isTypeOf("FUrlStream", false));
    EXPECT_TRUE(held->isTypeOf("NStream", true));
    EXPECT_EQ(static_cast<FUrlStream*>(held)->getUrl(), url.get());
    // Open again while a stream is held: the same stream.
    EXPECT_TRUE(handler->open());
    EXPECT_EQ(handler->getStream(), held);
    EXPECT_TRUE(handler->close());
    EXPECT_FALSE(handler->close());
    EXPECT_EQ(handler->getStream(), nullptr);
    // A new exchange after close.
    EXPECT_EQ(fetch(*url), "Hello, world!\n");
    EXPECT_EQ(iface->openStream(nullptr), kInvalidArgument);
}

TEST_F(UrlHttp, HostHeaderAndEscapedPath) {
    UrlPtr url = makeUrl(at("/host.txt"));
    EXPECT_EQ(fetch(*url), "host 127.0.0.1");
    // The file holds its text escaped already: it reaches the server as it stands.
    UrlPtr escaped = makeUrl(at("/a%20b/c.txt"));
    EXPECT_EQ(fetch(*escaped), "escaped path");
    // An unescaped space is escaped on the way.
    UrlPtr plain = makeUrl(at("/"));
    plain->setFile(String("a b/c.txt"), false);
    EXPECT_EQ(fetch(*plain), "escaped path");
}

TEST_F(UrlHttp, FailedAnswersFailTheOpen) {
    const char* paths[] = {
        "/status/404",   "/status/500",    "/status/304",     "/status/101",   "/truncated",
        "/long-line",    "/many-lines",    "/length/abc",     "/length/-5",    "/bad-status",
        "/redirect-ftp", "/redirect-loop", "/auth/hello.txt", "/length/1%202", "/length/12345678901234567890",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        UrlPtr url = makeUrl(at(path));
        IBStream* stream = nullptr;
        EXPECT_EQ(url->openStream(&stream), kResultFalse);
        EXPECT_EQ(stream, nullptr);
        ASSERT_NE(httpHandler(*url), nullptr);
        EXPECT_EQ(httpHandler(*url)->getStream(), nullptr); // nothing held after a failure
    }
    // The header of the failed attempt stays readable.
    UrlPtr url = makeUrl(at("/status/404"));
    EXPECT_EQ(url->openStream(), nullptr);
    EXPECT_EQ(headerOf(*url).rfind("HTTP/1.0 404 X\n", 0), 0u);
}

TEST_F(UrlHttp, SuccessStatusesAndLengths) {
    UrlPtr noContent = makeUrl(at("/status/204"));
    EXPECT_EQ(fetch(*noContent), "status body");
    UrlPtr length = makeUrl(at("/length/%20%2042"));
    EXPECT_NE(length->openStream(), nullptr);
    EXPECT_EQ(httpHandler(*length)->getSize(), 42);
}

TEST_F(UrlHttp, RefusedConnectionFails) {
    const std::string text = at("/hello.txt");
    server.stop();
    UrlPtr url = makeUrl(text);
    EXPECT_EQ(url->openStream(), nullptr);
    // A later open tries again rather than answering true for the dead stream.
    EXPECT_FALSE(httpHandler(*url)->open());
}

TEST_F(UrlHttp, RedirectsAreFollowed) {
    UrlPtr relative = makeUrl(at("/redirect-relative"));
    EXPECT_EQ(fetch(*relative), "Hello, world!\n");
    EXPECT_TRUE(relative->getFile().equals8("hello.txt"));
    UrlPtr other = makeUrl(at("/redirect-other"));
    EXPECT_EQ(fetch(*other), "None");
    EXPECT_TRUE(other->getHost().equals8("localhost"));
    // Header names are read in any letter case.
    UrlPtr lower = makeUrl(at("/redirect-lowercase"));
    EXPECT_EQ(fetch(*lower), "body");
    EXPECT_TRUE(lower->getFile().equals8("lowercase-length"));
    EXPECT_EQ(httpHandler(*lower)->getContentLength(), 4);
}

TEST_F(UrlHttp, BasicAuthenticationWithTheUrlsCredentials) {
    UrlPtr url = makeUrl(base("http", server.port, "alice:s3cret@127.0.0.1") + "/auth/echo-auth");
    EXPECT_EQ(fetch(*url), kAliceCredentials);
    EXPECT_TRUE(httpHandler(*url)->isServerAuthRequested());
    // Later requests of the handler carry the credentials at once.
    httpHandler(*url)->close();
    EXPECT_EQ(fetch(*url), kAliceCredentials);
    EXPECT_EQ(headerOf(*url).rfind("HTTP/1.0 200", 0), 0u);

    UrlPtr wrong = makeUrl(base("http", server.port, "alice:wrong@127.0.0.1") + "/auth/hello.txt");
    EXPECT_EQ(wrong->openStream(), nullptr); // no dialog to ask: refused
    EXPECT_EQ(headerOf(*wrong).rfind("HTTP/1.0 401", 0), 0u);
}

TEST_F(UrlHttp, CredentialsStayWithTheirOrigin) {
    // Same origin: the credentials follow the redirect.
    UrlPtr same = makeUrl(base("http", server.port, "alice:s3cret@127.0.0.1") + "/auth/redirect-same");
    EXPECT_EQ(fetch(*same), kAliceCredentials);
    // Another host name (the same server): no Authorization line reaches it, and the URL forgets them.
    UrlPtr other = makeUrl(base("http", server.port, "alice:s3cret@127.0.0.1") + "/auth/redirect-other");
    EXPECT_EQ(fetch(*other), "None");
    EXPECT_TRUE(other->getHost().equals8("localhost"));
    EXPECT_TRUE(other->getUser().isEmpty());
    EXPECT_TRUE(other->getPassword().isEmpty());
    EXPECT_FALSE(httpHandler(*other)->isServerAuthRequested());
}

// The dialog, answered on a thread that delivers the messenger's messages.
std::atomic<int> dialogCalls{0};
std::atomic<bool> dialogConfirms{true};

bool testDialog(const String& title, String& user, String& password) {
    ++dialogCalls;
    EXPECT_TRUE(title.equalsWide(u"Authentication needed"));
    user = String("alice");
    password = String("s3cret");
    return dialogConfirms.load();
}

class MessageLoop {
public:
    MessageLoop()
        : thread([this] {
              while (!done.load()) {
                  FMessenger::instance()->dispatchMessages();
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~MessageLoop() {
        done.store(true);
        thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

TEST_F(UrlHttp, DialogAnswersTheServer) {
    ASSERT_NE(FMessenger::instance(), nullptr);
    FUrlHttpHandler::setUserPasswordDialog(&testDialog);
    dialogCalls = 0;
    {
        MessageLoop loop;
        dialogConfirms = true;
        UrlPtr url = makeUrl(at("/auth/echo-auth"));
        EXPECT_EQ(fetch(*url), kAliceCredentials);
        EXPECT_EQ(dialogCalls.load(), 1);
        httpHandler(*url)->close();
        EXPECT_EQ(fetch(*url), kAliceCredentials); // no second dialog
        EXPECT_EQ(dialogCalls.load(), 1);

        dialogConfirms = false;
        UrlPtr refused = makeUrl(at("/auth/echo-auth"));
        EXPECT_EQ(refused->openStream(), nullptr);
        EXPECT_EQ(dialogCalls.load(), 2);
    }
    FUrlHttpHandler::setUserPasswordDialog(nullptr);
    // Not the handler's message.
    FUrlHttpHandler handler;
    FMessage other("something else");
    EXPECT_FALSE(handler.notify(other));
}

class ProxySettings {
public:
    ProxySettings(int32 port, const char* user, const char* password) {
        FDefaults* group = FDefaultPool::getMainStore().findDefaults(FUrlHttpHandler::kPreferencesGroup, 0, true);
        group->setInt("Use Proxy", 1);
        group->setString16("Proxy Host", u"127.0.0.1");
        group->setInt("Proxy Port", port);
        if (user) group->setString8("Proxy User", user);
        if (password) group->setString8("Proxy Passwd", password); // as an older preferences file holds it
    }
    ~ProxySettings() { FDefaultPool::getMainStore().removeDefaults(FUrlHttpHandler::kPreferencesGroup, 0); }
};

TEST_F(UrlHttp, ThroughTheProxy) {
    {
        ProxySettings proxy(server.port, nullptr, nullptr);
        UrlPtr url = makeUrl("http://example.invalid:81/a%20b/x.txt");
        EXPECT_EQ(fetch(*url), "proxied http://example.invalid:81/a%20b/x.txt");
        // The proxy asks for credentials that the preferences do not hold.
        UrlPtr refused = makeUrl("http://example.invalid/proxyauth");
        EXPECT_EQ(refused->openStream(), nullptr);
    }
    ProxySettings proxy(server.port, "proxyuser", "proxypass");
    UrlPtr url = makeUrl("http://example.invalid/proxyauth");
    EXPECT_EQ(fetch(*url), "proxied http://example.invalid/proxyauth");
    EXPECT_TRUE(httpHandler(*url)->isProxyAuthRequested());
    // The password read from the preferences is not written back to the file.
    FDefaults* group = FDefaultPool::getMainStore().findDefaults(FUrlHttpHandler::kPreferencesGroup, 0, false);
    ASSERT_NE(group, nullptr);
    FAttributes stored;
    ASSERT_TRUE(group->storeAttributes(stored));
    FAttributes* values = stored.getAttributes("Values");
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->contains("Proxy User"));
    EXPECT_FALSE(values->contains("Proxy Passwd"));
    String kept;
    EXPECT_TRUE(group->getString16("Proxy Passwd", kept)); // still there for this run
}

TEST_F(UrlHttp, CancelFromAnotherThreadFailsTheOpen) {
    UrlPtr url = makeUrl(at("/hello.txt"));
    ASSERT_TRUE(url->findHandler());
    FUrlHttpHandler* handler = httpHandler(*url);
    handler->cancel(); // before an open: nothing held, and the next open is not affected
    EXPECT_EQ(fetch(*url), "Hello, world!\n");
    handler->close();
    // The server holds this answer back until released; the open blocks in its read until cancelled. The
    // cancel comes only once the server has the request, so it finds the open under way however the two
    // threads are scheduled.
    url->setFile(String("stall"), false);
    const std::string seenText = at("/stall-seen");
    std::string seen;
    std::thread canceller([handler, &seenText, &seen] {
        UrlPtr probe = makeUrl(seenText);
        seen = fetch(*probe);
        handler->cancel();
    });
    EXPECT_FALSE(handler->open());
    canceller.join();
    EXPECT_EQ(seen, "seen");
    EXPECT_EQ(handler->getStream(), nullptr);
    // The cancel ended the open, not the server giving up its stall.
    UrlPtr release = makeUrl(at("/stall-release"));
    EXPECT_EQ(fetch(*release), "released");
}

class UrlHttps : public ::testing::Test {
protected:
    void SetUp() override { Os::Net::clearTrustedCertificateFiles(); }
    void TearDown() override { Os::Net::clearTrustedCertificateFiles(); }
    NetTest::TestServer server;
};

TEST_F(UrlHttps, SelfSignedServerNeedsTrust) {
    ASSERT_TRUE(server.start(kData, "localhost"));
    const std::string text = base("https", server.port) + "/hello.txt";
    UrlPtr untrusted = makeUrl(text);
    EXPECT_EQ(untrusted->openStream(), nullptr);
    ASSERT_NE(untrusted->getHandler(), nullptr);
    EXPECT_TRUE(untrusted->getHandler()->isTypeOf("FUrlHttpsHandler", false));
    EXPECT_TRUE(untrusted->getHandler()->isTypeOf("FUrlHttpHandler", true));
    EXPECT_EQ(headerOf(*untrusted), ""); // nothing was sent

    ASSERT_TRUE(Os::Net::addTrustedCertificateFile(kData + "/localhost-cert.pem"));
    UrlPtr trusted = makeUrl(text);
    EXPECT_EQ(fetch(*trusted), "Hello, world!\n");
    EXPECT_EQ(httpHandler(*trusted)->getSize(), 14);
    UrlPtr byName = makeUrl(base("https", server.port, "localhost") + "/hello.txt");
    EXPECT_EQ(fetch(*byName), "Hello, world!\n");
}

TEST_F(UrlHttps, CertificateMustNameTheHost) {
    ASSERT_TRUE(server.start(kData, "other"));
    ASSERT_TRUE(Os::Net::addTrustedCertificateFile(kData + "/other-cert.pem"));
    UrlPtr url = makeUrl(base("https", server.port) + "/hello.txt");
    EXPECT_EQ(url->openStream(), nullptr);
}

TEST_F(UrlHttps, ThroughTheProxysTunnel) {
    ASSERT_TRUE(server.start(kData, "localhost"));
    ASSERT_TRUE(Os::Net::addTrustedCertificateFile(kData + "/localhost-cert.pem"));
    NetTest::TestServer proxyServer;
    ASSERT_TRUE(proxyServer.start(kData));
    {
        ProxySettings proxy(proxyServer.port, nullptr, nullptr);
        UrlPtr url = makeUrl(base("https", server.port) + "/hello.txt");
        EXPECT_EQ(fetch(*url), "Hello, world!\n"); // the TLS server answered, not the proxy
        UrlPtr refused = makeUrl(base("https", server.port, "localhost") + "/hello.txt");
        EXPECT_EQ(refused->openStream(), nullptr); // the tunnel needs credentials
    }
    ProxySettings proxy(proxyServer.port, "proxyuser", "proxypass");
    UrlPtr url = makeUrl(base("https", server.port, "localhost") + "/hello.txt");
    EXPECT_EQ(fetch(*url), "Hello, world!\n");
    EXPECT_TRUE(httpHandler(*url)->isProxyAuthRequested());
}

TEST_F(UrlHttps, RedirectsStayOnTls) {
    ASSERT_TRUE(server.start(kData, "localhost"));
    ASSERT_TRUE(Os::Net::addTrustedCertificateFile(kData + "/localhost-cert.pem"));
    UrlPtr other = makeUrl(base("https", server.port, "alice:s3cret@127.0.0.1") + "/auth/redirect-other");
    EXPECT_EQ(fetch(*other), "None");
    // A redirect from https to plain http is not followed.
    UrlPtr url = makeUrl(base("https", server.port) + "/redirect-ftp");
    EXPECT_EQ(url->openStream(), nullptr);
}

} // namespace
