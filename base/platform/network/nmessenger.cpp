#include "base/platform/network/nmessenger.h"

#include "base/core/messages/fmessenger.h"
#include "base/core/messages/networkmessengerhook.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/thread/fthread.h"
#include "base/core/values/cmstring.h"
#include "base/io/archive/archivesupport.h"
#include "base/io/archive/taggedobjectarchive.h"
#include "base/io/network/ndatagramstream.h"
#include "base/io/network/nsocket.h"
#include "base/io/network/nstream.h"
#include "base/io/paths/furl.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/preferences/fdefaults.h"
#include "base/os/net/osrawsocket.h"
#include "base/platform/network/ndialupconnection.h"
#include "base/platform/workers/fworkclass.h"
#include "base/platform/workers/fworkerthread.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(NStampSource, CmObject)
KR_IMPLEMENT_CMOBJECT(NMessage, FMessage)
KR_IMPLEMENT_CMOBJECT(NUrlMsgHandler, FUrlHandler)
KR_IMPLEMENT_CMOBJECT(NMessenger, CmObject)

namespace {

std::atomic<NMessenger*> processMessenger{nullptr};

constexpr int32 kTcp = 6;
constexpr int32 kDefaultMessagePort = 6991;

std::string utf8Of(const char16* text) {
    if (!text) return std::string();
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

std::string utf8Of(const ConstString& text) {
    String copy(text);
    if (copy.isWide()) copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

String textOf(const std::string& utf8) {
    String text;
    text.assignFromUtf8(utf8.c_str());
    return text;
}

bool isLoopback(uint32 address) {
    return (address >> 24) == 127;
}

// A decimal port 1 ... 65535, nothing else.
bool parsePort(const std::string& text, int32& port) {
    if (text.empty() || text.size() > 5) return false;
    int32 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value <= 0 || value > 65535) return false;
    port = value;
    return true;
}

std::string withUnderscores(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

void broadcastToPeers(const char8* receiverName, FMessage* message) {
    if (NMessenger* messenger = NMessenger::instance()) messenger->sendToPeers(receiverName, message);
}

bool registerMessageScheme() {
    NUrlMsgHandler::registerScheme();
    return true;
}

// The process-wide messenger goes at shut-down, if the program has not released it already.
bool destroyProcessMessenger() {
    if (NMessenger* messenger = NMessenger::instance()) messenger->release();
    return true;
}

OneTimeProcedure urlMsgHandlerStartup(true, &registerMessageScheme, "NUrlMsgHandler", 50);
OneTimeProcedure messengerShutDown(false, &destroyProcessMessenger, "NMessenger", 50);

} // namespace

// ---- settings

NMessengerSettings NMessengerSettings::fromDefaults() {
    NMessengerSettings settings;
    FDefaults* group = FDefaultPool::getMainStore().findDefaults("NetworkMessenger", 0, false);
    if (!group) return settings;
    int32 value = 0;
    if (group->getInt("Enabled", value)) settings.enabled = value != 0;
    if (group->getInt("MessagePort", value) && value >= 0 && value <= 65535) settings.messagePort = value;
    if (group->getInt("BroadcastPort", value) && value > 0 && value <= 65535) settings.broadcastPort = value;
    String text;
    if (group->getString8("BindAddress", text)) settings.bindAddress = utf8Of(text);
    return settings;
}

// ---- NMessage

NMessage::NMessage(const char8* name, CmObject* object) : FMessage(name), carried(object ? object->clone() : nullptr) {}

NMessage::NMessage(const NMessage& other)
    : FMessage(other), carried(other.carried ? other.carried->clone() : nullptr) {}

NMessage::~NMessage() {
    if (carried) carried->release();
}

// ---- NUrlMsgHandler

NUrlMsgHandler::NUrlMsgHandler(FUrl* url) : FUrlHandler(url) {
    stream = new (std::nothrow) NStream(true);
}

NUrlMsgHandler::NUrlMsgHandler(const NUrlMsgHandler& other) : NUrlMsgHandler(other.url) {}

NUrlMsgHandler::~NUrlMsgHandler() = default;

bool NUrlMsgHandler::open() {
    if (!url || !stream) return false;
    if (url->getPort() == 0) {
        const std::string protocol = utf8Of(url->getProtocol());
        const std::string host = utf8Of(url->getHost());
        url->setParts(protocol.c_str(), host.c_str(), kDefaultMessagePort, u"");
    }
    const std::string host = utf8Of(url->getHost());
    return static_cast<NStream*>(stream)->open(host.c_str(), url->getPort(), kTcp);
}

bool NUrlMsgHandler::close() {
    return stream && static_cast<NStream*>(stream)->close();
}

FUrlHandler* NUrlMsgHandler::create(FUrl& url) {
    return new (std::nothrow) NUrlMsgHandler(&url);
}

void NUrlMsgHandler::registerScheme() {
    static std::once_flag once;
    std::call_once(once, [] { UrlMetaHandler::registerHandler(String("krmp"), kDefaultMessagePort, &create); });
}

// ---- receiver threads

class NMessenger::MessageReceiver : public FThread {
public:
    explicit MessageReceiver(NMessenger& owner) : FThread("Network Message Receiver"), owner(owner) {}

    int32 run() override {
        {
            std::lock_guard<std::mutex> portGuard(owner.portLock);
            std::lock_guard<std::mutex> guard(lock);
            uint32 address = 0;
            Os::Net::parseDottedAddress(owner.settings.bindAddress.c_str(), address);
            server = new (std::nothrow) NServer(owner.settings.messagePort, kTcp, address);
            if (!server || !server->listen(32)) {
                if (server) server->release();
                server = nullptr;
                owner.messagePort.store(kPortFailed);
                return -1;
            }
            owner.messagePort.store(server->getPort());
        }
        while (!stopping.load()) {
            NStream* stream = server->accept();
            if (!stream) {
                if (server->getState() == NServer::kClosed) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // out of handles: try again
                continue;
            }
            if (!stopping.load()) owner.receiveConnection(*stream);
            stream->release();
        }
        std::lock_guard<std::mutex> guard(lock);
        server->release();
        server = nullptr;
        return 4321;
    }

    void stop() {
        stopping.store(true);
        std::lock_guard<std::mutex> guard(lock);
        if (server) server->stop();
    }

private:
    NMessenger& owner;
    std::mutex lock;
    NServer* server = nullptr;
    std::atomic<bool> stopping{false};
};

class NMessenger::BroadcastReceiver : public FThread {
public:
    explicit BroadcastReceiver(NMessenger& owner) : FThread("Network Broadcast Receiver"), owner(owner) {}

    int32 run() override {
        while (owner.messagePort.load() == 0 && !stopping.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!stopping.load()) owner.sendDatagram(kHelloPrefix);
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!stopping.load()) {
                stream = new (std::nothrow) NBroadcastStream(NBroadcastStream::kReceiver);
                if (stream) {
                    stream->setTargetAddress(owner.targetAddress());
                    if (!stream->open(owner.settings.broadcastPort)) {
                        stream->release();
                        stream = nullptr;
                    }
                }
            }
        }
        if (stream) {
            uint8 buffer[kMaxDatagramSize + 1];
            while (!stopping.load() && !stream->isAborted()) {
                const int64 n = stream->readRaw(buffer, sizeof buffer);
                if (stopping.load() || n <= 0) continue;
                owner.handleAnnouncement(buffer, static_cast<int32>(n), utf8Of(stream->getPeerAddressText()));
            }
        }
        owner.sendDatagram(kGoodbyePrefix);
        std::lock_guard<std::mutex> guard(lock);
        if (stream) stream->release();
        stream = nullptr;
        return 0;
    }

