// One IPv4 socket with the framework's own error codes, and the TCP listener that hands out connected
// network streams.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

#include <atomic>
#include <mutex>

namespace Korvane {

class NStream;

// Error codes of NSocket operations (0 is success).
enum : int32 {
    kNetErrInvalidSocket = -3001, // there is no socket, or creating it failed
    kNetErrBind = -3002,          // binding to the local port failed
    kNetErrConnect = -3003,       // resolving the host name or connecting failed
    kNetErrAddress = -3004,       // reading the local or peer address failed
    kNetErrListen = -3007,        // listening failed
};

// A socket handle with its mode. close may come from another thread, to wake a thread blocked in an
// accept or receive on it; the handle is closed once only. Copies own no handle.
class NSocket : public CmObject {
public:
    KR_DECLARE_CMOBJECT(NSocket, CmObject)

    // Families and types of create.
    static constexpr int32 kFamilyInet = 2;
    static constexpr int32 kTypeStream = 1;
    static constexpr int32 kTypeDatagram = 2;
    static constexpr int32 kProtocolTcp = 6;
    static constexpr int32 kProtocolUdp = 17;
    // The pause between polls of a non-blocking accept that retries.
    static constexpr int32 kAcceptPollMs = 20;

    NSocket() noexcept = default;
    // Wraps a handle answered by accept.
    explicit NSocket(int32 acceptedHandle) noexcept;
    NSocket(const NSocket& other) noexcept;
    ~NSocket() override;

    // Opens the socket (only IPv4); a socket marked non-blocking beforehand is switched to non-blocking
    // mode. -3001 when it cannot be made.
    int32 create(int32 family, int32 type, int32 protocol);
    // Dotted IPv4 text or a name (resolved to IPv4). -3001, -3003.
    int32 connect(const char8* host, int32 port);
    // Binds to the address (host order; loopback unless the caller names another) and port. -3001, -3002.
    int32 bind(int32 port, uint32 address = kLoopback);
    int32 listen(int32 backlog);
    // The next connection (a new socket owned by the caller) or null. A blocking socket accepts once; a
    // non-blocking one polls every 20 ms while retry is set, until a connection comes or it is closed.
    NSocket* accept(bool retry);
    // 0, or -1 when the mode could not be changed (the flag keeps its old value).
    int32 setNonBlocking(bool flag);
    // Address and port in host order; on failure the port (and for the peer the address) is 0 and -3004.
    int32 getLocalAddress(uint32& address, int32& port);
    int32 getPeerAddress(uint32& address, int32& port);
    // Ready within the time: kind 0 readable, 1 writable, 2 exceptional. 0 ms waits without limit, -1
    // only polls.
    bool wait(int32 kind, int32 milliseconds);
    // The system's results (the buffer is cleared first).
    int64 receive(void* buffer, int64 size);
    int64 send(const void* data, int64 length);
    // Non-zero when setting the option fails.
    int32 setReceiveBufferSize(int32 size);
    int32 setSendBufferSize(int32 size);
    // The size, 0 on failure.
    int32 getReceiveBufferSize();
    int32 getSendBufferSize();
    // Non-zero on failure.
    int32 getBytesAvailable(int32& count);
    int32 setNoDelay(bool flag);
    bool isValid() const { return handle.load() >= 0; }
    // Once: shuts both directions down and closes the handle; failures are swallowed.
    void close();

    // The handle (-1 when none) for the streams built on this socket.
    int32 getHandle() const { return handle.load(); }
    // Gives the handle up to a new owner; the socket is left without one.
    int32 releaseHandle();
    int32 getProtocol() const { return protocol; }
    bool isNonBlocking() const { return nonBlocking; }

    static constexpr uint32 kLoopback = 0x7F000001u;

private:
    std::atomic<int32> handle{-1};
    std::mutex closeLock;
    uint8 nonBlocking = 0;
    std::atomic<bool> closed{false};
    int32 protocol = 0;
};

// A TCP listener. stop may come from another thread to end a blocked accept.
class NServer : public CmObject {
public:
    KR_DECLARE_CMOBJECT(NServer, CmObject)

    enum State : int32 { kCreated = 0, kBinding = 1, kListening = 2, kClosed = 3 };

    // Creates the socket; it listens on the port of the bind address (loopback unless the caller names
    // another interface).
    explicit NServer(int32 port = 0, int32 protocol = NSocket::kProtocolTcp, uint32 bindAddress = NSocket::kLoopback);
    NServer(const NServer& other);
    ~NServer() override;

    // Binds and listens: state 2 and true; false without a socket, when binding failed (state 1) or
    // listening failed (state 3).
    bool listen(int32 backlog);
    // The next connection as a connected stream (a new object for the caller) or null; waits for it or
    // for the socket to be closed.
    NStream* accept();
    // Closes the socket: state 3.
    void stop();
    // The bound port read back from the socket, 0 on failure.
    int32 getPort();
    // The local address as dotted text and the host name by reverse lookup; empty when the lookup is off
    // or fails.
    const String& getAddressText();
    const String& getHostName();
    int32 getState() const { return state.load(); }

private:
    void fillNames();

    String hostName;
    String addressText;
    int32 port;
    int32 protocol;
    uint32 bindAddress;
    NSocket socket;
    std::atomic<int32> state{kCreated};
};

} // namespace Korvane
