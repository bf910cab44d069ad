#include "base/core/object/classfactory.h"
#include "base/io/network/ndatagramstream.h"
#include "base/io/network/nsocket.h"
#include "base/io/network/nstream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace Korvane {
namespace {

struct Releaser {
    void operator()(FObject* object) const {
        if (object) object->release();
    }
};
template <typename T> using Owned = std::unique_ptr<T, Releaser>;

// A listening server on a free loopback port.
int32 startServer(NServer& server) {
    if (!server.listen(4)) return 0;
    return server.getPort();
}

// The peer side of a test: a plain connected socket.
Owned<NSocket> connectTo(int32 port) {
    Owned<NSocket> socket(new NSocket);
    if (socket->create(NSocket::kFamilyInet, NSocket::kTypeStream, NSocket::kProtocolTcp) != 0) return nullptr;
    if (socket->connect("127.0.0.1", port) != 0) return nullptr;
    return socket;
}

TEST(NetSocket, RegisteredUnderTheirNames) {
    struct Case {
        const char8* name;
        const char8* parent;
    };
    const Case cases[] = {{"NSocket", "CmObject"},
                          {"NServer", "CmObject"},
                          {"NStream", "FStream"},
                          {"NUDPStream", "NStream"},
                          {"NBroadcastStream", "NStream"}};
    for (const Case& c : cases) {
        const MetaClass* record = ClassFactory::instance()->findClass(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        ASSERT_NE(record->getParent(), nullptr) << c.name;
        EXPECT_STREQ(record->getParent()->getClassName(), c.parent) << c.name;
    }
    EXPECT_NE(&NSocket::metaClassRecord, nullptr);
    EXPECT_NE(&NUDPStream::metaClassRecord, nullptr);
}

TEST(NetSocket, ErrorCodesWithoutSocketAndForBadPeers) {
    NSocket none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.connect("127.0.0.1", 80), kNetErrInvalidSocket);
    EXPECT_EQ(none.bind(0), kNetErrInvalidSocket);
    EXPECT_EQ(none.listen(1), kNetErrInvalidSocket);
    uint32 address = 1;
    int32 port = 1;
    EXPECT_EQ(none.getPeerAddress(address, port), kNetErrAddress);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(none.setNonBlocking(true), 0); // only the flag
    EXPECT_TRUE(none.isNonBlocking());
    EXPECT_EQ(none.accept(true), nullptr);

    // A port nobody listens on refuses; a name that does not resolve fails the same way.
    NServer probe;
    const int32 freePort = startServer(probe);
    ASSERT_GT(freePort, 0);
    probe.stop();
    NSocket refused;
    ASSERT_EQ(refused.create(NSocket::kFamilyInet, NSocket::kTypeStream, NSocket::kProtocolTcp), 0);
    EXPECT_EQ(refused.connect("127.0.0.1", freePort), kNetErrConnect);
    NSocket unknown;
    ASSERT_EQ(unknown.create(NSocket::kFamilyInet, NSocket::kTypeStream, NSocket::kProtocolTcp), 0);
    EXPECT_EQ(unknown.connect("no-such-host.invalid", 80), kNetErrConnect);
    NStream stream;
    EXPECT_FALSE(stream.open("127.0.0.1", freePort, NStream::kProtocolTcp));
}

TEST(NetSocket, ClientAndServerExchangeBothWays) {
    NServer server;
    const int32 port = startServer(server);
    ASSERT_GT(port, 0);
    EXPECT_EQ(server.getState(), NServer::kListening);
    NStream client(true);
    ASSERT_TRUE(client.open("127.0.0.1", port, NStream::kProtocolTcp));
    Owned<NStream> accepted(server.accept());
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->isConnected());
    EXPECT_TRUE(String(accepted->getPeerAddressText()).equalsWide(u"127.0.0.1"));
    EXPECT_EQ(accepted->getPeerPortNumber(), client.getLocalPortNumber());
    EXPECT_EQ(accepted->byteOrder, FStreamer::kBigEndian);

