#include "base/os/net/ossocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Korvane::Os::Net {

struct Connection {
    int fd = -1;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO_METHOD* method = nullptr;
    bool endSeen = false; // the peer ended the connection (answers the TLS layer's end-of-data question)
};

namespace {

std::mutex& trustLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& trustedFiles() {
    static std::vector<std::string> files;
    return files;
}

void setTimeout(int fd, int option, int32_t milliseconds) {
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Non-blocking connect, waiting at most the time-out for it to complete.
bool connectAddress(int fd, const sockaddr* address, socklen_t length, int32_t timeoutMs) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    int result = ::connect(fd, address, length);
    if (result < 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        do {
            result = poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
        } while (result < 0 && errno == EINTR);
        if (result != 1) return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0 || error != 0) return false;
        result = 0;
    }
    if (result != 0) return false;
    return fcntl(fd, F_SETFL, flags) == 0;
}

// The TLS layer reads and writes the socket through these, so that a write to a closed peer gives an
// error rather than the broken-pipe signal.
int bioWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    const int fd = static_cast<Connection*>(BIO_get_data(bio))->fd;
    ssize_t n;
    do {
        n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

int bioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    auto* connection = static_cast<Connection*>(BIO_get_data(bio));
    ssize_t n;
    do {
        n = ::recv(connection->fd, data, static_cast<size_t>(size), 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0) connection->endSeen = true;
    return n < 0 ? -1 : static_cast<int>(n);
}

long bioControl(BIO* bio, int command, long, void*) {
    if (command == BIO_CTRL_FLUSH) return 1;
    if (command == BIO_CTRL_EOF) return static_cast<Connection*>(BIO_get_data(bio))->endSeen ? 1 : 0;
    return 0;
}

int bioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

} // namespace

int32_t connectTcp(const char* host, int32_t port, int32_t connectTimeoutMs, int32_t ioTimeoutMs, Connection** result) {
    if (!result) return kNetErrInvalid;
    *result = nullptr;
    if (!host || !*host || port <= 0 || port > 65535) return kNetErrInvalid;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    if (getaddrinfo(host, service.c_str(), &hints, &list) != 0 || !list) return kNetErrResolve;
    int fd = -1;
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0) continue;
        if (connectAddress(fd, entry->ai_addr, entry->ai_addrlen, connectTimeoutMs)) break;
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(list);
    if (fd < 0) return kNetErrConnect;
    if (ioTimeoutMs > 0) {
        setTimeout(fd, SO_RCVTIMEO, ioTimeoutMs);
        setTimeout(fd, SO_SNDTIMEO, ioTimeoutMs);
    }
    auto* connection = new (std::nothrow) Connection;
    if (!connection) {
        ::close(fd);
        return kNetErrInvalid;
    }
    connection->fd = fd;
    *result = connection;
    return kNetOk;
}

