// Taking over crash handling: a crash hook, and the process-wide service that holds one.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// The fault being handled. Codes are those of the crash report's table (0xC0000005 an access
// violation, ...); the address is where the fault occurred.
struct ExceptionRecord {
    uint32 code = 0;
    uint64 address = 0;                // the instruction that faulted
    uint64 dataAddress = 0;            // the memory address a memory fault concerns
    int32 signal = 0;                  // the platform's signal number, 0 when the fault came from elsewhere
    const char8* systemText = nullptr; // the platform's description of the fault, for codes outside the table
};

// The fault and the processor context at the fault.
struct ExceptionPointers {
    const ExceptionRecord* record = nullptr;
    void* context = nullptr;
};

// A component that handles crashes itself. onCrash runs on the faulting thread, inside the crash
// handling (for a fatal signal: inside the signal handler, where only async-signal-safe calls may be
// made). Its result is ignored.
class ICrashHook {
public:
    virtual int32 onCrash(ExceptionPointers* pointers) = 0;

protected:
    ~ICrashHook() = default;
};

// The service through which one component takes over crash handling. The slot order is shared with
// modules built apart and must not change.
class ICrashHookService : public FUnknown {
public:
    static constexpr FUID iid{0x05C15D6C, 0x3EA341C1, 0xB41A86E4, 0x41AC35FE};

    // Stores the hook when none is stored yet: true. False, with nothing changed, when a hook is stored
    // already. A hook stays for the life of the process; it is held without a reference.
    virtual bool setCrashHook(ICrashHook* hook) = 0;

protected:
    ~ICrashHookService() = default;
};

} // namespace Korvane
