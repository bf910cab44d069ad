// Other programs run as child processes: started with an argument vector (never through a command
// interpreter), watched, waited for and ended. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::Os {

// A started child process; null is none.
struct ChildProcess;
using ProcessHandle = ChildProcess*;

// Starts arguments[0] (looked up in $PATH when it holds no '/') with the arguments exactly as given, one
// argument each, in the caller's environment and current folder. With captureOutput, what the child
// writes to its standard output and error is collected (readProcessOutput). 0 and the handle, else the
// system's error number (ENOENT when the program cannot be found).
int32_t startProcess(const std::vector<std::string>& arguments, bool captureOutput, ProcessHandle& process);

// The process identifier.
int32_t processId(ProcessHandle process);
// True when the process has ended (its exit code in exitCode when given: the status it ended with, or
// 128 + the signal that ended it). Does not wait.
bool processHasEnded(ProcessHandle process, int32_t* exitCode = nullptr);
// Waits at most the milliseconds for the end; true when it has ended.
bool waitForProcess(ProcessHandle process, uint32_t milliseconds, int32_t* exitCode = nullptr);
// Ends the process at once (it gets no chance to refuse) and collects it. 0, else the system's error
// number; a process that has ended already answers 0.
int32_t terminateProcess(ProcessHandle process);
// The output collected so far (captureOutput only). Once the process has ended and its output is
// closed, this is all of it.
std::string readProcessOutput(ProcessHandle process);
// Gives the handle up. A process still running goes on running; it is collected when it ends, so it
// never lingers as a finished process nobody asked for.
void closeProcess(ProcessHandle process);

} // namespace Korvane::Os