    void stop() {
        stopping.store(true);
        std::lock_guard<std::mutex> guard(lock);
        if (stream) stream->abort();
    }

private:
    NMessenger& owner;
    std::mutex lock;
    NBroadcastStream* stream = nullptr;
    std::atomic<bool> stopping{false};
};

// ---- work items

class NMessenger::SendWork : public FWorkClass {
public:
    SendWork(NMessenger& owner, const std::string& address, int32 port, const char8* receiverName, FMessage* message)
        : owner(owner), address(address), port(port), receiverName(receiverName), message(message, false) {}
    void doWork(void*) override {
        if (message) owner.deliver(address, port, receiverName, message.get());
    }

private:
    NMessenger& owner;
    std::string address;
    int32 port;
    std::string receiverName;
    IPtr<FMessage> message;
};

class NMessenger::LookupWork : public FWorkClass {
public:
    LookupWork(const std::string& address, CmObject* requester) : address(address), requester(requester) {}
    void doWork(void*) override {
        std::string host = address;
        uint32 number = 0;
        if (NStream::reverseLookupsEnabled.load() && Os::Net::parseDottedAddress(address.c_str(), number)) {
            std::string name;
            if (Os::Net::reverseLookup(number, name)) host = name;
        }
        const uint32 references = requester->addRef();
        requester->release();
        FMessenger* messenger = FMessenger::instance();
        if (references > 2 && !cancelled.load() && messenger) {
            auto* result = new (std::nothrow) FMessage(kLookupResult);
            if (!result) return;
            result->setString("IP", textOf(address).text16());
            result->setString("Host", textOf(host).text16());
            messenger->postMessage(requester.get(), result, false, 0);
        }
    }
    void cancel() override { cancelled.store(true); }

private:
    std::string address;
    IPtr<CmObject> requester;
    std::atomic<bool> cancelled{false};
};

