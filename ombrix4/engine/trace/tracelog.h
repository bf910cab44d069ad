// The module-wide diagnostic trace. A line is written when its level is enabled in the trace mask; it goes
// to the log file "Ombrix.log" (in the process's current folder) under the trace lock, or, when the level
// or the mask has bit 0x10000, into a 1 MiB memory ring that flushTraceLog writes out later: that form
// takes no lock, allocates nothing and makes no system call, for the audio threads.
//
// Levels: 1 disk streaming, 0x10001 disk streaming on the audio thread, 8 sample oscillator fade-outs,
// 128 views, 512 plug-in interface calls, 0x11000 multi-core statistics.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

// Bit of a level or the mask that sends lines into the memory ring.
constexpr Korvane::int32 kTraceBuffered = 0x10000;
// Bit of the mask that adds the nesting prefix.
constexpr Korvane::int32 kTraceDepthPrefix = 0x20000;
// Size of the memory ring.
constexpr Korvane::int32 kTraceRingSize = 0x100000;

// Writes one line when (level & trace mask & 0xFFFF) != 0: a time stamp relative to the trace start
// time, the formatted text and a line end.
void traceLog(Korvane::int32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the ring's text to the log file and flushes it (the idle pass calls it).
void flushTraceLog();
// The trace mask (0: nothing is traced); set from the "Logging" setting of the "Disk Streaming" group.
Korvane::int32 traceMask();
void setTraceMask(Korvane::int32 mask);
// The trace's time origin in seconds of the streaming clock (the time the module loaded).
double getTraceStartTime();

// The calling thread's operating-system thread id (trace lines print it).
Korvane::uint32 currentThreadId();

// A timing scope, normally on the caller's stack: measures a stretch of code and writes its net time (the
// trace code of scopes nested inside it left out) and its gross time as one line when it ends. Begin and end
// run on the same thread.
struct TraceScope {
    static constexpr Korvane::int32 kNameSize = 128; // longer names are cut
    Korvane::int64 beginTicks = 0;
    Korvane::int64 startTicks = 0;
    Korvane::int64 overheadAtStart = 0;
    Korvane::int32 level = 0; // 0 once ended
    char name[kNameSize] = {};
};
// Opens the scope when its level is enabled (the name is formatted from the optional format; it may be
// null); each open scope indents the lines by one space.
void beginTraceScope(TraceScope& scope, Korvane::int32 level, const char* format = nullptr, ...)
    __attribute__((format(printf, 3, 4)));
// Closes it and writes "<name>: <net> ms of <gross> ms <end text>" at its level (with the magnitude mark
// " (T<n>)" when the mask has the depth-prefix bit).
void endTraceScope(TraceScope& scope, const char* format = nullptr, ...) __attribute__((format(printf, 2, 3)));
// The trace code's own time so far on the calling thread's slot, in clock ticks.
Korvane::int64 traceOverheadTicks();

// Tests: the log file's path (null: "Ombrix.log" in the current folder); closes an open log file.
void setTraceLogPath(const char* path);

} // namespace Ombrix
