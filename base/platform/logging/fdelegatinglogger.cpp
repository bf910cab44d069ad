#include "base/platform/logging/fdelegatinglogger.h"

#include "base/core/text/constring.h"
#include "base/core/text/utf8text.h"
#include "base/os/realtime/osrealtime.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FDelegatingLogger, CmObject)
KR_IMPLEMENT_CMOBJECT(FDebugLogger, FDelegatingLogger)

int64 logTimeNow() {
    return Os::nanoseconds();
}

void logFormatted(ILogWriter* writer, const char8* format, ...) {
    if (!writer || !format) return;
    const int64 time = logTimeNow();
    std::vector<char8> text(static_cast<size_t>(kMaxLogTextLength) + 1);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    writer->log(time, text.data());
}

FDelegatingLogger::FDelegatingLogger(const FDelegatingLogger& other)
    : CmObject(other), ILogWriter(), passThrough(other.isPassThrough()) {
    ILogWriter* shared = other.getDelegate();
    if (shared) shared->addRef();
    delegate.store(shared);
}

FDelegatingLogger::~FDelegatingLogger() {
    if (ILogWriter* old = delegate.exchange(nullptr)) old->release();
}

tresult FDelegatingLogger::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ILogWriter)
    return CmObject::queryInterface(queryIid, obj);
}

void FDelegatingLogger::log(int64 time, const char8* text) {
    if (ILogWriter* target = getDelegate()) {
        target->log(time, text);
        if (!isPassThrough()) return;
    }
    write(time, text);
}

void FDelegatingLogger::log(int64 time, const char16* text) {
    if (ILogWriter* target = getDelegate()) {
        target->log(time, text);
        if (!isPassThrough()) return;
    }
    const std::string utf8 = text ? toUtf8(ConstString(text)) : std::string();
    write(time, utf8.c_str());
}

void FDelegatingLogger::replaceDelegate(ILogWriter* newDelegate, bool newPassThrough) {
    passThrough.store(newPassThrough, std::memory_order_relaxed);
    if (newDelegate == getDelegate()) return;
    if (newDelegate) newDelegate->addRef();
    if (ILogWriter* old = delegate.exchange(newDelegate, std::memory_order_acq_rel)) old->release();
}

void FDelegatingLogger::setDelegate(ILogWriter* newDelegate, bool /*replay*/, bool newPassThrough) {
    replaceDelegate(newDelegate, newPassThrough);
}

void FDebugLogger::write(int64, const char8*) {}

} // namespace Korvane
