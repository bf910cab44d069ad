#include "base/io/network/ndatagramstream.h"
#include "base/os/net/osrawsocket.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(NUDPStream, NStream)
KR_IMPLEMENT_CMOBJECT(NBroadcastStream, NStream)

bool NUDPStream::open(const char8* host, int32 port, int32) {
    close();
    if (isAborted() || !networkAvailable.load() || !host) return false;
    NSocket socket;
    if (socket.create(NSocket::kFamilyInet, NSocket::kTypeDatagram, NSocket::kProtocolUdp) != 0) return false;
    if (socket.connect(host, port) != 0) return false;
    return adoptHandle(socket.releaseHandle(), true);
}

NBroadcastStream::NBroadcastStream(int32 mode) : NStream(true), mode(mode) {}

NBroadcastStream::NBroadcastStream(const NBroadcastStream& other)
    : NStream(other), port(other.port), mode(other.mode), targetAddress(other.targetAddress) {}

NBroadcastStream::~NBroadcastStream() {
    socket.close();
}

bool NBroadcastStream::open(int32 broadcastPort) {
    port = broadcastPort;
    if (isAborted() || !networkAvailable.load() || socket.isValid()) return false;
    if (socket.create(NSocket::kFamilyInet, NSocket::kTypeDatagram, NSocket::kProtocolUdp) != 0) return false;
    if (mode == kReceiver) {
        const uint32 local = targetAddress == Os::Net::kBroadcastAddress ? Os::Net::kAnyAddress : targetAddress;
        if (!Os::Net::bindSocket(socket.getHandle(), local, port, true)) return false;
        uint32 address = 0;
        int32 bound = 0;
        if (socket.getLocalAddress(address, bound) == 0) {
            String text(Os::Net::dottedAddress(address).c_str());
            text.toWideString(0);
            setLocal(text, bound);
        }
        return true;
    }
    return Os::Net::setSocketOption(socket.getHandle(), Os::Net::kBroadcast, 1);
}

int64 NBroadcastStream::readRaw(void* buffer, int64 size) {
    if (mode != kReceiver || !buffer || size <= 0 || isAborted()) return 0;
    const int32 h = socket.getHandle();
    if (h < 0 || !Os::Net::waitSocket(h, 0, 0) || !socket.isValid()) return 0;
    uint32 address = 0;
    int32 from = 0;
    const int64 n = Os::Net::receiveDatagram(h, buffer, size, address, from);
    if (n < 0) return 0;
    String text(Os::Net::dottedAddress(address).c_str());
    text.toWideString(0);
    setPeer(text, from);
    return n;
}

int64 NBroadcastStream::writeRaw(const void* buffer, int64 size) {
    if (mode != kSender || !buffer || size < 0 || isAborted()) return 0;
    return Os::Net::sendDatagram(socket.getHandle(), buffer, size, targetAddress, port);
}

bool NBroadcastStream::close() {
    return true;
}

int32 NBroadcastStream::readLine(String&, int32, bool* tooLong) {
    if (tooLong) *tooLong = false;
    return 0;
}

void NBroadcastStream::abort() {
    NStream::abort();
    socket.close();
}

int32 NBroadcastStream::unused(const char8*, uint16, int32) {
    return 0;
}

} // namespace Korvane
