// Crash signals of the platform: a handler for the fatal signals that runs on an alternate stack, and the
// async-signal-safe services a crash report is written with (file output, the time, memory and module
// look-ups). Everything a handler calls here uses system calls only: no allocation, no stdio, no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Korvane::Os {

// What kind of fault a signal reports, sorted into the kinds a crash report names.
enum class CrashKind : int32_t {
    other = 0,
    accessViolation, // invalid memory access
    misalignment,    // misaligned access
    pageError,       // a mapped page could not be brought in (file shortened, I/O error)
    illegalInstruction,
    privilegedInstruction,
    intDivideByZero,
    intOverflow,
    floatDivideByZero,
    floatOverflow,
    floatUnderflow,
    floatInexact,
    floatInvalid,
    floatSubscript, // subscript out of range
    abort,          // the program ended itself
};

// One fatal signal as the handler sees it.
struct CrashSignal {
    int32_t signal = 0;
    int32_t signalCode = 0;
    CrashKind kind = CrashKind::other;
    uint64_t instructionAddress = 0; // where the fault occurred; 0 when the context does not tell
    uint64_t dataAddress = 0;        // the address the fault concerns (memory faults)
    const char* description = "";    // the system's description of the signal, captured at install
    void* context = nullptr;         // the processor context
};

// Called on the faulting thread, inside the signal handler: it may only use async-signal-safe services.
using CrashCallback = void (*)(const CrashSignal& crash);

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, replacing whatever handled them
// (the previous actions are kept), with an alternate stack for the installing thread so that a stack
// overflow can still be reported. After the callback the signal's default action is restored and the
// signal raised again: the process ends by the signal. False when the handler could not be installed.
bool installCrashHandler(CrashCallback callback);
// Restores the previous actions and the thread's previous alternate stack.
void removeCrashHandler();
// Sorts a signal and its code into a kind (what the handler reports in CrashSignal::kind).
CrashKind crashKindOf(int32_t signal, int32_t signalCode);

// The running program's file (not the shared module that holds this code); empty when unknown.
std::string executablePath();
// The file's modification time in seconds since 1970; 0 when it cannot be read.
int64_t fileModificationTime(const char* path);
// ctime's text of a time, without the line end; empty when the time cannot be converted.
std::string timeText(int64_t seconds);

// Local time, broken down. prepareLocalTime (outside a handler) notes the offset of local time from
// UTC; localTimeNow (safe in a handler) applies it to the clock.
struct CrashTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
void prepareLocalTime();
bool localTimeNow(CrashTime& time);

// Async-signal-safe file output. openReportFile creates the file (permissions 0644) or opens it at its
// end, with each write reaching the medium; -1 on failure.
int32_t openReportFile(const char* path);
// Writes all the bytes (retrying short writes); false on failure.
bool writeReportBytes(int32_t file, const void* data, size_t size);
void closeReportFile(int32_t file);
// Makes the folder (permissions 0755); an existing one is fine. Errors are ignored.
void makeFolder(const char* path);
// True when a file or folder of that path exists.
bool pathExists(const char* path);

// Copies size bytes from the address into the buffer when they can be read; false (buffer undefined)
// when the memory is not readable.
bool readMemory(uint64_t address, void* buffer, size_t size);

// The mapped file that holds the address: its path (zero-terminated, cut to pathSize), the 1-based index
// of the file's mapping that holds it, and the offset in that mapping. False when the address lies in no
// mapping of a file.
bool mappedFileOf(uint64_t address, char* path, size_t pathSize, uint32_t& section, uint64_t& offset);

// Test and tool support: runs the body in a child process (without core dumps) and reports how the
// child ended.
struct ChildOutcome {
    bool exited = false; // ended through exit; code in exitCode
    int32_t exitCode = 0;
    bool signaled = false; // ended by a signal; its number in signal
    int32_t signal = 0;
};
bool runInChildProcess(void (*body)(void*), void* argument, ChildOutcome& outcome);
// Signal numbers the tests and reports name.
int32_t signalNumber(CrashKind kind);

} // namespace Korvane::Os
