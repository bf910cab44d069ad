// Chainable loggers: a logger hands a message to its delegate, handles it itself, or both.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/platform/logging/ilogwriter.h"

#include <atomic>

namespace Korvane {

// The maximum length of a logFormatted text; longer texts are cut.
constexpr int32 kMaxLogTextLength = 32767;

// The current time of the loggers' clock in nanoseconds.
int64 logTimeNow();

// Formats the printf-style text (at most kMaxLogTextLength characters) and logs it to the writer with
// the current time. Nothing for a null writer.
void logFormatted(ILogWriter* writer, const char8* format, ...) __attribute__((format(printf, 2, 3)));

// Base of the loggers. A message goes to the delegate when there is one; the logger's own write
// handles it when there is none, or when pass-through is set as well. log takes no lock; the delegate
// must be safe for the threads that log, and may be replaced only while no thread logs through the old
// one (the replaced delegate is released at once).
class FDelegatingLogger : public CmObject, public ILogWriter {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FDelegatingLogger, CmObject)

    // No delegate, no pass-through.
    FDelegatingLogger() = default;
    // Same delegate (another reference) and pass-through flag.
    FDelegatingLogger(const FDelegatingLogger& other);
    ~FDelegatingLogger() override;

    // ILogWriter; everything else as the object model.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    void log(int64 time, const char8* text) override;
    // The delegate gets the UTF-16 text; the own write gets it as UTF-8.
    void log(int64 time, const char16* text) override;
    void setDelegate(ILogWriter* delegate, bool replay, bool passThrough) override;

    // The logger's own handling of a message.
    virtual void write(int64 time, const char8* text) = 0;

    // The delegate now (no reference added); null when none.
    ILogWriter* getDelegate() const { return delegate.load(std::memory_order_acquire); }
    bool isPassThrough() const { return passThrough.load(std::memory_order_relaxed); }

protected:
    // Replaces the delegate (counting the new one, releasing the old) and sets the pass-through flag.
    void replaceDelegate(ILogWriter* newDelegate, bool newPassThrough);

private:
    std::atomic<ILogWriter*> delegate{nullptr};
    std::atomic<bool> passThrough{false};
};

// The process's first logger: it discards every message unless a delegate has been attached.
class FDebugLogger : public FDelegatingLogger {
public:
    KR_DECLARE_CMOBJECT(FDebugLogger, FDelegatingLogger)

    FDebugLogger() = default;
    FDebugLogger(const FDebugLogger& other) = default;

    void write(int64 time, const char8* text) override;
};

} // namespace Korvane