// ---- messenger

NMessenger::NMessenger() : settings(NMessengerSettings::fromDefaults()) {
    construct();
}

NMessenger::NMessenger(const NMessengerSettings& settings) : settings(settings) {
    construct();
}

NMessenger::NMessenger(const NMessenger& other) : CmObject(other), settings(other.settings) {
    construct();
}

void NMessenger::construct() {
    NUrlMsgHandler::registerScheme();
    if (FMessenger* messenger = FMessenger::instance()) {
        registered = messenger->registerReceiver(kReceiverName, this);
        group = messenger->createChannel();
        if (group > 0) messenger->addToChannel(group, this);
    }
    NMessenger* none = nullptr;
    if (processMessenger.compare_exchange_strong(none, this)) NetworkMessengerHook::install(&broadcastToPeers);
}

NMessenger::~NMessenger() {
    stopReceivers();
    setStampSource(nullptr);
    NMessenger* self = this;
    if (processMessenger.compare_exchange_strong(self, nullptr)) NetworkMessengerHook::install(nullptr);
    {
        std::lock_guard<std::mutex> guard(workerLock);
        if (sender) sender->terminate();
        if (nameServer) nameServer->terminate();
        sender = nullptr;
        nameServer = nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(peerLock);
        peers.clear();
    }
    if (FMessenger* messenger = FMessenger::instance()) {
        if (group > 0) {
            messenger->removeFromChannel(group, this);
            messenger->removeChannel(group);
        }
        messenger->removeMessages(this, nullptr);
    }
}

NMessenger* NMessenger::instance() {
    return processMessenger.load();
}

uint32 NMessenger::targetAddress() const {
    uint32 address = 0;
    Os::Net::parseDottedAddress(settings.bindAddress.c_str(), address);
    return isLoopback(address) ? Os::Net::kLoopbackBroadcastAddress : Os::Net::kBroadcastAddress;
}

