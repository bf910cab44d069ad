#include "base/platform/network/nmessenger.h"

#include "base/core/messages/fmessenger.h"
#include "base/core/values/cmstring.h"
#include "base/io/network/ndatagramstream.h"
#include "base/io/network/nsocket.h"
#include "base/io/network/nstream.h"
#include "base/os/net/osspawn.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

// Collects the messages delivered to it.
class Collector : public CmObject {
public:
    bool notify(FMessage& message) override {
        names.emplace_back(message.getName().text8() ? message.getName().text8() : "");
        const char16* text = message.getString("text");
        texts.emplace_back(text ? text : u"");
        const char16* address = message.getString("kMsgRemoteIPAddr");
        addresses.emplace_back(address ? address : u"");
        ports.push_back(message.getInt("kMsgRemotePort"));
        return true;
    }
    std::vector<std::string> names;
    std::vector<std::u16string> texts;
    std::vector<std::u16string> addresses;
    std::vector<int64> ports;
};

// Delivers posted messages until the condition holds; set-up style, bounded at 20 s.
bool pumpUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        FMessenger::instance()->dispatchMessages();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A UDP port nobody uses at the moment.
int32 freeDatagramPort() {
    NSocket probe;
    uint32 address = 0;
    int32 port = 0;
    if (probe.create(NSocket::kFamilyInet, NSocket::kTypeDatagram, NSocket::kProtocolUdp) != 0 || probe.bind(0) != 0 ||
        probe.getLocalAddress(address, port) != 0)
        return 0;
    return port;
}

NMessengerSettings loopbackSettings(int32 broadcastPort) {
    NMessengerSettings settings;
    settings.enabled = true;
    settings.messagePort = 0; // the system picks one; the announcement tells it
    settings.broadcastPort = broadcastPort;
    settings.programName = "Messenger Test";
    return settings;
}

std::vector<uint8> bytesOf(const std::string& text) {
    return std::vector<uint8>(text.begin(), text.end());
}

TEST(NetMessenger, OffUnlessSwitchedOn) {
    NMessengerSettings settings;
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.bindAddress, "127.0.0.1");
    NMessenger messenger(settings);
    EXPECT_FALSE(messenger.start(false));
    EXPECT_EQ(messenger.getMessagePort(), 0);
    settings.enabled = true;
    settings.bindAddress = "not an address";
    NMessenger wrongAddress(settings);
    EXPECT_FALSE(wrongAddress.start(false));
}

TEST(NetMessenger, TakenMessagePortFailsTheStart) {
    NServer holder(0);
    ASSERT_TRUE(holder.listen(1));
    NMessengerSettings settings = loopbackSettings(freeDatagramPort());
    settings.messagePort = holder.getPort();
    NMessenger messenger(settings);
    EXPECT_FALSE(messenger.start(false));
    EXPECT_EQ(messenger.getMessagePort(), NMessenger::kPortFailed);
    messenger.stopReceivers();
}

TEST(NetMessenger, AnnouncementsMakeAvailableMessages) {
    NMessenger messenger(loopbackSettings(0));
    Collector listener;
    ASSERT_TRUE(messenger.addListener(&listener));
    struct Case {
        const char* text;
        std::vector<std::string> names;
        std::vector<std::u16string> addresses;
    };
    const Case cases[] = {
        {"pock...pock...KORVANE Some_App 2.0_beta 7001 otherhost 127.0.0.5 127.0.0.6",
         {"kNetAvailableMessage", "kNetAvailableMessage"},
         {u"127.0.0.5", u"127.0.0.6"}},
        {"  pock...pock...KORVANE App 1 7002 otherhost 127.0.0.7\r\n", {"kNetAvailableMessage"}, {u"127.0.0.7"}},
        // No address: on loopback the datagram's sender.
        {"pock...pock...KORVANE App 1 7003 otherhost", {"kNetAvailableMessage"}, {u"127.0.0.9"}},
        {"bye byeApp 1 7002 otherhost 127.0.0.7", {"kNetByeByeMessage"}, {u"127.0.0.7"}},
    };
    for (const Case& c : cases) {
        listener.names.clear();
        listener.addresses.clear();
        const std::vector<uint8> bytes = bytesOf(c.text);
        EXPECT_TRUE(messenger.handleAnnouncement(bytes.data(), static_cast<int32>(bytes.size()), "127.0.0.9"))
            << c.text;
        FMessenger::instance()->removeMessages(&messenger, nullptr); // only the listener's copies are wanted
        FMessenger::instance()->dispatchMessages();
        EXPECT_EQ(listener.names, c.names) << c.text;
        EXPECT_EQ(listener.addresses, c.addresses) << c.text;
    }
    EXPECT_EQ(messenger.getDroppedCount(), 0);
    EXPECT_TRUE(messenger.removeListener(&listener));
}

