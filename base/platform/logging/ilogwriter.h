// The interface of every logger.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Takes time-stamped messages. Times are nanoseconds of the process's high-resolution clock.
// The slot order is shared with code built apart and must not change.
class ILogWriter : public FUnknown {
public:
    static constexpr FUID iid{0x1CDC20EF, 0xE11B40D9, 0x88CF2DF3, 0xFD90C77B};

    virtual void log(int64 time, const char8* text) = 0;
    virtual void log(int64 time, const char16* text) = 0;
    // Attaches a logger that receives the messages from now on (null: none). With replay, messages kept
    // so far are handed to it; with passThrough the logger also handles every message itself.
    virtual void setDelegate(ILogWriter* /*delegate*/, bool /*replay*/, bool /*passThrough*/) {}

protected:
    ~ILogWriter() = default;
};

} // namespace Korvane