bool NMessenger::start(bool checkReverseLookups) {
    if (messageReceiver) return true;
    uint32 bindAddress = 0;
    if (!settings.enabled || !Os::Net::parseDottedAddress(settings.bindAddress.c_str(), bindAddress)) return false;
    messagePort.store(0);
    if (checkReverseLookups) {
        std::string host;
        std::vector<uint32_t> addresses;
        std::string name;
        if (Os::Net::localHostName(host) && Os::Net::resolveHostAddresses(host.c_str(), addresses) &&
            !Os::Net::reverseLookup(addresses.front(), name))
            NStream::reverseLookupsEnabled.store(false);
    }
    messageReceiver = std::make_unique<MessageReceiver>(*this);
    broadcastReceiver = std::make_unique<BroadcastReceiver>(*this);
    messageReceiver->setPriority(1);
    broadcastReceiver->setPriority(0);
    if (messageReceiver->start() != 1) {
        messageReceiver.reset();
        broadcastReceiver.reset();
        return false;
    }
    if (broadcastReceiver->start() != 1) {
        broadcastReceiver.reset();
        stopReceivers();
        return false;
    }
    // The server is up within moments; the wait is bounded all the same.
    for (int i = 0; i < 500 && messagePort.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int32 port = getMessagePort();
    return port != 0 && port != kPortFailed;
}

void NMessenger::stopReceivers() {
    if (messageReceiver) {
        messageReceiver->stop();
        if (!messageReceiver->waitForEnd(kStopWaitMs)) messageReceiver->terminate();
        messageReceiver.reset();
    }
    if (broadcastReceiver) {
        broadcastReceiver->stop();
        if (!broadcastReceiver->waitForEnd(kStopWaitMs)) broadcastReceiver->terminate();
        broadcastReceiver.reset();
    }
    if (registered) {
        if (FMessenger* messenger = FMessenger::instance()) messenger->unregisterReceiver(kReceiverName);
        registered = false;
    }
}

int32 NMessenger::getMessagePort() {
    std::lock_guard<std::mutex> guard(portLock);
    return messagePort.load();
}

const std::string& NMessenger::getHostName() {
    std::call_once(hostNameOnce, [this] {
        std::string name;
        if (Os::Net::localHostName(name))
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        hostName = name;
    });
    return hostName;
}

void NMessenger::setStampSource(NStampSource* source) {
    std::lock_guard<std::mutex> guard(stampLock);
    stampSource = source;
}

bool NMessenger::stamp(int64& value) {
    std::lock_guard<std::mutex> guard(stampLock);
    value = 0;
    return stampSource && stampSource->getStamp(value);
}

bool NMessenger::addListener(CmObject* object) {
    FMessenger* messenger = FMessenger::instance();
    return object && messenger && group > 0 && messenger->addToChannel(group, object);
}

bool NMessenger::removeListener(CmObject* object) {
    FMessenger* messenger = FMessenger::instance();
    return object && messenger && group > 0 && messenger->removeFromChannel(group, object);
}

// ---- peers

void NMessenger::addPeer(const std::string& address, int32 port) {
    std::lock_guard<std::mutex> guard(peerLock);
    for (const Peer& peer : peers)
        if (peer.address == address && peer.port == port) return;
    peers.push_back(Peer{address, port});
}

void NMessenger::removePeer(const std::string& address, int32 port) {
    std::lock_guard<std::mutex> guard(peerLock);
    for (auto it = peers.begin(); it != peers.end(); ++it)
        if (it->address == address && it->port == port) {
            peers.erase(it);
            return;
        }
}

bool NMessenger::hasPeer(const std::string& address, int32 port) {
    std::lock_guard<std::mutex> guard(peerLock);
    for (const Peer& peer : peers)
        if (peer.address == address && peer.port == port) return true;
    return false;
}

int32 NMessenger::peerCount() {
    std::lock_guard<std::mutex> guard(peerLock);
    return static_cast<int32>(peers.size());
}

// ---- sending

void NMessenger::sendToPeers(const char8* receiverName, FMessage* message) {
    if (!receiverName || !message) return;
    std::vector<Peer> targets;
    {
        std::lock_guard<std::mutex> guard(peerLock);
        targets = peers;
    }
    for (const Peer& peer : targets)
        sendTo(peer.address, peer.port, receiverName, message);
}

void NMessenger::sendTo(const std::string& address, int32 port, const char8* receiverName, FMessage* message) {
    // Each send stamps and writes its own copy.
    auto* copy = new (std::nothrow) FMessage(*message);
    if (!copy) return;
    auto* work = new (std::nothrow) SendWork(*this, address, port, receiverName, copy);
    if (!work) {
        copy->release();
        return;
    }
    std::lock_guard<std::mutex> guard(workerLock);
    if (!sender) sender = new (std::nothrow) FWorkerThread("Important Message", 1);
    if (!sender || !sender->addWork(work, nullptr)) work->destroy();
}

bool NMessenger::deliver(const std::string& address, int32 port, const std::string& receiverName, FMessage* message) {
    int64 value = 0;
    if (stamp(value)) message->setInt("oTcK", value);
    FUrl url(String("krmp"), textOf(address), port, String(""), String(""), String(""));
    FUrlHandler* handler = url.findHandler() ? url.getHandler() : nullptr;
    if (!handler) return false;
    if (!handler->open()) {
        removePeer(address, port); // forgotten until it announces itself again
        return false;
    }
    std::vector<uint8> bytes;
    FStream* stream = handler->getStream();
    const bool ok =
        encodeMessage(receiverName.c_str(), *message, bytes) &&
        stream->writeRaw(bytes.data(), static_cast<int64>(bytes.size())) == static_cast<int64>(bytes.size());
    handler->close();
    return ok;
}

bool NMessenger::encodeMessage(const char8* receiverName, FMessage& message, std::vector<uint8>& bytes) {
    FMemoryStream out;
    out.byteOrder = FStreamer::kBigEndian;
    FTaggedObjectArchive archive(&out, true);
    if (!receiverName || !ArchiveSupport::writeText(out, receiverName) || !out.writeInt32(0) ||
        !message.write(archive) || archive.getArchiveStatus() != FObjectArchive::kStatusOk)
        return false;
    bytes.assign(out.getData(), out.getData() + out.getSize());
    return true;
}

int32 NMessenger::lookupHostName(const char8* addressText, CmObject* requester) {
    if (!addressText || !requester) return 0;
    auto* work = new (std::nothrow) LookupWork(addressText, requester);
    if (!work) return 0;
    std::lock_guard<std::mutex> guard(workerLock);
    if (!nameServer) nameServer = new (std::nothrow) FWorkerThread("Name Server", 0);
    if (!nameServer || !nameServer->addWork(work, nullptr)) work->destroy();
    return 0;
}

std::string NMessenger::announcement(const char8* prefix) {
    std::string text = prefix;
    text += withUnderscores(settings.programName, ' ', '_') + " ";
    text += withUnderscores(settings.programVersion, ' ', '_') + " ";
    text += std::to_string(getMessagePort()) + " ";
    NDialUpConnection local;
    CmArray list(0, 10);
    list.setOwnership(true);
    String host;
    const bool known = local.getLocalHostInfo(list, host);
    text += known ? utf8Of(host) : std::string("unknown");
    uint32 bound = 0;
    Os::Net::parseDottedAddress(settings.bindAddress.c_str(), bound);
    if (bound != Os::Net::kAnyAddress) {
        // Bound to one interface: that is where peers reach this program.
        text += " " + Os::Net::dottedAddress(bound);
    } else {
        for (int32 i = 0; i < list.count(); ++i)
            text += " " + utf8Of(*static_cast<CmString*>(list.at(i)));
    }
    return text;
}

void NMessenger::sendDatagram(const char8* prefix) {
    const std::string text = announcement(prefix);
    IPtr<NBroadcastStream> stream(new (std::nothrow) NBroadcastStream(NBroadcastStream::kSender), false);
    if (!stream) return;
    stream->setTargetAddress(targetAddress());
    if (stream->open(settings.broadcastPort)) stream->writeRaw(text.data(), static_cast<int64>(text.size()));
}

// ---- receiving

bool NMessenger::handleAnnouncement(const uint8* data, int32 size, const std::string& senderAddress) {
    if (!data || size <= 0) return false;
    if (size > kMaxDatagramSize) {
        drop();
        return false;
    }
    std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    if (text.find('\0') != std::string::npos) {
        drop();
        return false;
    }
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        drop();
        return false;
    }
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);

    const char8* kind = nullptr;
    std::string rest;
    if (text.rfind(kHelloPrefix, 0) == 0) {
        kind = kAvailableMessage;
        rest = text.substr(std::char_traits<char>::length(kHelloPrefix));
    } else if (text.rfind(kGoodbyePrefix, 0) == 0) {
        kind = kByeByeMessage;
        rest = text.substr(std::char_traits<char>::length(kGoodbyePrefix));
    } else {
        drop();
        return false;
    }
    std::vector<std::string> tokens;
    for (size_t start = 0;;) {
        const size_t blank = rest.find(' ', start);
        tokens.push_back(rest.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    int32 port = 0;
    if (tokens.size() < 4 || !parsePort(tokens[2], port)) {
        drop();
        return false;
    }
    const std::string name = withUnderscores(tokens[0], '_', ' ');
    const std::string version = withUnderscores(tokens[1], '_', ' ');
    // This program's own announcement.
    if (!getHostName().empty() && equalsIgnoringCase(getHostName(), tokens[3]) && port == getMessagePort())
        return false;

    // Every address must be a dotted IPv4 address; on loopback a loopback one, so that no announcement
    // can steer this program to another machine.
    uint32 bound = 0;
    Os::Net::parseDottedAddress(settings.bindAddress.c_str(), bound);
    const bool loopbackOnly = isLoopback(bound);
    auto acceptable = [loopbackOnly](const std::string& address) {
        uint32 number = 0;
        return Os::Net::parseDottedAddress(address.c_str(), number) && (!loopbackOnly || isLoopback(number));
    };
    for (size_t i = 4; i < tokens.size(); ++i)
        if (!acceptable(tokens[i])) {
            drop();
            return false;
        }
    std::string address;
    if (tokens.size() > 4) {
        address = tokens[4];
    } else {
        std::vector<uint32_t> resolved;
        if (!loopbackOnly && Os::Net::resolveHostAddresses(tokens[3].c_str(), resolved))
            address = Os::Net::dottedAddress(resolved.front());
        else
            address = senderAddress;
    }
    if (!acceptable(address)) {
        drop();
        return false;
    }

    FMessenger* messenger = FMessenger::instance();
    if (!messenger || group <= 0) return false;
    auto makeMessage = [&](const std::string& peerAddress, bool first) {
        auto* message = new (std::nothrow) FMessage(kind);
        if (!message) return;
        message->setObject("kNetProgramName", new (std::nothrow) CmString(textOf(name)), true);
        message->setObject("kNetProgramVersion", new (std::nothrow) CmString(textOf(version)), true);
        message->setInt("kMsgRemotePort", port);
        if (first) message->setObject("Sender", new (std::nothrow) CmString(textOf(tokens[3])), true);
        message->setObject("kMsgRemoteIPAddr", new (std::nothrow) CmString(textOf(peerAddress)), true);
        messenger->postToChannel(group, message);
    };
    makeMessage(address, true);
    for (size_t i = 4; i < tokens.size(); ++i)
        if (tokens[i] != address) makeMessage(tokens[i], false);
    return true;
}

void NMessenger::receiveConnection(NStream& stream) {
    std::vector<uint8> bytes;
    constexpr int64 kChunk = 64 * 1024;
    for (;;) {
        const size_t have = bytes.size();
        bytes.resize(have + kChunk);
        const int64 n = stream.readRaw(bytes.data() + have, kChunk);
        bytes.resize(have + static_cast<size_t>(n > 0 ? n : 0));
        if (bytes.size() > static_cast<size_t>(kMaxMessageSize)) {
            drop();
            return;
        }
        if (n < kChunk) break; // the sender closed the connection
    }
    handleMessageBytes(bytes.data(), static_cast<int32>(bytes.size()), utf8Of(stream.getPeerAddressText()),
                       stream.getPeerPortNumber());
}

bool NMessenger::handleMessageBytes(const uint8* data, int32 size, const std::string& peerAddress, int32 peerPort) {
    if (!data || size <= 0 || size > kMaxMessageSize) {
        drop();
        return false;
    }
    int64 stampValue = 0;
    const bool stamped = stamp(stampValue) && stampValue != 0;
    FMemoryStream in(const_cast<uint8*>(data), size);
    in.byteOrder = FStreamer::kBigEndian;
    FTaggedObjectArchive archive(&in, false);
    std::string receiver;
    int32 reserved = -1;
    if (ArchiveSupport::readText(in, receiver, size) != ArchiveSupport::TextRead::kText || receiver.empty() ||
        receiver.size() >= static_cast<size_t>(kMaxReceiverNameSize) || !in.readInt32(reserved) || reserved != 0) {
        drop();
        return false;
    }
    IPtr<FMessage> message(new (std::nothrow) FMessage, false);
    if (!message || !message->read(archive) || archive.getArchiveStatus() != FObjectArchive::kStatusOk ||
        in.tell() != size) {
        drop();
        return false;
    }
    message->setObject("kMsgRemoteIPAddr", new (std::nothrow) CmString(textOf(peerAddress)), true);
    message->setInt("kMsgRemotePort", peerPort);
    if (stamped) message->setInt("iTcK", stampValue);
    FMessenger* messenger = FMessenger::instance();
    message->addRef(); // the reference the posting takes over
    if (!messenger || !messenger->postToReceiver(receiver.c_str(), message.get(), false)) {
        if (!messenger) message->release();
        drop();
        return false;
    }
    return true;
}

bool NMessenger::notify(FMessage& message) {
    auto peerAddressOf = [&message]() { return utf8Of(message.getString("kMsgRemoteIPAddr")); };
    if (message.hasName(kAvailableMessage)) {
        const std::string address = peerAddressOf();
        const int64 port = message.getInt("kMsgRemotePort");
        if (address.empty() || port <= 0 || port > 65535) return true;
        addPeer(address, static_cast<int32>(port));
        IPtr<FMessage> hello(new (std::nothrow) FMessage(kHelloMessage), false);
        if (hello) {
            hello->setInt("msgPort", getMessagePort());
            sendTo(address, static_cast<int32>(port), kReceiverName, hello.get());
        }
        return true;
    }
    if (message.hasName(kByeByeMessage)) {
        const int64 port = message.getInt("kMsgRemotePort");
        if (port > 0 && port <= 65535) removePeer(peerAddressOf(), static_cast<int32>(port));
        return true;
    }
    if (message.hasName(kHelloMessage)) {
        const std::string address = peerAddressOf();
        const int64 port = message.getInt("msgPort");
        uint32 number = 0;
        if (port > 0 && port <= 65535 && Os::Net::parseDottedAddress(address.c_str(), number))
            addPeer(address, static_cast<int32>(port));
        return true;
    }
    return false;
}

} // namespace Korvane
