// The network-stream interface: network streams as they cross component boundaries.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Answered by every NStream. The slot order is shared with modules built apart and must not change.
class INetStream : public FUnknown {
public:
    static constexpr FUID iid{0xDAB80CB0, 0xDBE146B0, 0x895F633F, 0xC24BB5EA};

    // 0 when connected to the host and port, 1 otherwise.
    virtual tresult open(const char8* host, int32 port, int32 protocol) = 0;
    // 0 when closed, 1 otherwise.
    virtual tresult close() = 0;
    // The peer's and the local end's address texts.
    virtual const char16* getPeerAddress() = 0;
    virtual const char16* getLocalAddress() = 0;
    // 0, or 0x80070057 for a null pointer.
    virtual tresult getPeerPort(uint16* port) = 0;
    virtual tresult getLocalPort(uint16* port) = 0;
    // 1 aborted, 0 connected, 2 not connected.
    virtual int32 getState() = 0;
    // True when data can be read within the time (0: no limit, -1: only poll).
    virtual bool waitForData(int32 milliseconds) = 0;
    // 0 with the count of bytes readable without blocking, 1 on failure.
    virtual tresult getBytesAvailable(int32* count) = 0;
};

} // namespace Korvane
