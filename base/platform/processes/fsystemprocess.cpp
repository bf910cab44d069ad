#include "base/platform/processes/fsystemprocess.h"

#include "base/core/object/fobject.h"
#include "base/core/text/utf8text.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"
#include "base/io/files/fnfilesystem.h"
#include "base/os/process/osprocess.h"
#include "base/os/system/osthread.h"

#include <algorithm>
#include <list>
#include <new>

namespace Korvane {

namespace {

Os::ProcessHandle handleOf(void* process) {
    return static_cast<Os::ProcessHandle>(process);
}

} // namespace

// The shared thread that watches processes with a listener. It holds one reference on itself, which it
// releases when it finds nothing left to watch.
class MonitorThread : public FThread, public FObject {
public:
    KR_DECLARE_CLASS(MonitorThread, FObject)
    MonitorThread() : FThread("FSystemProcess Monitor Thread") {}
    int32 run() override;
};

namespace {

// The watched processes (not referenced), the lock that guards them and the monitor pointer; alive as
// long as the module.
struct Shared {
    FLock lock{"FSystemProcess"};
    std::list<FSystemProcess*> watched;
    MonitorThread* monitor = nullptr;
};

Shared& shared() {
    static Shared* state = new Shared; // never destroyed: the monitor may outlive static destruction
    return *state;
}

void unwatch(FSystemProcess* process) {
    shared().watched.remove(process);
}

} // namespace

int32 MonitorThread::run() {
    Shared& state = shared();
    for (;;) {
        if (state.lock.tryLock()) {
            // Copied first: a check removes the process it finds ended.
            std::vector<FSystemProcess*> pass(state.watched.begin(), state.watched.end());
            for (FSystemProcess* process : pass)
                if (std::find(state.watched.begin(), state.watched.end(), process) != state.watched.end())
                    process->checkEnded();
            state.lock.unlock();
        }
        // The decision to end is taken under the lock, so a process appended meanwhile is seen: either
        // this thread goes on, or start finds no monitor and makes a new one.
        state.lock.lock();
        if (state.watched.empty()) {
            state.monitor = nullptr;
            state.lock.unlock();
            release();
            return 0;
        }
        state.lock.unlock();
        Os::sleep(200);
    }
}

KR_IMPLEMENT_CMOBJECT(FSystemProcess, CmObject)

FSystemProcess::FSystemProcess() : executable(FPath::kFile) {}

FSystemProcess::FSystemProcess(const FNPath& executable, ISystemProcessListener* listener, uint32 flags)
    : listener(listener), flags(flags), executable(executable) {}

FSystemProcess::FSystemProcess(const FSystemProcess& other)
    : CmObject(), listener(other.listener), flags(other.flags), executable(other.executable) {}

FSystemProcess::~FSystemProcess() {
    stop();
    Shared& state = shared();
    MonitorThread* monitor = nullptr;
    bool idle = false;
    {
        state.lock.lock();
        monitor = state.monitor;
        if (monitor) monitor->addRef();
        idle = state.watched.empty();
        state.lock.unlock();
    }
    if (monitor) {
        if (idle) monitor->waitForEnd(1000);
        monitor->release();
    }
    if (process) Os::closeProcess(handleOf(process));
}

bool FSystemProcess::start(const std::vector<String>* arguments) {
    if (running) return false;
    std::vector<std::string> argv;
    std::string program;
    if (!FNFileSystem::getNativeText(executable, program)) return false;
    argv.push_back(program);
    if (arguments)
        for (const String& argument : *arguments)
            argv.push_back(toUtf8(argument));
    if (process) {
        Os::closeProcess(handleOf(process));
        process = nullptr;
    }
    Os::ProcessHandle handle = nullptr;
    if (Os::startProcess(argv, (flags & kCaptureOutput) != 0, handle) != 0) return false;
    process = handle;
    running = true;
    if (listener) {
        Shared& state = shared();
        state.lock.lock();
        state.watched.push_back(this);
        if (!state.monitor) {
            auto* monitor = new (std::nothrow) MonitorThread;
            if (monitor) {
                monitor->setPriority(0);
                state.monitor = monitor;
                if (monitor->start() < 0) {
                    state.monitor = nullptr;
                    monitor->release();
                }
            }
        }
        state.lock.unlock();
    }
    return true;
}

void FSystemProcess::stop() {
    if (!running || !process) return;
    Shared& state = shared();
    // With a listener the whole step runs under the process lock, so that the monitor never takes a
    // process this call ends for one that ended by itself.
    if (listener) state.lock.lock();
    if (listener && Os::processHasEnded(handleOf(process))) {
        // Reported only while still watched: the monitor may have told the listener already.
        if (std::find(state.watched.begin(), state.watched.end(), this) != state.watched.end()) {
            listener->processEnded(this);
            unwatch(this);
        }
    }
    if (!(flags & kLeaveRunning)) Os::terminateProcess(handleOf(process));
    if (listener) {
        unwatch(this);
        state.lock.unlock();
    }
    running = false;
}

void FSystemProcess::checkEnded() {
    if (!process || !running) return;
    if (!Os::processHasEnded(handleOf(process))) return;
    if (listener) {
        listener->processEnded(this);
        unwatch(this);
    }
}

bool FSystemProcess::bringToFront() {
    // No window system: no process has a top-level window to show.
    return false;
}

bool FSystemProcess::activateOrStart(const std::vector<String>* arguments) {
    if (bringToFront()) return true;
    return start(arguments);
}

bool FSystemProcess::hasEnded(int32* exitCode) {
    return !process || Os::processHasEnded(handleOf(process), exitCode);
}

bool FSystemProcess::waitForEnd(uint32 milliseconds, int32* exitCode) {
    return !process || Os::waitForProcess(handleOf(process), milliseconds, exitCode);
}

std::string FSystemProcess::getOutput() {
    return process ? Os::readProcessOutput(handleOf(process)) : std::string();
}

int32 FSystemProcess::getProcessId() const {
    return process ? Os::processId(handleOf(process)) : -1;
}

bool FSystemProcess::isMonitorRunning() {
    Shared& state = shared();
    state.lock.lock();
    const bool exists = state.monitor != nullptr;
    state.lock.unlock();
    return exists;
}

int32 FSystemProcess::countWatched() {
    Shared& state = shared();
    state.lock.lock();
    const auto count = static_cast<int32>(state.watched.size());
    state.lock.unlock();
    return count;
}

} // namespace Korvane