int32_t startTls(Connection* connection, const char* hostName) {
    if (!connection || connection->fd < 0 || connection->ssl || !hostName || !*hostName) return kNetErrInvalid;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) return kNetErrTls;
    connection->context = context;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // HTTP/1.0 servers often end a body by closing the connection without the TLS closing message; that
    // end counts as the end of the data (a cut-off body shows against its Content-Length).
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_default_verify_paths(context);
    {
        std::lock_guard<std::mutex> guard(trustLock());
        for (const std::string& file : trustedFiles())
            SSL_CTX_load_verify_locations(context, file.c_str(), nullptr);
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);

    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK | BIO_get_new_index(), "korvane socket");
    if (!method) return kNetErrTls;
    connection->method = method;
    BIO_meth_set_write(method, bioWrite);
    BIO_meth_set_read(method, bioRead);
    BIO_meth_set_ctrl(method, bioControl);
    BIO_meth_set_create(method, bioCreate);
    BIO* bio = BIO_new(method);
    SSL* ssl = SSL_new(context);
    if (!bio || !ssl) {
        if (bio) BIO_free(bio);
        if (ssl) SSL_free(ssl);
        return kNetErrTls;
    }
    BIO_set_data(bio, connection);
    SSL_set_bio(ssl, bio, bio); // the SSL object owns the BIO from here on
    connection->ssl = ssl;

    // The certificate must name the host: an address text is matched against the IP entries, anything else
    // against the DNS names (and is sent as the server name).
    in_addr v4{};
    in6_addr v6{};
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    if (inet_pton(AF_INET, hostName, &v4) == 1 || inet_pton(AF_INET6, hostName, &v6) == 1) {
        if (X509_VERIFY_PARAM_set1_ip_asc(param, hostName) != 1) return kNetErrTls;
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (SSL_set1_host(ssl, hostName) != 1) return kNetErrTls;
        SSL_set_tlsext_host_name(ssl, hostName);
    }
    ERR_clear_error();
    if (SSL_connect(ssl) != 1) {
        const long verify = SSL_get_verify_result(ssl);
        ERR_clear_error();
        return verify != X509_V_OK ? kNetErrCertificate : kNetErrTls;
    }
    X509* certificate = SSL_get1_peer_certificate(ssl);
    const bool verified = certificate && SSL_get_verify_result(ssl) == X509_V_OK;
    if (certificate) X509_free(certificate);
    return verified ? kNetOk : kNetErrCertificate;
}

