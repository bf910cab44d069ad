// A logger that keeps messages until a delegate takes them.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/thread/flock.h"
#include "base/platform/logging/fdelegatinglogger.h"

namespace Korvane {

// Without a delegate (or with pass-through) every message is kept in order with its time; attaching a
// delegate with replay hands the kept messages to it and empties the buffer. Any thread may log.
class FBufferLogger : public FDelegatingLogger {
public:
    KR_DECLARE_CMOBJECT(FBufferLogger, FDelegatingLogger)

    FBufferLogger();
    // Same delegate and flags, and copies of the kept messages.
    FBufferLogger(const FBufferLogger& other);
    ~FBufferLogger() override;

    // Keeps the message.
    void write(int64 time, const char8* text) override;
    // Under the lock: replaces the delegate; with replay and a delegate, hands every kept message to
    // the delegate in order and empties the buffer.
    void setDelegate(ILogWriter* delegate, bool replay, bool passThrough) override;

    // Number of kept messages.
    int32 countEntries() const;

private:
    CmLinkedList entries;
    mutable FLock lock{"FLock"};
};

} // namespace Korvane
