// A logger that writes time-stamped lines to a byte stream.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/streams/ibstream.h"
#include "base/core/thread/flock.h"
#include "base/platform/logging/fdelegatinglogger.h"

namespace Korvane {

// Each message becomes one line "sssssssss.mmm.uuu.nnn<TAB>text" (seconds right-aligned in ten
// places, then milliseconds, microseconds and nanoseconds); the text brings its own line end. Stream
// errors are ignored. Any thread may log.
class FStreamLogger : public FDelegatingLogger {
public:
    KR_DECLARE_CMOBJECT(FStreamLogger, FDelegatingLogger)

    // No stream: messages are dropped.
    FStreamLogger();
    explicit FStreamLogger(IBStream* stream);
    // Same delegate, flags and stream.
    FStreamLogger(const FStreamLogger& other);
    ~FStreamLogger() override;

    void write(int64 time, const char8* text) override;

    IBStream* getStream() const { return stream; }

    // The line for a message, as written to the stream.
    static std::string formatLine(int64 time, const char8* text);

private:
    IPtr<IBStream> stream;
    FLock lock{"FLock"};
};

} // namespace Korvane
