#include "base/io/network/nsocket.h"
#include "base/io/network/nstream.h"
#include "base/os/net/osrawsocket.h"
#include "base/os/net/ossocket.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(NSocket, CmObject)
KR_IMPLEMENT_CMOBJECT(NServer, CmObject)

NSocket::NSocket(int32 acceptedHandle) noexcept {
    handle.store(acceptedHandle);
}

NSocket::NSocket(const NSocket& other) noexcept
    : CmObject(other), nonBlocking(other.nonBlocking), protocol(other.protocol) {}

NSocket::~NSocket() {
    close();
}

int32 NSocket::create(int32 family, int32 type, int32 socketProtocol) {
    if (family != kFamilyInet || isValid() || closed.load()) return kNetErrInvalidSocket;
    const int32 made =
        Os::Net::openSocket(type == kTypeDatagram ? Os::Net::kDatagramSocket : Os::Net::kStreamSocket, socketProtocol);
    if (made < 0) return kNetErrInvalidSocket;
    handle.store(made);
    protocol = socketProtocol;
    if (nonBlocking) Os::Net::setSocketNonBlocking(made, true);
    return 0;
}

int32 NSocket::connect(const char8* host, int32 port) {
    const int32 h = handle.load();
    if (h < 0) return kNetErrInvalidSocket;
    const int32 result = Os::Net::connectSocket(
        h, host, port, protocol == kProtocolUdp ? Os::Net::kDatagramSocket : Os::Net::kStreamSocket, protocol);
    return result == Os::Net::kNetOk ? 0 : kNetErrConnect;
}

int32 NSocket::bind(int32 port, uint32 address) {
    const int32 h = handle.load();
    if (h < 0) return kNetErrInvalidSocket;
    return Os::Net::bindSocket(h, address, port, false) ? 0 : kNetErrBind;
}

int32 NSocket::listen(int32 backlog) {
    const int32 h = handle.load();
    if (h < 0) return kNetErrInvalidSocket;
    return Os::Net::listenSocket(h, backlog) ? 0 : kNetErrListen;
}

NSocket* NSocket::accept(bool retry) {
    for (;;) {
        const int32 h = handle.load();
        if (h < 0 || closed.load()) return nullptr;
        bool wouldBlock = false;
        const int32 accepted = Os::Net::acceptSocket(h, wouldBlock);
        if (accepted >= 0) {
            auto* result = new (std::nothrow) NSocket(accepted);
            if (!result) {
                Os::Net::closeSocket(accepted);
                return nullptr;
            }
            if (nonBlocking) result->setNonBlocking(true);
            return result;
        }
        if (!nonBlocking || !wouldBlock || !retry) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptPollMs));
    }
}

int32 NSocket::setNonBlocking(bool flag) {
    const int32 h = handle.load();
    if (h >= 0 && !Os::Net::setSocketNonBlocking(h, flag)) return -1;
    nonBlocking = flag ? 1 : 0;
    return 0;
}

int32 NSocket::getLocalAddress(uint32& address, int32& port) {
    if (!Os::Net::socketLocalAddress(handle.load(), address, port)) {
        port = 0;
        return kNetErrAddress;
    }
    return 0;
}

int32 NSocket::getPeerAddress(uint32& address, int32& port) {
    if (!Os::Net::socketPeerAddress(handle.load(), address, port)) {
        address = 0;
        port = 0;
        return kNetErrAddress;
    }
    return 0;
}

bool NSocket::wait(int32 kind, int32 milliseconds) {
    return Os::Net::waitSocket(handle.load(), kind, milliseconds);
}

int64 NSocket::receive(void* buffer, int64 size) {
    if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
    return Os::Net::receiveSocket(handle.load(), buffer, size);
}

int64 NSocket::send(const void* data, int64 length) {
    return Os::Net::sendSocket(handle.load(), data, length);
}

int32 NSocket::setReceiveBufferSize(int32 size) {
    return Os::Net::setSocketOption(handle.load(), Os::Net::kReceiveBufferSize, size) ? 0 : 1;
}

int32 NSocket::setSendBufferSize(int32 size) {
    return Os::Net::setSocketOption(handle.load(), Os::Net::kSendBufferSize, size) ? 0 : 1;
}

int32 NSocket::getReceiveBufferSize() {
    int32 value = 0;
    return Os::Net::getSocketOption(handle.load(), Os::Net::kReceiveBufferSize, value) ? value : 0;
}

int32 NSocket::getSendBufferSize() {
    int32 value = 0;
    return Os::Net::getSocketOption(handle.load(), Os::Net::kSendBufferSize, value) ? value : 0;
}

int32 NSocket::getBytesAvailable(int32& count) {
    return Os::Net::socketBytesAvailable(handle.load(), count) ? 0 : 1;
}

int32 NSocket::setNoDelay(bool flag) {
    return Os::Net::setSocketOption(handle.load(), Os::Net::kNoDelay, flag ? 1 : 0) ? 0 : 1;
}

void NSocket::close() {
    if (closed.exchange(true)) return;
    std::lock_guard<std::mutex> guard(closeLock);
    const int32 h = handle.exchange(-1);
    if (h < 0) return;
    Os::Net::shutdownSocket(h);
    Os::Net::closeSocket(h);
}

int32 NSocket::releaseHandle() {
    std::lock_guard<std::mutex> guard(closeLock);
    return handle.exchange(-1);
}

// ---- NServer ----

NServer::NServer(int32 port, int32 protocol, uint32 bindAddress)
    : port(port), protocol(protocol), bindAddress(bindAddress) {
    socket.create(NSocket::kFamilyInet, NSocket::kTypeStream, protocol);
}

NServer::NServer(const NServer& other)
    : CmObject(other), port(other.port), protocol(other.protocol), bindAddress(other.bindAddress) {
    socket.create(NSocket::kFamilyInet, NSocket::kTypeStream, protocol);
}

NServer::~NServer() {
    stop();
}

bool NServer::listen(int32 backlog) {
    if (!socket.isValid()) return false;
    state.store(kBinding);
    if (socket.bind(port, bindAddress) != 0) {
        socket.close();
        return false;
    }
    if (socket.listen(backlog) != 0) {
        socket.close();
        state.store(kClosed);
        return false;
    }
    state.store(kListening);
    return true;
}

NStream* NServer::accept() {
    NSocket* accepted = socket.accept(false);
    if (!accepted) return nullptr;
    auto* stream = new (std::nothrow) NStream(*accepted);
    accepted->release();
    return stream;
}

void NServer::stop() {
    socket.close();
    state.store(kClosed);
}

int32 NServer::getPort() {
    uint32 address = 0;
    int32 bound = 0;
    if (socket.getLocalAddress(address, bound) != 0) return 0;
    port = bound;
    return bound;
}

void NServer::fillNames() {
    addressText = String("");
    if (!NStream::reverseLookupsEnabled.load()) return;
    uint32 address = 0;
    int32 bound = 0;
    std::string name;
    if (socket.getLocalAddress(address, bound) != 0 || !Os::Net::reverseLookup(address, name)) return;
    std::vector<uint32_t> addresses;
    hostName = String(name.c_str());
    if (Os::Net::resolveHostAddresses(name.c_str(), addresses))
        addressText = String(Os::Net::dottedAddress(addresses.front()).c_str());
}

const String& NServer::getAddressText() {
    if (addressText.isEmpty()) fillNames();
    return addressText;
}

const String& NServer::getHostName() {
    if (hostName.isEmpty()) fillNames();
    return hostName;
}

} // namespace Korvane
