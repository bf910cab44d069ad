// Network connections of the platform: TCP streams over IPv4 with a connect time-out, optionally wrapped
// in TLS (OpenSSL) with the server's certificate checked against the system's trust store (plus extra
// trusted certificate files) and against the host name asked for.
#pragma once

#include <cstdint>
#include <string>

namespace Korvane::Os::Net {

// Results of connectTcp and startTls.
enum NetResult : int32_t {
    kNetOk = 0,
    kNetErrInvalid = -1,     // bad argument or no connection
    kNetErrResolve = -2,     // the host name does not resolve
    kNetErrConnect = -3,     // refused, unreachable or timed out
    kNetErrTls = -4,         // the TLS handshake failed
    kNetErrCertificate = -5, // the certificate is not trusted or does not match the host
};

// One connection; made by connectTcp, freed by close.
struct Connection;

// Connects a TCP stream to the host (dotted IPv4 text or a name, resolved to IPv4 addresses, each tried in
// turn) and port. The connection attempt waits at most connectTimeoutMs; sends and receives that block
// longer than ioTimeoutMs fail (0: no limit). On success *result holds the new connection.
int32_t connectTcp(const char* host, int32_t port, int32_t connectTimeoutMs, int32_t ioTimeoutMs, Connection** result);

// TLS client handshake over the connection. The server's certificate chain must verify against the
// system's trust store or one of the extra trusted certificates, and the certificate must name hostName
// (a DNS name, or an IP address text). After success send and receive go through TLS.
int32_t startTls(Connection* connection, const char* hostName);

// Sends up to size bytes: the count sent (at least 1), or -1 on failure.
int64_t send(Connection* connection, const void* data, int64_t size);
// Receives up to size bytes: the count received, 0 at the end of the connection, -1 on failure, time-out
// or after shutdown.
int64_t receive(Connection* connection, void* buffer, int64_t size);
// Shuts both directions down, so that a send or receive blocked in another thread returns. The connection
// stays allocated until close.
void shutdown(Connection* connection);
// Closes and frees the connection (null is ignored).
void close(Connection* connection);
// A connection over a connected socket handle (osrawsocket.h), which it then owns; sends and receives
// that block longer than ioTimeoutMs fail (0: no limit). Null when the handle is not a socket.
Connection* adoptSocket(int32_t handle, int32_t ioTimeoutMs);
// The socket handle under a connection (kept by the connection), or -1.
int32_t connectionSocket(Connection* connection);

// True when data can be read (or the peer closed) within the time: 0 waits without limit, -1 only polls.
bool waitReadable(Connection* connection, int32_t milliseconds);
// Bytes that can be read without blocking; false on failure.
bool bytesAvailable(Connection* connection, int32_t& count);
// Dotted address and port of the peer / of the local end; false on failure.
bool peerAddress(Connection* connection, std::string& address, int32_t& port);
bool localAddress(Connection* connection, std::string& address, int32_t& port);

// A listening TCP socket: the server side, for loopback peers that tests and fuzz targets run in-process.
// Made by listenTcp, freed by closeListener.
struct Listener;

// Binds the dotted IPv4 address (e.g. "127.0.0.1") and port (0: a free port the system picks) and
// listens. On success *result holds the listener.
int32_t listenTcp(const char* address, int32_t port, Listener** result);
// The port the listener is bound to, 0 on failure.
int32_t listenerPort(Listener* listener);
// Waits at most timeoutMs (0: no limit) for the next connection and accepts it; sends and receives on it
// that block longer than ioTimeoutMs fail (0: no limit). kNetErrConnect when none came in time.
int32_t acceptTcp(Listener* listener, int32_t timeoutMs, int32_t ioTimeoutMs, Connection** result);
// Closes and frees the listener (null is ignored).
void closeListener(Listener* listener);

// Extra trusted certificates (PEM files) for every later TLS handshake of the process, beside the system's
// trust store. False when the file holds no certificate.
bool addTrustedCertificateFile(const std::string& path);
void clearTrustedCertificateFiles();

} // namespace Korvane::Os::Net
