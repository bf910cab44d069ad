// The crash report writer: catches fatal faults, appends a plain-text report to a report file in the
// user's data folder, and asks the user (through the prompt hook of the user interface) to save the
// work and restart.
#pragma once

#include "base/platform/crash/icrashhook.h"

namespace Korvane {

// Results of the exception filters: the handler of the guarded code runs.
constexpr int32 kExceptionExecuteHandler = 1;

// A program creates one CrashHandler at start and destroys it before it returns. While it exists, the
// fatal signals of the process (invalid memory access, bus errors, arithmetic faults, illegal
// instructions, abort) write a report and then end the process by the signal, as it would have ended
// without the handler. The plug-in module creates none.
//
// Reports are appended to <user data folder>/<application folder>/CrashDumps/<program>.LOG (the
// application's special data folder); when no data folder is known, to the report file beside the
// program. Everything a report needs is prepared when the handler is made, so that writing it in the
// signal handler allocates nothing and takes no lock.
class CrashHandler {
public:
    // The application's name, version and build text head each report; null texts: the program's
    // file name without extension, and empty texts.
    explicit CrashHandler(const char8* applicationName = nullptr, const char8* version = nullptr,
                          const char8* build = nullptr);
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;
    // Restores the signal handling that was in place before.
    ~CrashHandler();

    // False when another handler was installed already or the signals could not be taken over.
    bool isInstalled() const { return installed; }

    // The installed handler's report file name (the program path with the extension "LOG") and the full
    // path reports go to; empty texts without an installed handler.
    static const char8* getReportFileName();
    static const char8* getReportPath();

private:
    bool installed = false;
};

// Writes a report for the fault (or, with a crash hook stored, calls the hook instead) and answers
// kExceptionExecuteHandler. Safe inside a signal handler.
int32 crashReportFilter(ExceptionPointers* pointers);

// The filter of guarded dispatch (the user interface's message loop): the hook, then a report and the
// "serious problem" prompt, unless the fault is a breakpoint or single step or the user suppressed
// further prompts. Always kExceptionExecuteHandler: the faulting message is dropped and the program goes
// on. Not for signal handlers (it builds texts on the heap).
int32 crashPromptFilter(ExceptionPointers* pointers);

// The prompt of crashPromptFilter: shows the text with OK and Cancel; true for OK. The user interface
// sets it; without one (no user interface) the answer counts as OK, so later faults are reported too.
using CrashPromptFunction = bool (*)(const char16* text);
void setCrashPromptFunction(CrashPromptFunction function);
// True once the user answered Cancel (for the life of the process).
bool crashPromptsSuppressed();

// The name of an exception code from the report's table; for other codes the system text given (empty
// without one).
const char8* exceptionName(uint32 code, const char8* systemText = nullptr);

// The report file name for a program path: the file name's extension of at least three characters
// becomes "LOG" (Host.exe -> Host.LOG); a name without one gets ".LOG" appended. Writes at most size
// bytes with the zero; false when it does not fit.
bool makeReportFileName(const char8* programPath, char8* result, uint32 size);

} // namespace Korvane