TEST(NetMessenger, MalformedPacketsAreDroppedAndCounted) {
    NMessenger messenger(loopbackSettings(0));
    const std::string longText = "pock...pock...KORVANE App 1 7001 host " + std::string(2000, 'x');
    const std::vector<std::string> datagrams = {
        "hello there",                                              // unknown kind
        "pock...pock...KORVANE App 1 7001",                         // three fields
        "pock...pock...KORVANE App 1 0 host",                       // port not positive
        "pock...pock...KORVANE App 1 -5 host",                      // port not a number
        "pock...pock...KORVANE App 1 99999 host",                   // port out of range
        "pock...pock...KORVANE App 1 7001 host 10.1.2.3",           // leaves the machine while on loopback
        "pock...pock...KORVANE App 1 7001 host not-an-address",     // an address that is none
        std::string("pock...pock...KORVANE App 1\0 7001 host", 38), // a zero byte
        longText,                                                   // oversized
        "   ",                                                      // only blanks
    };
    int64 expected = 0;
    for (const std::string& text : datagrams) {
        const std::vector<uint8> bytes = bytesOf(text);
        EXPECT_FALSE(messenger.handleAnnouncement(bytes.data(), static_cast<int32>(bytes.size()), "127.0.0.2"))
            << text.substr(0, 60);
        EXPECT_EQ(messenger.getDroppedCount(), ++expected) << text.substr(0, 60);
    }

    // Message connections.
    Collector collector;
    ASSERT_TRUE(FMessenger::instance()->registerReceiver("Collector", &collector));
    FMessage message("Note");
    message.setString("text", u"hi");
    std::vector<uint8> good;
    ASSERT_TRUE(NMessenger::encodeMessage("Collector", message, good));
    std::vector<uint8> reserved = good;
    reserved[4 + 10 + 3] = 1; // "Collector\0" is 10 bytes; the reserved integer is big-endian
    std::vector<uint8> truncated(good.begin(), good.end() - 3);
    std::vector<uint8> trailing = good;
    trailing.push_back(0);
    std::vector<uint8> unknownReceiver;
    ASSERT_TRUE(NMessenger::encodeMessage("Nobody", message, unknownReceiver));
    std::vector<uint8> hugeName = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const std::vector<std::vector<uint8>> packets = {reserved, truncated, trailing, unknownReceiver, hugeName, {1}};
    for (const std::vector<uint8>& packet : packets) {
        EXPECT_FALSE(messenger.handleMessageBytes(packet.data(), static_cast<int32>(packet.size()), "127.0.0.3", 4000));
        EXPECT_EQ(messenger.getDroppedCount(), ++expected);
    }
    FMessenger::instance()->dispatchMessages();
    EXPECT_TRUE(collector.names.empty());
    // The messenger goes on taking good messages.
    EXPECT_TRUE(messenger.handleMessageBytes(good.data(), static_cast<int32>(good.size()), "127.0.0.3", 4000));
    FMessenger::instance()->dispatchMessages();
    ASSERT_EQ(collector.names.size(), 1u);
    EXPECT_EQ(collector.texts[0], u"hi");
    EXPECT_EQ(collector.addresses[0], u"127.0.0.3");
    EXPECT_EQ(collector.ports[0], 4000);
    EXPECT_EQ(messenger.getDroppedCount(), expected);
    FMessenger::instance()->unregisterReceiver("Collector");
}

TEST(NetMessenger, RunningReceiversDropBadPacketsAndKeepGoing) {
    const int32 broadcastPort = freeDatagramPort();
    ASSERT_GT(broadcastPort, 0);
    NMessenger messenger(loopbackSettings(broadcastPort));
    ASSERT_TRUE(messenger.start(false));
    Collector collector;
    ASSERT_TRUE(FMessenger::instance()->registerReceiver("Collector", &collector));

    // A good announcement of another program until the receiver (opened just after the start) has taken
    // one; then an oversized datagram and one of an unknown kind.
    Collector listener;
    ASSERT_TRUE(messenger.addListener(&listener));
    NBroadcastStream sender(NBroadcastStream::kSender);
    sender.setTargetAddress(0x7FFFFFFFu);
    ASSERT_TRUE(sender.open(broadcastPort));
    const std::string hello = "pock...pock...KORVANE Other 1 9 elsewhere 127.0.0.1";
    EXPECT_TRUE(pumpUntil([&] {
        sender.writeRaw(hello.data(), static_cast<int64>(hello.size()));
        return !listener.names.empty();
    }));
    EXPECT_EQ(messenger.getDroppedCount(), 0);
    const std::string oversized(1500, 'p');
    sender.writeRaw(oversized.data(), static_cast<int64>(oversized.size()));
    sender.writeRaw("nonsense", 8);
    EXPECT_TRUE(pumpUntil([&] { return messenger.getDroppedCount() >= 2; }));
    EXPECT_EQ(messenger.getDroppedCount(), 2);
    messenger.removeListener(&listener);

    // A connection with a reserved value other than 0.
    FMessage message("Note");
    message.setString("text", u"over tcp");
    std::vector<uint8> bytes;
    ASSERT_TRUE(NMessenger::encodeMessage("Collector", message, bytes));
    std::vector<uint8> bad = bytes;
    bad[17] = 7;
    for (const std::vector<uint8>* packet : {&bad, &bytes}) {
        NStream stream(true);
        ASSERT_TRUE(stream.open("127.0.0.1", messenger.getMessagePort(), NStream::kProtocolTcp));
        ASSERT_EQ(stream.writeRaw(packet->data(), static_cast<int64>(packet->size())),
                  static_cast<int64>(packet->size()));
        stream.close();
    }
    EXPECT_TRUE(pumpUntil([&] { return !collector.names.empty(); }));
    ASSERT_EQ(collector.texts.size(), 1u);
    EXPECT_EQ(collector.texts[0], u"over tcp");
    EXPECT_EQ(messenger.getDroppedCount(), 3); // the two datagrams and the bad connection
    FMessenger::instance()->unregisterReceiver("Collector");
    messenger.stopReceivers();
}

