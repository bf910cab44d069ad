// Datagram forms of the network stream: a UDP stream connected to one peer, and the broadcast stream that
// sends every write as one broadcast datagram or receives the datagrams sent to a port.
#pragma once

#include "base/io/network/nsocket.h"
#include "base/io/network/nstream.h"

namespace Korvane {

// Reads and writes exchange datagrams with the one peer given to open.
class NUDPStream : public NStream {
public:
    KR_DECLARE_CMOBJECT(NUDPStream, NStream)

    NUDPStream() : NStream(true) {}
    NUDPStream(const NUDPStream& other) = default;

    // A datagram socket connected to the host and port; fills the local and peer address texts.
    bool open(const char8* host, int32 port, int32 protocol) override;
};

// Mode 1 receives the datagrams sent to its port, mode 0 sends each write as one datagram to the
// broadcast address at its port. abort (any thread) closes the socket and wakes a blocked read.
class NBroadcastStream : public NStream {
public:
    KR_DECLARE_CMOBJECT(NBroadcastStream, NStream)

    enum Mode : int32 { kSender = 0, kReceiver = 1 };

    // The registry's default is a receiver.
    explicit NBroadcastStream(int32 mode = kReceiver);
    NBroadcastStream(const NBroadcastStream& other);
    ~NBroadcastStream() override;

    // Stores the port and makes a datagram socket. A receiver binds it to the port (shared with other
    // receivers of the port) and fills the local address text; a sender enables broadcasting. False on
    // failure.
    bool open(int32 port);
    using NStream::open;

    // Receiver only: waits without limit for one datagram (0 when the socket is closed), records its
    // sender as the peer and answers its length (0 on failure; bytes beyond size are dropped).
    int64 readRaw(void* buffer, int64 size) override;
    // Sender only: the bytes as one datagram to the broadcast address at the port; the send's result.
    int64 writeRaw(const void* buffer, int64 size) override;
    // True; the socket stays open until the stream is released or aborted.
    bool close() override;
    // 0.
    int32 readLine(String& text, int32 maxLength = 8192, bool* tooLong = nullptr) override;
    void abort() override;
    // Does nothing: 0.
    virtual int32 unused(const char8* text, uint16 port, int32 number);

    // The address datagrams are sent to (host order). The broadcast address unless a caller that keeps
    // to one machine names the loopback broadcast address; a receiver binds to the matching address
    // (any interface for the broadcast address, the loopback broadcast address otherwise).
    void setTargetAddress(uint32 address) { targetAddress = address; }
    uint32 getTargetAddress() const { return targetAddress; }
    int32 getPort() const { return port; }
    int32 getMode() const { return mode; }

private:
    int32 port = 0;
    int32 mode;
    uint32 targetAddress = 0xFFFFFFFFu;
    NSocket socket;
};

} // namespace Korvane
