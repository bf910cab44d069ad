#include "base/io/network/nstream.h"
#include "base/io/network/nsocket.h"
#include "base/os/net/osrawsocket.h"
#include "base/os/net/ossocket.h"

#include <string>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT_EX(NStream, FStream, "NStream", INetStream::iid.toTUID(), 0)

namespace {

String wideText(const std::string& text) {
    String result(text.c_str(), static_cast<int32>(text.size()));
    result.toWideString(0);
    return result;
}

} // namespace

std::atomic<bool> NStream::networkAvailable{true};
std::atomic<bool> NStream::reverseLookupsEnabled{true};

NStream::NStream(bool resolveAddresses) : resolveAddresses(resolveAddresses) {
    byteOrder = kBigEndian;
}

NStream::NStream(NSocket& accepted) : resolveAddresses(true) {
    byteOrder = kBigEndian;
    adoptHandle(accepted.releaseHandle(), false);
}

bool NStream::adoptHandle(int32 handle, bool fillLocal) {
    Os::Net::Connection* made = Os::Net::adoptSocket(handle, kIoTimeoutMs);
    if (!made) {
        Os::Net::closeSocket(handle);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(connectionLock);
        connection.reset(made, &Os::Net::close);
    }
    std::string text;
    int32 number = 0;
    if (Os::Net::peerAddress(made, text, number)) {
        peerAddress = wideText(text);
        peerPort = number;
    }
    if (fillLocal && Os::Net::localAddress(made, text, number)) {
        localAddress = wideText(text);
        localPort = number;
    }
    connected = true;
    return true;
}

NStream::NStream(const NStream& other)
    : FStream(other), connection(other.currentConnection()), connected(other.connected),
      resolveAddresses(other.resolveAddresses), peerAddress(other.peerAddress), peerPort(other.peerPort),
      localAddress(other.localAddress), localPort(other.localPort), bytesRead(other.bytesRead) {
    aborted.store(other.aborted.load());
    byteOrder = other.byteOrder;
}

NStream::~NStream() = default;

tresult NStream::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, INetStream::iid.toTUID())) {
        addRef();
        *obj = static_cast<INetStream*>(&netStreamPart);
        return kResultOk;
    }
    return FStream::queryInterface(queryIid, obj);
}

std::shared_ptr<Os::Net::Connection> NStream::currentConnection() const {
    std::lock_guard<std::mutex> guard(connectionLock);
    return connection;
}

int64 NStream::readRaw(void* buffer, int64 size) {
    Os::Net::Connection* c = connection.get();
    if (!c || !buffer || size <= 0) return 0;
    int64 count = 0;
    auto* bytes = static_cast<uint8*>(buffer);
    while (count < size && !aborted.load()) {
        const int64 n = Os::Net::receive(c, bytes + count, size - count);
        if (n <= 0) break;
        count += n;
    }
    bytesRead += count;
    return count;
}

int64 NStream::writeRaw(const void* buffer, int64 size) {
    Os::Net::Connection* c = connection.get();
    if (!c || !buffer || size <= 0) return 0;
    int64 count = 0;
    const auto* bytes = static_cast<const uint8*>(buffer);
    while (count < size && !aborted.load()) {
        const int64 n = Os::Net::send(c, bytes + count, size - count);
        if (n <= 0) break;
        count += n;
    }
    return count;
}

int64 NStream::seek(int64, int32) {
    return 0;
}

int64 NStream::tell() {
    return bytesRead;
}

void NStream::reset() {
    bytesRead = 0;
}

void NStream::flush() {}

bool NStream::open(const char8* host, int32 port, int32 protocol) {
    close();
    if (aborted.load() || !host || (protocol != kProtocolTcp && protocol != 0)) return false;
    Os::Net::Connection* made = nullptr;
    if (Os::Net::connectTcp(host, port, kConnectTimeoutMs, kIoTimeoutMs, &made) != Os::Net::kNetOk) return false;
    {
        std::lock_guard<std::mutex> guard(connectionLock);
        connection.reset(made, &Os::Net::close);
    }
    // An abort that came while connecting still holds.
    if (aborted.load()) {
        Os::Net::shutdown(made);
        return false;
    }
    if (resolveAddresses) {
        std::string text;
        int32 number = 0;
        if (Os::Net::localAddress(made, text, number)) {
            localAddress = wideText(text);
            localPort = number;
        }
        peerAddress = wideText(" ");
        if (Os::Net::peerAddress(made, text, number)) {
            peerAddress = wideText(text);
            peerPort = number;
        }
    }
    connected = true;
    return true;
}

bool NStream::close() {
    std::shared_ptr<Os::Net::Connection> old;
    {
        std::lock_guard<std::mutex> guard(connectionLock);
        old.swap(connection);
    }
    connected = false;
    return true; // the connection closes when the last copy sharing it lets go
}

int32 NStream::readLine(String& text, int32 maxLength, bool* tooLong) {
    if (tooLong) *tooLong = false;
    text = String("");
    if (aborted.load()) return -1;
    std::string line;
    bool any = false;
    for (;;) {
        if (maxLength >= 0 && static_cast<int64>(line.size()) >= maxLength) {
            if (tooLong) *tooLong = true;
            break;
        }
        char8 c = 0;
        if (readRaw(&c, 1) != 1) break;
        any = true;
        if (c == '\n' || c == 0) {
            if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        line.push_back(c);
    }
    if (aborted.load() || !any) return -1;
    text = String(line.c_str(), static_cast<int32>(line.size()));
    return static_cast<int32>(line.size());
}

void NStream::abort() {
    if (aborted.exchange(true)) return;
    std::shared_ptr<Os::Net::Connection> c = currentConnection();
    if (c) Os::Net::shutdown(c.get());
}

bool NStream::startTls(const char8* hostName) {
    Os::Net::Connection* c = connection.get();
    if (!c || aborted.load()) return false;
    return Os::Net::startTls(c, hostName) == Os::Net::kNetOk;
}

// ---- INetStream ----

tresult NStream::NetStreamPart::open(const char8* host, int32 port, int32 protocol) {
    return owner.open(host, port, protocol) ? kResultOk : kResultFalse;
}

tresult NStream::NetStreamPart::close() {
    return owner.close() ? kResultOk : kResultFalse;
}

const char16* NStream::NetStreamPart::getPeerAddress() {
    return owner.peerAddress.text16();
}

const char16* NStream::NetStreamPart::getLocalAddress() {
    return owner.localAddress.text16();
}

tresult NStream::NetStreamPart::getPeerPort(uint16* port) {
    if (!port) return kInvalidArgument;
    *port = static_cast<uint16>(owner.peerPort);
    return kResultOk;
}

tresult NStream::NetStreamPart::getLocalPort(uint16* port) {
    if (!port) return kInvalidArgument;
    *port = static_cast<uint16>(owner.localPort);
    return kResultOk;
}

int32 NStream::NetStreamPart::getState() {
    if (owner.aborted.load()) return 1;
    return owner.connected ? 0 : 2;
}

bool NStream::NetStreamPart::waitForData(int32 milliseconds) {
    std::shared_ptr<Os::Net::Connection> c = owner.currentConnection();
    return c && Os::Net::waitReadable(c.get(), milliseconds);
}

tresult NStream::NetStreamPart::getBytesAvailable(int32* count) {
    std::shared_ptr<Os::Net::Connection> c = owner.currentConnection();
    int32 value = 0;
    if (!count || !c || !Os::Net::bytesAvailable(c.get(), value)) return kResultFalse;
    *count = value;
    return kResultOk;
}

} // namespace Korvane
