// Other programs started as processes of their own, optionally watched until they end.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/io/paths/fnpath.h"

#include <string>
#include <vector>

namespace Korvane {

class FSystemProcess;

// Told once when a watched process is found to have ended.
class ISystemProcessListener {
public:
    virtual void processEnded(FSystemProcess* process) = 0;

protected:
    ~ISystemProcessListener() = default;
};

// Starts a program with an argument vector (never through a command interpreter: each argument reaches
// the program exactly as given, spaces and quotes included). With a listener, the process is watched by
// one shared background thread ("FSystemProcess Monitor Thread", five passes a second, running only while
// something is watched), which tells the listener when the process has ended. Stopping or destroying the
// object ends the process unless the object was made with kLeaveRunning.
//
// This platform has no window system here: bringToFront finds no window and answers false.
class FSystemProcess : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FSystemProcess, CmObject)

    enum Flags : uint32 {
        kLeaveRunning = 1 << 0,  // stop and destruction leave the process running
        kCaptureOutput = 1 << 1, // collect what the program writes (getOutput)
    };

    FSystemProcess();
    FSystemProcess(const FNPath& executable, ISystemProcessListener* listener, uint32 flags);
    // A new object for the same program, listener and flags, not running.
    FSystemProcess(const FSystemProcess& other);
    FSystemProcess& operator=(const FSystemProcess&) = delete;
    // stop, then waits (up to a second) for the monitor thread when nothing is left to watch, then gives
    // the process up.
    ~FSystemProcess() override;

    // Starts the program with the arguments (null: none). False when it could not be started.
    bool start(const std::vector<String>* arguments);
    // Ends the relationship: a process found ended is reported to the listener first; unless
    // kLeaveRunning, the process is ended. Nothing happens when not running.
    void stop();
    // Shows the process's first top-level window; false when it has none (always here).
    bool bringToFront();
    // bringToFront; when that finds no window, start.
    bool activateOrStart(const std::vector<String>* arguments);

    bool isRunning() const { return running; }
    // True when the process has ended; its exit code in exitCode.
    bool hasEnded(int32* exitCode = nullptr);
    // Waits at most the milliseconds for the process to end; true when it has.
    bool waitForEnd(uint32 milliseconds, int32* exitCode = nullptr);
    // With kCaptureOutput: what the program wrote to its standard output and error so far (UTF-8).
    std::string getOutput();
    int32 getProcessId() const;
    const FNPath& getExecutable() const { return executable; }

    // Whether the monitor thread exists (for tests).
    static bool isMonitorRunning();
    // Number of processes being watched (for tests).
    static int32 countWatched();

private:
    friend class MonitorThread;
    // Checks a watched process on the monitor thread (the process lock is held).
    void checkEnded();

    ISystemProcessListener* listener = nullptr;
    void* process = nullptr; // Os::ProcessHandle
    bool running = false;
    uint32 flags = 0;
    FNPath executable;
};

} // namespace Korvane
