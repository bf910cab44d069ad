// Plain IPv4 sockets by handle: stream and datagram sockets, listening, accepting, datagrams to and from
// any address (broadcasts included), socket options, and the local host's names and addresses.
// Addresses are 32-bit numbers in host order (127.0.0.1 is 0x7F000001); ports are in host order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::Os::Net {

// No socket.
constexpr int32_t kInvalidSocket = -1;

enum SocketType : int32_t { kStreamSocket = 1, kDatagramSocket = 2 };

// Well-known addresses.
constexpr uint32_t kAnyAddress = 0;
constexpr uint32_t kLoopbackAddress = 0x7F000001u;
constexpr uint32_t kBroadcastAddress = 0xFFFFFFFFu;
constexpr uint32_t kLoopbackBroadcastAddress = 0x7FFFFFFFu; // 127.255.255.255

// A new socket of the type and protocol (0: the type's usual one), or kInvalidSocket.
int32_t openSocket(int32_t type, int32_t protocol);
// Switches the socket into or out of non-blocking mode; false when that fails.
bool setSocketNonBlocking(int32_t handle, bool nonBlocking);
// Connects to the host (dotted text is taken as it is, a name is resolved to IPv4) and port:
// 0, kNetErrResolve or kNetErrConnect (ossocket.h).
int32_t connectSocket(int32_t handle, const char* host, int32_t port, int32_t type, int32_t protocol);
// Binds to the local address and port; with shared set other sockets may bind the same port (datagram
// receivers of one broadcast port). False on failure.
bool bindSocket(int32_t handle, uint32_t address, int32_t port, bool shared);
bool listenSocket(int32_t handle, int32_t backlog);
// The accepted socket, or kInvalidSocket; wouldBlock tells that a non-blocking socket had none pending.
int32_t acceptSocket(int32_t handle, bool& wouldBlock);
bool socketLocalAddress(int32_t handle, uint32_t& address, int32_t& port);
bool socketPeerAddress(int32_t handle, uint32_t& address, int32_t& port);
// True when the socket is ready: kind 0 readable, 1 writable, 2 exceptional condition. 0 ms waits
// without limit, -1 only polls.
bool waitSocket(int32_t handle, int32_t kind, int32_t milliseconds);
// The system's results: the count, 0 at the end, -1 on failure.
int64_t receiveSocket(int32_t handle, void* buffer, int64_t size);
int64_t sendSocket(int32_t handle, const void* data, int64_t size);
// One datagram and its sender.
int64_t receiveDatagram(int32_t handle, void* buffer, int64_t size, uint32_t& address, int32_t& port);
int64_t sendDatagram(int32_t handle, const void* data, int64_t size, uint32_t address, int32_t port);

enum SocketOption : int32_t { kReceiveBufferSize, kSendBufferSize, kNoDelay, kBroadcast };
bool setSocketOption(int32_t handle, int32_t option, int32_t value);
bool getSocketOption(int32_t handle, int32_t option, int32_t& value);
bool socketBytesAvailable(int32_t handle, int32_t& count);
// Shuts both directions down, so that a thread blocked in a receive or accept on it returns.
void shutdownSocket(int32_t handle);
void closeSocket(int32_t handle);

// "a.b.c.d" of an address, and the address of such a text (false when it is not one).
std::string dottedAddress(uint32_t address);
bool parseDottedAddress(const char* text, uint32_t& address);
// The machine's host name; false on failure.
bool localHostName(std::string& name);
// The IPv4 addresses of a name (or of a dotted text), in the resolver's order; false when none.
bool resolveHostAddresses(const char* name, std::vector<uint32_t>& addresses);
// The name of an address by reverse lookup; false when there is none.
bool reverseLookup(uint32_t address, std::string& name);

} // namespace Korvane::Os::Net
