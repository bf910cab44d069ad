#include "ombrix4/engine/trace/tracelog.h"

#include "base/core/thread/flock.h"
#include "base/os/file/osfile.h"
#include "base/os/realtime/osrealtime.h"
#include "base/os/system/osthread.h"
#include "ombrix4/streaming/cache/streamclock.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr uint32 kRingMask = kTraceRingSize - 1;
constexpr int32 kLineSize = 512;

std::atomic<int32> mask{0};
std::atomic<int32> depth{0};
const double startTime = secondsNow();

// The ring: writers reserve their bytes by raising the reserved position, copy, and then publish them in
// reservation order by raising the written position; the reader takes what is written.
char ring[kTraceRingSize];
std::atomic<uint32> reservedPosition{0};
std::atomic<uint32> writtenPosition{0};
std::atomic<uint32> readPosition{0};

struct LogFile {
    FLock lock{"FLock"};
    Os::FileHandle file = Os::kInvalidFile;
    std::string path = "Ombrix.log";

    // Under the lock.
    bool open() {
        if (file != Os::kInvalidFile) return true;
        int32 error = 0;
        file = Os::openFile(path.c_str(), Os::kFileAccessWrite, Os::FileCreation::createAlways, 0, error);
        return file != Os::kInvalidFile;
    }
    void write(const char* text, size_t length) {
        while (length > 0 && file != Os::kInvalidFile) {
            const int64 written = Os::writeFile(file, text, static_cast<uint32>(length));
            if (written <= 0) return;
            text += written;
            length -= static_cast<size_t>(written);
        }
    }
};

LogFile& logFile() {
    static LogFile* log = new LogFile; // kept to the end of the process: lines may come from exit code
    return *log;
}

int32 formatPrefix(char* buffer, int32 size, int32 currentMask) {
    int32 length = 0;
    const int32 level = depth.load(std::memory_order_relaxed);
    if (currentMask & kTraceDepthPrefix) length = std::snprintf(buffer, size, "I%02d ", level);
    if (length < 0 || length >= size) return size - 1;
    const int32 more = std::snprintf(buffer + length, size - length, "%.6f: %*s", secondsNow() - startTime, level, "");
    if (more < 0) return length;
    return length + more >= size ? size - 1 : length + more;
}

// Composes prefix, text and line end into the buffer (cut to its size, the line end kept).
int32 composeLine(char* buffer, int32 currentMask, const char* format, va_list args) {
    int32 length = formatPrefix(buffer, kLineSize, currentMask);
    const int32 room = kLineSize - 1 - length; // one byte for the line end
    if (room > 0) {
        const int32 text = std::vsnprintf(buffer + length, room + 1, format, args);
        if (text > 0) length += text > room ? room : text;
    }
    if (length > kLineSize - 1) length = kLineSize - 1;
    buffer[length++] = '\n';
    return length;
}

void bufferLine(const char* line, uint32 length) {
    uint32 start = reservedPosition.load(std::memory_order_relaxed);
    uint32 size;
    for (;;) {
        const uint32 read = readPosition.load(std::memory_order_acquire);
        size = length;
        if (start + length - read >= kRingMask) {
            // Full: the line is dropped; a run of dropped lines leaves one "~".
            if (start != read && ring[(start - 1) & kRingMask] == '~') return;
            if (start + 1 - read >= kRingMask) return;
            size = 1;
        }
        if (reservedPosition.compare_exchange_weak(start, start + size, std::memory_order_acq_rel,
                                                   std::memory_order_relaxed))
            break;
    }
    if (size == 1 && length != 1) {
        ring[start & kRingMask] = '~';
    } else {
        for (uint32 i = 0; i < size; ++i)
            ring[(start + i) & kRingMask] = line[i];
    }
    // Publish in reservation order; an earlier writer is at most one short copy away.
    uint32 expected = start;
    while (!writtenPosition.compare_exchange_weak(expected, start + size, std::memory_order_release,
                                                  std::memory_order_relaxed)) {
        expected = start;
        Os::spinPause();
    }
}

// Time spent inside the trace code, per thread slot (unrelated threads may share a slot).
std::atomic<int64> overhead[256];

