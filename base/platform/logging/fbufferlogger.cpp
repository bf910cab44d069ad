#include "base/platform/logging/fbufferlogger.h"

#include "base/platform/logging/cmtimestampstring.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FBufferLogger, FDelegatingLogger)

FBufferLogger::FBufferLogger() {
    entries.setOwnership(true);
}

FBufferLogger::FBufferLogger(const FBufferLogger& other) : FDelegatingLogger(other) {
    entries.setOwnership(true);
    LockGuard guard(other.lock);
    entries.addAll(&other.entries);
}

FBufferLogger::~FBufferLogger() = default;

void FBufferLogger::write(int64 time, const char8* text) {
    LockGuard guard(lock);
    // A delegate attached after log looked for one (and its replay done) takes the message directly,
    // so that it is not left behind in the buffer.
    ILogWriter* target = getDelegate();
    if (target && !isPassThrough()) {
        target->log(time, text);
        return;
    }
    auto* entry = new (std::nothrow) CmTimeStampString(text, time);
    if (entry) entries.append(entry);
}

void FBufferLogger::setDelegate(ILogWriter* newDelegate, bool replay, bool newPassThrough) {
    LockGuard guard(lock);
    replaceDelegate(newDelegate, newPassThrough);
    ILogWriter* target = getDelegate();
    if (!replay || !target) return;
    while (CmObject* object = entries.removeFirst()) {
        auto* entry = static_cast<CmTimeStampString*>(object);
        target->log(entry->getTimeStamp(), entry->text8());
        entry->release();
    }
}

int32 FBufferLogger::countEntries() const {
    LockGuard guard(lock);
    return entries.count();
}

} // namespace Korvane
