// The network stream: a byte stream over a connected TCP socket, so that every reader and writer of the
// stream family works over the network.
#pragma once

#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/interfacepart.h"
#include "base/io/network/inetstream.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Korvane {

namespace Os::Net {
struct Connection;
}

class NSocket;

// Reads are unbuffered: each raw read receives until the count has arrived or the peer delivers nothing
// more. The streamer part is big-endian, so typed values go on the wire in network byte order.
//
// One thread uses a stream at a time, except abort, which another thread may call to make a blocked read
// return. Copies share the connection; it is closed when the last copy lets go of it.
class NStream : public FStream {
public:
    KR_DECLARE_CMOBJECT(NStream, FStream)

    // TCP (the protocol number given to open).
    static constexpr int32 kProtocolTcp = 6;
    // Time limits of the connection attempt and of a blocked send or receive.
    static constexpr int32 kConnectTimeoutMs = 30000;
    static constexpr int32 kIoTimeoutMs = 60000;

    // Unconnected; with resolveAddresses the address texts are filled in after each connection.
    explicit NStream(bool resolveAddresses = true);
    // Over a socket answered by an accept: takes its handle, connected, with the peer's address filled in.
    explicit NStream(NSocket& accepted);
    NStream(const NStream& other);
    ~NStream() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FStream)

    // ---- FStream ----
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;
    // Receives until size bytes have arrived or a receive delivers nothing; adds the count to the bytes
    // read and answers it.
    int64 readRaw(void* buffer, int64 size) override;
    // Sends until everything is sent or a send fails; answers the count sent.
    int64 writeRaw(const void* buffer, int64 size) override;
    // Not supported: 0, nothing moves.
    int64 seek(int64 offset, int32 mode) override;
    // The bytes read so far.
    int64 tell() override;
    // Bytes read = 0.
    void reset() override;
    // Nothing held back.
    void flush() override;

    // ---- network stream ----
    // Drops the old connection and connects to the host (dotted IPv4 text or a name) and port. Only TCP
    // (protocol 6; 0 counts as TCP). False on failure or once the stream was aborted.
    virtual bool open(const char8* host, int32 port, int32 protocol);
    // Closes the connection; the stream is no longer connected. True.
    virtual bool close();
    // Reads single bytes until a line feed, a zero byte, an abort or a read that delivers nothing; the
    // text is the line without LF or CR LF. At most maxLength bytes are taken: a longer line is cut and
    // the rest stays unread (tooLong tells). -1 when aborted or when nothing at all could be read,
    // otherwise the text's length.
    virtual int32 readLine(String& text, int32 maxLength = 8192, bool* tooLong = nullptr);
    // Once: aborted, and the connection is shut down so that a blocked read returns. Any thread.
    virtual void abort();

    // TLS over the open connection; the server's certificate must be trusted and name the host. False
    // when the handshake or the check fails (the stream stays connected in plain form; close it).
    bool startTls(const char8* hostName);

    bool isConnected() const { return connected; }
    bool isAborted() const { return aborted.load(); }
    const String& getPeerAddressText() const { return peerAddress; }
    const String& getLocalAddressText() const { return localAddress; }
    int32 getPeerPortNumber() const { return peerPort; }
    int32 getLocalPortNumber() const { return localPort; }

    // Process-wide: every network stream works (no socket library to start here, so always true).
    static std::atomic<bool> networkAvailable;
    // While true local addresses are given as host names by reverse lookup and back; the messenger
    // switches it off when the machine cannot reverse-resolve its own address.
    static std::atomic<bool> reverseLookupsEnabled;

protected:
    // Makes a connected socket handle the stream's connection (connected, peer address and port filled
    // in, the local ones too with fillLocal). False when the handle is not usable (it is closed then).
    bool adoptHandle(int32 handle, bool fillLocal);
    void setPeer(const String& address, int32 port) {
        peerAddress = address;
        peerPort = port;
    }
    void setLocal(const String& address, int32 port) {
        localAddress = address;
        localPort = port;
    }

private:
    class NetStreamPart : public InterfacePart<INetStream, NStream> {
    public:
        using InterfacePart::InterfacePart;

        tresult open(const char8* host, int32 port, int32 protocol) override;
        tresult close() override;
        const char16* getPeerAddress() override;
        const char16* getLocalAddress() override;
        tresult getPeerPort(uint16* port) override;
        tresult getLocalPort(uint16* port) override;
        int32 getState() override;
        bool waitForData(int32 milliseconds) override;
        tresult getBytesAvailable(int32* count) override;
    };

    std::shared_ptr<Os::Net::Connection> currentConnection() const;

    mutable std::mutex connectionLock; // guards the pointer against abort from another thread
    std::shared_ptr<Os::Net::Connection> connection;
    std::atomic<bool> aborted{false};
    bool connected = false;
    bool resolveAddresses;
    String peerAddress;
    int32 peerPort = 0;
    String localAddress;
    int32 localPort = 0;
    int64 bytesRead = 0;
    NetStreamPart netStreamPart{*this};
};

} // namespace Korvane