int32 threadSlot() {
    const uint32 id = Os::currentThreadId();
    return static_cast<int32>((id ^ (id >> 8) ^ (id >> 16) ^ (id >> 24)) & 0xFF);
}

bool enabled(int32 level) {
    return (level & mask.load(std::memory_order_relaxed) & 0xFFFF) != 0;
}

} // namespace

uint32 currentThreadId() {
    return Os::currentThreadId();
}

int64 traceOverheadTicks() {
    return overhead[threadSlot()].load(std::memory_order_relaxed);
}

void beginTraceScope(TraceScope& scope, int32 level, const char* format, ...) {
    scope.level = level;
    if (!enabled(level)) return;
    scope.beginTicks = readTicks();
    scope.overheadAtStart = overhead[threadSlot()].load(std::memory_order_relaxed);
    scope.name[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(scope.name, sizeof scope.name, format, args);
        va_end(args);
    }
    depth.fetch_add(1, std::memory_order_relaxed);
    scope.startTicks = readTicks();
}

void endTraceScope(TraceScope& scope, const char* format, ...) {
    if (!enabled(scope.level)) return;
    const int64 endTicks = readTicks();
    const int32 slot = threadSlot();
    const int64 gross = endTicks - scope.startTicks;
    const int64 net = gross - (overhead[slot].load(std::memory_order_relaxed) - scope.overheadAtStart);
    const double netSeconds = ticksToSeconds(net);
    char mark[16] = {};
    if (mask.load(std::memory_order_relaxed) & kTraceDepthPrefix) {
        int32 n = 0;
        for (double x = netSeconds; x > 1e-6 && n < 99; x /= 10.0)
            ++n;
        std::snprintf(mark, sizeof mark, " (T%d)", n);
    }
    char text[256] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    depth.fetch_sub(1, std::memory_order_relaxed);
    traceLog(scope.level, "%s: %.6f ms of %.6f ms %s%s", scope.name, netSeconds * 1000.0,
             ticksToSeconds(gross) * 1000.0, text, mark);
    const int64 spent = (readTicks() - endTicks) + (scope.startTicks - scope.beginTicks);
    overhead[slot].fetch_add(spent, std::memory_order_relaxed);
    scope.level = 0;
}

void traceLog(int32 level, const char* format, ...) {
    const int32 currentMask = mask.load(std::memory_order_relaxed);
    if ((level & currentMask & 0xFFFF) == 0 || !format) return;
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    const int32 length = composeLine(line, currentMask, format, args);
    va_end(args);
    if ((level | currentMask) & kTraceBuffered) {
        bufferLine(line, static_cast<uint32>(length));
        return;
    }
    LogFile& log = logFile();
    LockGuard guard(log.lock);
    if (log.open()) log.write(line, static_cast<size_t>(length));
}

void flushTraceLog() {
    LogFile& log = logFile();
    LockGuard guard(log.lock);
    const uint32 written = writtenPosition.load(std::memory_order_acquire);
    const uint32 read = readPosition.load(std::memory_order_relaxed);
    if (written != read) {
        if (mask.load(std::memory_order_relaxed) != 0) log.open();
        const uint32 offset = read & kRingMask;
        const uint32 length = written - read;
        const uint32 first = length < kTraceRingSize - offset ? length : kTraceRingSize - offset;
        log.write(ring + offset, first);
        log.write(ring, length - first);
        readPosition.store(written, std::memory_order_release);
    }
    if (log.file != Os::kInvalidFile) Os::flushFile(log.file);
}

int32 traceMask() {
    return mask.load(std::memory_order_relaxed);
}

void setTraceMask(int32 value) {
    mask.store(value, std::memory_order_relaxed);
}

double getTraceStartTime() {
    return startTime;
}

void setTraceLogPath(const char* path) {
    LogFile& log = logFile();
    LockGuard guard(log.lock);
    if (log.file != Os::kInvalidFile) Os::closeFile(log.file);
    log.file = Os::kInvalidFile;
    log.path = path ? path : "Ombrix.log";
}

} // namespace Ombrix
