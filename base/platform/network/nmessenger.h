// The network messenger: programs built on these frameworks find each other by UDP announcements and
// pass framework messages to named receivers in each other over TCP, one connection per message.
//
// It talks to peers only when switched on in the settings (off by default) and binds to the loopback
// interface unless the settings name another address; on loopback, announcements go to the loopback
// broadcast address, so programs on this machine find each other and nothing leaves it. Announcements
// and messages whose fields do not check out are dropped and counted.
#pragma once

#include "base/core/messages/fmessage.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/furlhandler.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Korvane {

class FUrl;
class FWorkerThread;
class NStream;
class NServer;
class NBroadcastStream;

// Where and whether the messenger talks. fromDefaults reads the "NetworkMessenger" group of the
// preferences ("Enabled" 0/1, "BindAddress" dotted text, "MessagePort", "BroadcastPort"); anything
// missing keeps the default.
struct NMessengerSettings {
    bool enabled = false;
    std::string bindAddress = "127.0.0.1";
    int32 messagePort = 6991;
    int32 broadcastPort = 6990;
    // The program's name and version as the announcements give them (blanks become "_").
    std::string programName = "Korvane";
    std::string programVersion = "1.0";

    static NMessengerSettings fromDefaults();
};

// Gives the stamps of sent and received messages ("oTcK", "iTcK").
class NStampSource : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(NStampSource, CmObject)
    // False, or true with a stamp.
    virtual bool getStamp(int64& stamp) = 0;
};

// A message carrying a copy of an object, released with the message.
class NMessage : public FMessage {
public:
    KR_DECLARE_CMOBJECT(NMessage, FMessage)

    NMessage() = default;
    NMessage(const char8* name, CmObject* object);
    NMessage(const NMessage& other);
    ~NMessage() override;

    CmObject* getCarried() const { return carried; }

private:
    CmObject* carried = nullptr;
};

// Opens "krmp" URLs: a TCP connection to a peer's messenger (port 6991 when the URL gives none).
class NUrlMsgHandler : public FUrlHandler {
public:
    KR_DECLARE_CMOBJECT(NUrlMsgHandler, FUrlHandler)

    explicit NUrlMsgHandler(FUrl* url = nullptr);
    NUrlMsgHandler(const NUrlMsgHandler& other);
    ~NUrlMsgHandler() override;

    bool open() override;
    bool close() override;

    static FUrlHandler* create(FUrl& url);
    // Registers the scheme "krmp" (default port 6991) once per process.
    static void registerScheme();
};

class NMessenger : public CmObject {
public:
    KR_DECLARE_CMOBJECT(NMessenger, CmObject)

    static constexpr const char8* kReceiverName = "kNetMessengerName";
    static constexpr const char8* kAvailableMessage = "kNetAvailableMessage";
    static constexpr const char8* kByeByeMessage = "kNetByeByeMessage";
    static constexpr const char8* kHelloMessage = "kSendHalloMsg";
    static constexpr const char8* kLookupResult = "IpToNameResult";
    static constexpr const char8* kHelloPrefix = "pock...pock...KORVANE ";
    static constexpr const char8* kGoodbyePrefix = "bye bye";
    // Datagrams longer than this, and messages longer than kMaxMessageSize, are dropped.
    static constexpr int32 kMaxDatagramSize = 1024;
    static constexpr int32 kMaxMessageSize = 1 << 20;
    static constexpr int32 kMaxReceiverNameSize = 256;
    static constexpr uint32 kStopWaitMs = 10000;
    static constexpr int32 kPortFailed = 65535;

    // Settings from the preferences; registers as the receiver "kNetMessengerName" and makes its group.
    NMessenger();
    explicit NMessenger(const NMessengerSettings& settings);
    // A fresh messenger with the same settings: threads, locks and streams are never shared.
    NMessenger(const NMessenger& other);
    ~NMessenger() override;

    // Starts both receivers and announces this program; true once the message server listens. False
    // when the settings do not switch the messenger on, or when the message port cannot be had.
    bool start(bool checkReverseLookups);
    // Stops both receivers (the goodbye goes out on the way) and unregisters the receiver name.
    void stopReceivers();
    // Sends the message to the receiver of that name in every known peer (each on the sending worker).
    void sendToPeers(const char8* receiverName, FMessage* message);
    // Queues a reverse lookup; "IpToNameResult" ("IP", "Host") is posted to the requester. 0.
    int32 lookupHostName(const char8* addressText, CmObject* requester);
    bool addListener(CmObject* object);
    bool removeListener(CmObject* object);
    void setStampSource(NStampSource* source);
    int32 getMessagePort();
    // The machine's host name, upper-cased.
    const std::string& getHostName();
    bool notify(FMessage& message) override;

    // The process-wide messenger: the first one made, until it goes.
    static NMessenger* instance();

    // What arrived from the network, as the receivers hand it on (public so that tests and fuzz targets
    // feed bytes the way a peer would). An announcement from the sender's address; false when dropped
    // or ignored.
    bool handleAnnouncement(const uint8* data, int32 size, const std::string& senderAddress);
    // One message connection's bytes; false when dropped.
    bool handleMessageBytes(const uint8* data, int32 size, const std::string& peerAddress, int32 peerPort);
    // The bytes of one message connection: the receiver name, the reserved 0 and the message, big-endian.
    // False when the message cannot be written.
    static bool encodeMessage(const char8* receiverName, FMessage& message, std::vector<uint8>& bytes);
    // Announcements and messages dropped because their fields did not check out.
    int64 getDroppedCount() const { return dropped.load(); }

    bool hasPeer(const std::string& address, int32 port);
    int32 peerCount();
    const NMessengerSettings& getSettings() const { return settings; }
    int32 getGroup() const { return group; }

    // The announcement text of this program: the prefix, then name, version, port, host name and the
    // addresses.
    std::string announcement(const char8* prefix);

private:
    class MessageReceiver;
    class BroadcastReceiver;
    class SendWork;
    class LookupWork;
    struct Peer {
        std::string address;
        int32 port;
    };

    void construct();
    void addPeer(const std::string& address, int32 port);
    void removePeer(const std::string& address, int32 port);
    void sendTo(const std::string& address, int32 port, const char8* receiverName, FMessage* message);
    // Sends now (on the calling thread): true when the peer took the message.
    bool deliver(const std::string& address, int32 port, const std::string& receiverName, FMessage* message);
    bool stamp(int64& value);
    void drop() { dropped.fetch_add(1); }
    // Receives one connection's bytes (bounded) and hands them on.
    void receiveConnection(NStream& stream);
    void sendDatagram(const char8* prefix);
    uint32 targetAddress() const;

    NMessengerSettings settings;
    std::mutex portLock;
    std::mutex peerLock;
    std::mutex stampLock;
    std::vector<Peer> peers;
    std::atomic<int32> messagePort{0};
    std::string hostName;
    std::once_flag hostNameOnce;
    IPtr<NStampSource> stampSource;
    int32 group = 0;
    bool registered = false;
    std::unique_ptr<MessageReceiver> messageReceiver;
    std::unique_ptr<BroadcastReceiver> broadcastReceiver;
    FWorkerThread* sender = nullptr;     // "Important Message"
    FWorkerThread* nameServer = nullptr; // "Name Server"
    std::mutex workerLock;
    std::atomic<int64> dropped{0};
};

} // namespace Korvane