TEST(NetMessenger, TwoProcessesFindEachOtherAndExchangeMessages) {
    const int32 broadcastPort = freeDatagramPort();
    ASSERT_GT(broadcastPort, 0);
    NMessenger messenger(loopbackSettings(broadcastPort));
    ASSERT_TRUE(messenger.start(false));
    ASSERT_EQ(NMessenger::instance(), &messenger);
    Collector replies;
    ASSERT_TRUE(FMessenger::instance()->registerReceiver("EchoReply", &replies));

    TestSupport::TemporaryFolder folder;
    const std::string readyFile = (folder.path() / "peer-port").string();
    int32 pid = 0;
    ASSERT_EQ(Os::Net::spawnProcess({KR_MESSENGER_PEER, std::to_string(broadcastPort), readyFile}, pid), 0);
    int32 peerPort = 0;
    EXPECT_TRUE(pumpUntil([&] {
        std::ifstream in(readyFile);
        return (in >> peerPort) && peerPort > 0;
    }));
    // The peer's hello makes it known here; the hello message back makes this one known there.
    EXPECT_TRUE(pumpUntil([&] { return messenger.hasPeer("127.0.0.1", peerPort); }));

    FMessage echo("Echo");
    echo.setString("text", u"hello");
    messenger.sendToPeers("Echo", &echo);
    EXPECT_TRUE(pumpUntil([&] { return !replies.texts.empty(); }));
    ASSERT_EQ(replies.texts.size(), 1u);
    EXPECT_EQ(replies.texts[0], u"hello back");
    EXPECT_EQ(replies.addresses[0], u"127.0.0.1");

    // Its goodbye removes it.
    FMessage quit("Quit");
    messenger.sendToPeers("Echo", &quit);
    EXPECT_TRUE(pumpUntil([&] { return !messenger.hasPeer("127.0.0.1", peerPort); }));
    Os::Net::stopProcess(pid);
    // A forward to a peer that has gone removes it; none is left to try.
    EXPECT_EQ(messenger.peerCount(), 0);
    EXPECT_EQ(messenger.getDroppedCount(), 0);
    FMessenger::instance()->unregisterReceiver("EchoReply");
    messenger.stopReceivers();
}

TEST(NetMessenger, UnreachablePeerIsForgotten) {
    NMessenger messenger(loopbackSettings(0));
    NServer probe(0);
    ASSERT_TRUE(probe.listen(1));
    const int32 port = probe.getPort();
    probe.stop(); // nobody listens there now
    FMessage hello("kSendHalloMsg");
    hello.setObject("kMsgRemoteIPAddr", new CmString("127.0.0.1"), true);
    hello.setInt("msgPort", port);
    EXPECT_TRUE(messenger.notify(hello));
    ASSERT_TRUE(messenger.hasPeer("127.0.0.1", port));
    FMessage note("Note");
    messenger.sendToPeers("Anyone", &note);
    EXPECT_TRUE(pumpUntil([&] { return messenger.peerCount() == 0; }));
}

TEST(NetMessenger, LookupAnswersTheRequester) {
    NMessenger messenger(loopbackSettings(0));
    auto* requester = new Collector;
    IPtr<CmObject> held(requester); // someone else holds it, so the answer is wanted
    EXPECT_EQ(messenger.lookupHostName("127.0.0.1", requester), 0);
    EXPECT_TRUE(pumpUntil([&] { return !requester->names.empty(); }));
    ASSERT_EQ(requester->names.size(), 1u);
    EXPECT_EQ(requester->names[0], "IpToNameResult");
    requester->release();
}

} // namespace
} // namespace Korvane
