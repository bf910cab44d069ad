// The connection through which a processor and its edit controller send each other messages.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane::Qev {

class IMessage;

// One end of a processor-controller connection. The host connects both ends to each other, after
// which each end delivers messages to the other's notify. The slot order is shared with modules
// built apart and must not change.
class IConnectionPoint : public FUnknown {
public:
    static constexpr FUID iid{0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1};

    // Makes other the peer of this end.
    virtual tresult connect(IConnectionPoint* other) = 0;
    // Breaks the connection with other.
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    // Delivers a message sent by the peer.
    virtual tresult notify(IMessage* message) = 0;

protected:
    ~IConnectionPoint() = default;
};

} // namespace Korvane::Qev