    // Typed values go big-endian on the wire.
    ASSERT_TRUE(client.writeInt32(0x01020304));
    uint8 raw[4] = {};
    ASSERT_EQ(accepted->readRaw(raw, 4), 4);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[3], 4);
    const char reply[] = "abc\r\nxyz";
    ASSERT_EQ(accepted->writeRaw(reply, 8), 8);
    accepted.reset(); // closes: the end of the connection follows the bytes
    String line;
    EXPECT_EQ(client.readLine(line), 3);
    EXPECT_TRUE(line.equals8("abc"));
    EXPECT_EQ(client.readLine(line), 3); // the end of the connection ends the line too
    EXPECT_TRUE(line.equals8("xyz"));
    EXPECT_EQ(client.readLine(line), -1);
    client.abort();
    EXPECT_EQ(client.readLine(line), -1);
}

TEST(NetSocket, PeerClosingMidMessageEndsTheReadWithWhatCame) {
    NServer server;
    const int32 port = startServer(server);
    ASSERT_GT(port, 0);
    Owned<NSocket> peer = connectTo(port);
    ASSERT_TRUE(peer);
    Owned<NStream> accepted(server.accept());
    ASSERT_TRUE(accepted);
    char sixty[60];
    std::memset(sixty, 'x', sizeof sixty);
    ASSERT_EQ(peer->send(sixty, 60), 60);
    peer->close();
    char buffer[100] = {};
    EXPECT_EQ(accepted->readRaw(buffer, 100), 60);
    EXPECT_EQ(accepted->tell(), 60);
    // Writing to a peer that has gone ends with what was sent; nothing raises a signal.
    for (int i = 0; i < 64 && accepted->writeRaw(sixty, 60) == 60; ++i) {
    }
    EXPECT_LT(accepted->writeRaw(sixty, 60), 60);
}

TEST(NetSocket, WaitPollsOrWaitsForData) {
    NServer server;
    const int32 port = startServer(server);
    ASSERT_GT(port, 0);
    Owned<NSocket> peer = connectTo(port);
    ASSERT_TRUE(peer);
    Owned<NStream> accepted(server.accept());
    ASSERT_TRUE(accepted);
    INetStream* part = nullptr;
    ASSERT_EQ(accepted->queryInterface(INetStream::iid.toTUID(), reinterpret_cast<void**>(&part)), kResultOk);
    EXPECT_FALSE(part->waitForData(-1)); // nothing there: returns at once
    EXPECT_FALSE(part->waitForData(20)); // the bounded wait ends too
    EXPECT_TRUE(peer->wait(1, -1));      // writable
    ASSERT_EQ(peer->send("q", 1), 1);
    EXPECT_TRUE(part->waitForData(0)); // without limit: returns once data came
    int32 count = 0;
    EXPECT_EQ(part->getBytesAvailable(&count), kResultOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(part->getState(), 0);
    part->release();
    EXPECT_EQ(peer->setNoDelay(true), 0);
    EXPECT_EQ(peer->setReceiveBufferSize(65536), 0);
    EXPECT_GT(peer->getReceiveBufferSize(), 0);
    EXPECT_GT(peer->getSendBufferSize(), 0);
}

TEST(NetSocket, NonBlockingAcceptRetriesUntilConnectionOrClose) {
    NSocket listener;
    ASSERT_EQ(listener.setNonBlocking(true), 0);
    ASSERT_EQ(listener.create(NSocket::kFamilyInet, NSocket::kTypeStream, NSocket::kProtocolTcp), 0);
    ASSERT_EQ(listener.bind(0), 0);
    ASSERT_EQ(listener.listen(4), 0);
    uint32 address = 0;
    int32 port = 0;
    ASSERT_EQ(listener.getLocalAddress(address, port), 0);
    EXPECT_EQ(address, NSocket::kLoopback);
    EXPECT_EQ(listener.accept(false), nullptr); // nothing pending, no retry

    std::thread connector([port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        Owned<NSocket> peer = connectTo(port);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    });
    Owned<NSocket> accepted(listener.accept(true));
    connector.join();
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->isNonBlocking());

    std::thread closer([&listener] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        listener.close();
    });
    EXPECT_EQ(listener.accept(true), nullptr);
    closer.join();
    EXPECT_FALSE(listener.isValid());
}

