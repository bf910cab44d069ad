// Child processes that run beside the caller until it stops them (local test servers and the like).
// Programs start with an argument vector, never through a command interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::Os::Net {

// Starts the program (looked up in $PATH when the name holds no '/'); arguments[0] is the program.
// 0 and the process id in pid, else the system's error number.
int32_t spawnProcess(const std::vector<std::string>& arguments, int32_t& pid);
// Ends a process started by spawnProcess (SIGTERM, then SIGKILL when it has not ended after about two
// seconds) and collects it. 0, else the system's error number.
int32_t stopProcess(int32_t pid);

} // namespace Korvane::Os::Net
