#include "base/os/net/ossocket.h"
#include "base/os/net/tests/testserver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace Korvane::Os::Net {
namespace {

const std::string kData = std::string(KR_TEST_DATA_DIR) + "/../io/paths/tests/data";

// Sends the request and reads until the server closes the connection.
std::string exchange(Connection* connection, const std::string& request) {
    EXPECT_EQ(send(connection, request.data(), static_cast<int64_t>(request.size())),
              static_cast<int64_t>(request.size()));
    std::string answer;
    char buffer[512];
    int64_t n;
    while ((n = receive(connection, buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(n, 0); // an orderly end, not a failure
    return answer;
}

TEST(NetSocket, RefusesBadArguments) {
    Connection* connection = reinterpret_cast<Connection*>(1);
    EXPECT_EQ(connectTcp("127.0.0.1", 0, 1000, 0, &connection), kNetErrInvalid);
    EXPECT_EQ(connection, nullptr);
    EXPECT_EQ(connectTcp("127.0.0.1", 65536, 1000, 0, &connection), kNetErrInvalid);
    EXPECT_EQ(connectTcp("", 80, 1000, 0, &connection), kNetErrInvalid);
    EXPECT_EQ(connectTcp(nullptr, 80, 1000, 0, &connection), kNetErrInvalid);
    EXPECT_EQ(send(nullptr, "x", 1), -1);
    EXPECT_EQ(receive(nullptr, &connection, 1), -1);
    EXPECT_EQ(startTls(nullptr, "localhost"), kNetErrInvalid);
    close(nullptr);
}

TEST(NetSocket, ConnectToClosedPortFails) {
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData));
    const int32_t port = server.port;
    server.stop(); // nothing listens there any more
    Connection* connection = nullptr;
    EXPECT_EQ(connectTcp("127.0.0.1", port, 5000, 0, &connection), kNetErrConnect);
    EXPECT_EQ(connection, nullptr);
}

TEST(NetSocket, PlainExchangeAndAddresses) {
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData));
    Connection* connection = nullptr;
    ASSERT_EQ(connectTcp("localhost", server.port, 5000, 10000, &connection), kNetOk);
    std::string address;
    int32_t port = 0;
    ASSERT_TRUE(peerAddress(connection, address, port));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, server.port);
    ASSERT_TRUE(localAddress(connection, address, port));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_GT(port, 0);
    const std::string answer = exchange(connection, "GET /hello.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.0 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\nHello, world!\n"), std::string::npos) << answer;
    close(connection);
}

TEST(NetSocket, ShutdownWakesBlockedReceive) {
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData));
    Connection* connection = nullptr;
    ASSERT_EQ(connectTcp("127.0.0.1", server.port, 5000, 0, &connection), kNetOk);
    // The server waits for a request that never comes, so the receive blocks until the shutdown.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shutdown(connection);
    });
    char buffer[16];
    EXPECT_LE(receive(connection, buffer, sizeof buffer), 0);
    stopper.join();
    close(connection);
}

TEST(NetListener, RefusesBadArguments) {
    Listener* listener = reinterpret_cast<Listener*>(1);
    EXPECT_EQ(listenTcp("127.0.0.1", -1, &listener), kNetErrInvalid);
    EXPECT_EQ(listener, nullptr);
    EXPECT_EQ(listenTcp("127.0.0.1", 65536, &listener), kNetErrInvalid);
    EXPECT_EQ(listenTcp("localhost", 0, &listener), kNetErrInvalid); // dotted addresses only
    EXPECT_EQ(listenTcp(nullptr, 0, &listener), kNetErrInvalid);
    EXPECT_EQ(listenTcp("127.0.0.1", 0, nullptr), kNetErrInvalid);
    EXPECT_EQ(listenerPort(nullptr), 0);
    Connection* connection = reinterpret_cast<Connection*>(1);
    EXPECT_EQ(acceptTcp(nullptr, 10, 0, &connection), kNetErrInvalid);
    EXPECT_EQ(connection, nullptr);
    closeListener(nullptr);
}