TEST(NetServer, StatesAndStopFromAnotherThread) {
    NServer first;
    const int32 port = startServer(first);
    ASSERT_GT(port, 0);
    NServer second(port);
    EXPECT_FALSE(second.listen(4)); // the port is taken: binding fails
    EXPECT_EQ(second.getState(), NServer::kBinding);
    EXPECT_FALSE(second.listen(4)); // no socket any more
    std::atomic<bool> returned{false};
    std::thread acceptor([&] {
        Owned<NStream> none(first.accept());
        returned = none == nullptr;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.stop();
    acceptor.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(first.getState(), NServer::kClosed);
    EXPECT_EQ(first.getPort(), 0);
}

TEST(NetServer, AddressTextFollowsTheReverseLookupSwitch) {
    NServer server;
    ASSERT_GT(startServer(server), 0);
    NStream::reverseLookupsEnabled = false;
    EXPECT_TRUE(server.getAddressText().isEmpty());
    NStream::reverseLookupsEnabled = true;
    // With lookups on, a resolvable loopback gives a dotted text whose octets are numbers up to 255.
    const String& text = server.getAddressText();
    if (!text.isEmpty()) {
        unsigned a = 256, b = 256, c = 256, d = 256;
        ASSERT_EQ(std::sscanf(text.text8(), "%u.%u.%u.%u", &a, &b, &c, &d), 4);
        EXPECT_LE(a | b | c | d, 255u);
    }
}

TEST(NetBroadcast, SenderAndReceiverOnTheLoopbackBroadcastAddress) {
    NBroadcastStream receiver(NBroadcastStream::kReceiver);
    NBroadcastStream sender(NBroadcastStream::kSender);
    receiver.setTargetAddress(0x7FFFFFFFu);
    sender.setTargetAddress(0x7FFFFFFFu);
    // A free port: let the system pick one for a datagram socket bound there.
    NSocket probe;
    ASSERT_EQ(probe.create(NSocket::kFamilyInet, NSocket::kTypeDatagram, NSocket::kProtocolUdp), 0);
    ASSERT_EQ(probe.bind(0), 0);
    uint32 address = 0;
    int32 port = 0;
    ASSERT_EQ(probe.getLocalAddress(address, port), 0);
    probe.close();
    ASSERT_TRUE(receiver.open(port));
    ASSERT_TRUE(sender.open(port));
    char byte = 0;
    EXPECT_EQ(sender.readRaw(&byte, 1), 0);    // a sender does not read
    EXPECT_EQ(receiver.writeRaw(&byte, 1), 0); // a receiver does not write
    String line;
    EXPECT_EQ(receiver.readLine(line), 0);
    EXPECT_TRUE(receiver.close());
    EXPECT_EQ(sender.writeRaw("hello", 5), 5);
    char buffer[64] = {};
    ASSERT_EQ(receiver.readRaw(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_TRUE(String(receiver.getPeerAddressText()).equalsWide(u"127.0.0.1"));
    EXPECT_GT(receiver.getPeerPortNumber(), 0);

    // abort wakes a blocked read.
    std::thread aborter([&receiver] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        receiver.abort();
    });
    EXPECT_EQ(receiver.readRaw(buffer, sizeof buffer), 0);
    aborter.join();
}

TEST(NetBroadcast, UdpStreamTalksToOnePeerAndPortIsTheSendersOwn) {
    NBroadcastStream receiver(NBroadcastStream::kReceiver);
    receiver.setTargetAddress(0x7F000001u);
    NSocket probe;
    ASSERT_EQ(probe.create(NSocket::kFamilyInet, NSocket::kTypeDatagram, NSocket::kProtocolUdp), 0);
    ASSERT_EQ(probe.bind(0), 0);
    uint32 address = 0;
    int32 port = 0;
    ASSERT_EQ(probe.getLocalAddress(address, port), 0);
    probe.close();
    ASSERT_TRUE(receiver.open(port));
    NUDPStream udp;
    ASSERT_TRUE(udp.open("127.0.0.1", port, 17));
    EXPECT_EQ(udp.getPeerPortNumber(), port);
    ASSERT_EQ(udp.writeRaw("ping", 4), 4);
    char buffer[16] = {};
    ASSERT_EQ(receiver.readRaw(buffer, sizeof buffer), 4);
    EXPECT_EQ(receiver.getPeerPortNumber(), udp.getLocalPortNumber());
}

} // namespace
} // namespace Korvane
