#include "base/platform/logging/fstreamlogger.h"

#include <cstdio>
#include <string>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FStreamLogger, FDelegatingLogger)

FStreamLogger::FStreamLogger() = default;

FStreamLogger::FStreamLogger(IBStream* stream) : stream(stream) {}

FStreamLogger::FStreamLogger(const FStreamLogger& other) : FDelegatingLogger(other), stream(other.stream) {}

FStreamLogger::~FStreamLogger() = default;

std::string FStreamLogger::formatLine(int64 time, const char8* text) {
    const uint64 t = static_cast<uint64>(time);
    const uint64 rest = t % 1000000000u;
    char8 stamp[48];
    std::snprintf(stamp, sizeof(stamp), "%10d.%03d.%03d.%03d\t", static_cast<int32>(t / 1000000000u),
                  static_cast<int32>(rest / 1000000u), static_cast<int32>(rest / 1000u % 1000u),
                  static_cast<int32>(rest % 1000u));
    std::string line(stamp);
    if (text) line += text;
    return line;
}

void FStreamLogger::write(int64 time, const char8* text) {
    if (!stream) return;
    LockGuard guard(lock);
    const std::string line = formatLine(time, text);
    stream->write(line.data(), static_cast<int32>(line.size()), nullptr);
}

} // namespace Korvane