TEST(NetListener, AcceptsOnAFreeLoopbackPort) {
    Listener* listener = nullptr;
    ASSERT_EQ(listenTcp("127.0.0.1", 0, &listener), kNetOk);
    const int32_t port = listenerPort(listener);
    ASSERT_GT(port, 0);
    // Nobody connects: the wait ends without a connection.
    Connection* accepted = reinterpret_cast<Connection*>(1);
    EXPECT_EQ(acceptTcp(listener, 1, 1000, &accepted), kNetErrConnect);
    EXPECT_EQ(accepted, nullptr);

    Connection* client = nullptr;
    ASSERT_EQ(connectTcp("127.0.0.1", port, 5000, 10000, &client), kNetOk);
    ASSERT_EQ(acceptTcp(listener, 10000, 10000, &accepted), kNetOk);
    ASSERT_NE(accepted, nullptr);
    std::string address;
    int32_t peerPort = 0;
    ASSERT_TRUE(peerAddress(accepted, address, peerPort));
    EXPECT_EQ(address, "127.0.0.1");
    int32_t clientPort = 0;
    ASSERT_TRUE(localAddress(client, address, clientPort));
    EXPECT_EQ(peerPort, clientPort);

    // Both directions carry bytes; closing the server's end ends the client's reads in order.
    std::thread server([&] {
        char request[5] = {};
        int64_t got = 0;
        while (got < 5) {
            const int64_t n = receive(accepted, request + got, 5 - got);
            if (n <= 0) break;
            got += n;
        }
        EXPECT_EQ(std::string(request, static_cast<size_t>(got)), "hello");
        EXPECT_EQ(send(accepted, "world", 5), 5);
        close(accepted);
    });
    EXPECT_EQ(exchange(client, "hello"), "world");
    server.join();
    close(client);
    closeListener(listener);
    // Nothing listens there any more.
    EXPECT_EQ(connectTcp("127.0.0.1", port, 5000, 0, &client), kNetErrConnect);
}

struct TlsCase {
    const char* serverCertificate;
    const char* trusted; // certificate stem added as trusted, or null
    const char* host;
    int32_t expected;
};

class NetTls : public ::testing::TestWithParam<TlsCase> {
protected:
    void SetUp() override { clearTrustedCertificateFiles(); }
    void TearDown() override { clearTrustedCertificateFiles(); }
};

TEST_P(NetTls, VerifiesCertificateAndHost) {
    const TlsCase& c = GetParam();
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData, c.serverCertificate));
    if (c.trusted) {
        ASSERT_TRUE(addTrustedCertificateFile(kData + "/" + c.trusted + "-cert.pem"));
    }
    Connection* connection = nullptr;
    ASSERT_EQ(connectTcp(c.host, server.port, 5000, 10000, &connection), kNetOk);
    EXPECT_EQ(startTls(connection, c.host), c.expected);
    if (c.expected == kNetOk) {
        const std::string answer = exchange(connection, "GET /hello.txt HTTP/1.0\r\n\r\n");
        EXPECT_NE(answer.find("\r\n\r\nHello, world!\n"), std::string::npos) << answer;
    }
    close(connection);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetTls,
    ::testing::Values(TlsCase{"localhost", nullptr, "127.0.0.1", kNetErrCertificate},  // self-signed, not trusted
                      TlsCase{"localhost", "localhost", "127.0.0.1", kNetOk},          // trusted, IP entry
                      TlsCase{"localhost", "localhost", "localhost", kNetOk},          // trusted, DNS entry
                      TlsCase{"other", "other", "127.0.0.1", kNetErrCertificate},      // trusted, wrong name
                      TlsCase{"other", "localhost", "127.0.0.1", kNetErrCertificate}), // another certificate
    [](const ::testing::TestParamInfo<TlsCase>& info) { return "Case" + std::to_string(info.index); });

TEST(NetTrust, RefusesFileWithoutCertificate) {
    EXPECT_FALSE(addTrustedCertificateFile(kData + "/httpserver.py"));
    EXPECT_FALSE(addTrustedCertificateFile(kData + "/no-such-file.pem"));
}

} // namespace
} // namespace Korvane::Os::Net
