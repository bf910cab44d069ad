#include "base/os/net/osrawsocket.h"
#include "base/os/net/ossocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Korvane::Os::Net {

namespace {

sockaddr_in makeAddress(uint32_t address, int32_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(static_cast<uint16_t>(port));
    result.sin_addr.s_addr = htonl(address);
    return result;
}

bool validPort(int32_t port) {
    return port >= 0 && port <= 65535;
}

} // namespace

int32_t openSocket(int32_t type, int32_t protocol) {
    const int kind = type == kDatagramSocket ? SOCK_DGRAM : SOCK_STREAM;
    const int fd = ::socket(AF_INET, kind | SOCK_CLOEXEC, protocol);
    return fd < 0 ? kInvalidSocket : fd;
}

bool setSocketNonBlocking(int32_t handle, bool nonBlocking) {
    if (handle < 0) return false;
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0) return false;
    return fcntl(handle, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

int32_t connectSocket(int32_t handle, const char* host, int32_t port, int32_t type, int32_t protocol) {
    if (handle < 0 || !host || !*host || port <= 0 || port > 65535) return kNetErrInvalid;
    uint32_t address = 0;
    if (!parseDottedAddress(host, address)) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = type == kDatagramSocket ? SOCK_DGRAM : SOCK_STREAM;
        hints.ai_protocol = protocol;
        const std::string service = std::to_string(port);
        addrinfo* list = nullptr;
        if (getaddrinfo(host, service.c_str(), &hints, &list) != 0 || !list) return kNetErrResolve;
        address = ntohl(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(list);
    }
    const sockaddr_in peer = makeAddress(address, port);
    int result;
    do {
        result = ::connect(handle, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    } while (result < 0 && errno == EINTR);
    return result == 0 ? kNetOk : kNetErrConnect;
}

bool bindSocket(int32_t handle, uint32_t address, int32_t port, bool shared) {
    if (handle < 0 || !validPort(port)) return false;
    const int on = 1;
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (shared) setsockopt(handle, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    const sockaddr_in local = makeAddress(address, port);
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool listenSocket(int32_t handle, int32_t backlog) {
    return handle >= 0 && ::listen(handle, backlog) == 0;
}

int32_t acceptSocket(int32_t handle, bool& wouldBlock) {
    wouldBlock = false;
    if (handle < 0) return kInvalidSocket;
    int fd;
    do {
        fd = ::accept4(handle, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK;
    return fd < 0 ? kInvalidSocket : fd;
}

namespace {

bool readAddress(int result, const sockaddr_in& value, uint32_t& address, int32_t& port) {
    if (result < 0 || value.sin_family != AF_INET) return false;
    address = ntohl(value.sin_addr.s_addr);
    port = ntohs(value.sin_port);
    return true;
}

} // namespace

bool socketLocalAddress(int32_t handle, uint32_t& address, int32_t& port) {
    sockaddr_in value{};
    socklen_t size = sizeof value;
    if (handle < 0) return false;
    return readAddress(getsockname(handle, reinterpret_cast<sockaddr*>(&value), &size), value, address, port);
}

bool socketPeerAddress(int32_t handle, uint32_t& address, int32_t& port) {
    sockaddr_in value{};
    socklen_t size = sizeof value;
    if (handle < 0) return false;
    return readAddress(getpeername(handle, reinterpret_cast<sockaddr*>(&value), &size), value, address, port);
}

bool waitSocket(int32_t handle, int32_t kind, int32_t milliseconds) {
    if (handle < 0) return false;
    pollfd p{handle, static_cast<short>(kind == 0 ? POLLIN : kind == 1 ? POLLOUT : POLLPRI), 0};
    const int timeout = milliseconds == 0 ? -1 : milliseconds < 0 ? 0 : milliseconds;
    int ready;
    do {
        ready = poll(&p, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

int64_t receiveSocket(int32_t handle, void* buffer, int64_t size) {
    if (handle < 0 || !buffer || size < 0) return -1;
    ssize_t n;
    do {
        n = ::recv(handle, buffer, static_cast<size_t>(size), 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t sendSocket(int32_t handle, const void* data, int64_t size) {
    if (handle < 0 || !data || size < 0) return -1;
    ssize_t n;
    do {
        n = ::send(handle, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

int64_t receiveDatagram(int32_t handle, void* buffer, int64_t size, uint32_t& address, int32_t& port) {
    if (handle < 0 || !buffer || size < 0) return -1;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n;
    do {
        n = ::recvfrom(handle, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), &length);
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && !readAddress(0, from, address, port)) {
        address = 0;
        port = 0;
    }
    return n;
}

int64_t sendDatagram(int32_t handle, const void* data, int64_t size, uint32_t address, int32_t port) {
    if (handle < 0 || !data || size < 0 || !validPort(port)) return -1;
    const sockaddr_in to = makeAddress(address, port);
    ssize_t n;
    do {
        n = ::sendto(handle, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
    } while (n < 0 && errno == EINTR);
    return n;
}

namespace {

bool optionOf(int32_t option, int& level, int& name) {
    switch (option) {
    case kReceiveBufferSize:
        level = SOL_SOCKET, name = SO_RCVBUF;
        return true;
    case kSendBufferSize:
        level = SOL_SOCKET, name = SO_SNDBUF;
        return true;
    case kNoDelay:
        level = IPPROTO_TCP, name = TCP_NODELAY;
        return true;
    case kBroadcast:
        level = SOL_SOCKET, name = SO_BROADCAST;
        return true;
    default:
        return false;
    }
}

} // namespace

bool setSocketOption(int32_t handle, int32_t option, int32_t value) {
    int level = 0, name = 0;
    if (handle < 0 || !optionOf(option, level, name)) return false;
    const int v = value;
    return setsockopt(handle, level, name, &v, sizeof v) == 0;
}

bool getSocketOption(int32_t handle, int32_t option, int32_t& value) {
    int level = 0, name = 0;
    if (handle < 0 || !optionOf(option, level, name)) return false;
    int v = 0;
    socklen_t size = sizeof v;
    if (getsockopt(handle, level, name, &v, &size) != 0) return false;
    value = v;
    return true;
}

bool socketBytesAvailable(int32_t handle, int32_t& count) {
    int n = 0;
    if (handle < 0 || ioctl(handle, FIONREAD, &n) != 0) return false;
    count = n;
    return true;
}

void shutdownSocket(int32_t handle) {
    if (handle >= 0) ::shutdown(handle, SHUT_RDWR);
}

void closeSocket(int32_t handle) {
    if (handle >= 0) ::close(handle);
}

std::string dottedAddress(uint32_t address) {
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool parseDottedAddress(const char* text, uint32_t& address) {
    in_addr value{};
    if (!text || inet_pton(AF_INET, text, &value) != 1) return false;
    address = ntohl(value.s_addr);
    return true;
}

bool localHostName(std::string& name) {
    char buffer[1025] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
    name = buffer;
    return true;
}

bool resolveHostAddresses(const char* name, std::vector<uint32_t>& addresses) {
    addresses.clear();
    if (!name || !*name) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return false;
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        const uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        bool known = false;
        for (uint32_t a : addresses)
            known = known || a == address;
        if (!known) addresses.push_back(address);
    }
    freeaddrinfo(list);
    return !addresses.empty();
}

bool reverseLookup(uint32_t address, std::string& name) {
    const sockaddr_in value = makeAddress(address, 0);
    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&value), sizeof value, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return false;
    name = host;
    return true;
}

} // namespace Korvane::Os::Net