int64_t send(Connection* connection, const void* data, int64_t size) {
    if (!connection || connection->fd < 0 || !data || size <= 0) return -1;
    const int64_t limit = size > 0x40000000 ? 0x40000000 : size;
    if (connection->ssl) {
        ERR_clear_error();
        const int n = SSL_write(connection->ssl, data, static_cast<int>(limit));
        return n > 0 ? n : -1;
    }
    ssize_t n;
    do {
        n = ::send(connection->fd, data, static_cast<size_t>(limit), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? n : -1;
}

int64_t receive(Connection* connection, void* buffer, int64_t size) {
    if (!connection || connection->fd < 0 || !buffer || size <= 0) return -1;
    const int64_t limit = size > 0x40000000 ? 0x40000000 : size;
    if (connection->ssl) {
        ERR_clear_error();
        const int n = SSL_read(connection->ssl, buffer, static_cast<int>(limit));
        if (n > 0) return n;
        const int error = SSL_get_error(connection->ssl, n);
        ERR_clear_error();
        return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    ssize_t n;
    do {
        n = ::recv(connection->fd, buffer, static_cast<size_t>(limit), 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : n;
}

void shutdown(Connection* connection) {
    if (connection && connection->fd >= 0) ::shutdown(connection->fd, SHUT_RDWR);
}

void close(Connection* connection) {
    if (!connection) return;
    if (connection->ssl) SSL_free(connection->ssl);
    if (connection->context) SSL_CTX_free(connection->context);
    if (connection->method) BIO_meth_free(connection->method);
    if (connection->fd >= 0) ::close(connection->fd);
    delete connection;
}

bool waitReadable(Connection* connection, int32_t milliseconds) {
    if (!connection || connection->fd < 0) return false;
    if (connection->ssl && SSL_pending(connection->ssl) > 0) return true;
    pollfd p{connection->fd, POLLIN, 0};
    const int timeout = milliseconds == 0 ? -1 : (milliseconds < 0 ? 0 : milliseconds);
    int result;
    do {
        result = poll(&p, 1, timeout);
    } while (result < 0 && errno == EINTR);
    return result == 1;
}

bool bytesAvailable(Connection* connection, int32_t& count) {
    count = 0;
    if (!connection || connection->fd < 0) return false;
    if (connection->ssl) {
        count = SSL_pending(connection->ssl);
        return true;
    }
    int value = 0;
    if (ioctl(connection->fd, FIONREAD, &value) < 0) return false;
    count = value;
    return true;
}

namespace {

bool addressText(const sockaddr_in& address, std::string& text, int32_t& port) {
    char buffer[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address.sin_addr, buffer, sizeof buffer)) return false;
    text = buffer;
    port = ntohs(address.sin_port);
    return true;
}

} // namespace

bool peerAddress(Connection* connection, std::string& address, int32_t& port) {
    port = 0;
    sockaddr_in value{};
    socklen_t size = sizeof value;
    if (!connection || connection->fd < 0 ||
        getpeername(connection->fd, reinterpret_cast<sockaddr*>(&value), &size) < 0 || value.sin_family != AF_INET)
        return false;
    return addressText(value, address, port);
}

bool localAddress(Connection* connection, std::string& address, int32_t& port) {
    port = 0;
    sockaddr_in value{};
    socklen_t size = sizeof value;
    if (!connection || connection->fd < 0 ||
        getsockname(connection->fd, reinterpret_cast<sockaddr*>(&value), &size) < 0 || value.sin_family != AF_INET)
        return false;
    return addressText(value, address, port);
}

Connection* adoptSocket(int32_t handle, int32_t ioTimeoutMs) {
    if (handle < 0) return nullptr;
    if (ioTimeoutMs > 0) {
        setTimeout(handle, SO_RCVTIMEO, ioTimeoutMs);
        setTimeout(handle, SO_SNDTIMEO, ioTimeoutMs);
    }
    auto* connection = new (std::nothrow) Connection;
    if (!connection) return nullptr;
    connection->fd = handle;
    return connection;
}

int32_t connectionSocket(Connection* connection) {
    return connection ? connection->fd : -1;
}

struct Listener {
    int fd = -1;
};

int32_t listenTcp(const char* address, int32_t port, Listener** result) {
    if (!result) return kNetErrInvalid;
    *result = nullptr;
    if (!address || port < 0 || port > 65535) return kNetErrInvalid;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address, &local.sin_addr) != 1) return kNetErrInvalid;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return kNetErrConnect;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0 || ::listen(fd, SOMAXCONN) < 0) {
        ::close(fd);
        return kNetErrConnect;
    }
    auto* listener = new (std::nothrow) Listener;
    if (!listener) {
        ::close(fd);
        return kNetErrInvalid;
    }
    listener->fd = fd;
    *result = listener;
    return kNetOk;
}

int32_t listenerPort(Listener* listener) {
    sockaddr_in value{};
    socklen_t size = sizeof value;
    if (!listener || listener->fd < 0 || getsockname(listener->fd, reinterpret_cast<sockaddr*>(&value), &size) < 0 ||
        value.sin_family != AF_INET)
        return 0;
    return ntohs(value.sin_port);
}

int32_t acceptTcp(Listener* listener, int32_t timeoutMs, int32_t ioTimeoutMs, Connection** result) {
    if (!result) return kNetErrInvalid;
    *result = nullptr;
    if (!listener || listener->fd < 0) return kNetErrInvalid;
    pollfd p{listener->fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1) return kNetErrConnect;
    int fd;
    do {
        fd = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kNetErrConnect;
    if (ioTimeoutMs > 0) {
        setTimeout(fd, SO_RCVTIMEO, ioTimeoutMs);
        setTimeout(fd, SO_SNDTIMEO, ioTimeoutMs);
    }
    auto* connection = new (std::nothrow) Connection;
    if (!connection) {
        ::close(fd);
        return kNetErrInvalid;
    }
    connection->fd = fd;
    *result = connection;
    return kNetOk;
}

void closeListener(Listener* listener) {
    if (!listener) return;
    if (listener->fd >= 0) ::close(listener->fd);
    delete listener;
}

bool addTrustedCertificateFile(const std::string& path) {
    // Checked now, so that a wrong file shows at once and not as a failed handshake later.
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!certificate) return false;
    X509_free(certificate);
    std::lock_guard<std::mutex> guard(trustLock());
    trustedFiles().push_back(path);
    return true;
}

void clearTrustedCertificateFiles() {
    std::lock_guard<std::mutex> guard(trustLock());
    trustedFiles().clear();
}

} // namespace Korvane::Os::Net
