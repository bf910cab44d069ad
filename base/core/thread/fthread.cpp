#include "base/core/thread/fthread.h"

#include "base/core/thread/fthreadlocal.h"

#include <atomic>

namespace Korvane {

namespace {

std::atomic<IThreadObserver*> threadObserver{nullptr};

// Entry of every FThread's system thread.
uint32 threadStartRoutine(void* argument) {
    const int32 result = static_cast<FThread*>(argument)->run();
    FThreadLocal::releaseThreadValues();
    return static_cast<uint32>(result);
}

} // namespace

int32 threadPriorityFromIndex(int32 index) {
    static constexpr int32 normalClass[6] = {Os::kThreadPriorityIdle,    Os::kThreadPriorityBelowNormal,
                                             Os::kThreadPriorityNormal,  Os::kThreadPriorityAboveNormal,
                                             Os::kThreadPriorityHighest, Os::kThreadPriorityTimeCritical};
    static constexpr int32 otherClass[6] = {Os::kThreadPriorityIdle,        Os::kThreadPriorityLowest,
                                            Os::kThreadPriorityBelowNormal, Os::kThreadPriorityNormal,
                                            Os::kThreadPriorityAboveNormal, Os::kThreadPriorityTimeCritical};
    if (index < 0 || index > 5) return Os::kThreadPriorityNormal;
    return Os::getProcessPriorityClass() == Os::kPriorityClassNormal ? normalClass[index] : otherClass[index];
}

FThread::FThread(const char8* name) : name(name) {
    if (IThreadObserver* observer = threadObserver.load()) observer->threadCreated(this);
}

FThread::~FThread() {
    if (IThreadObserver* observer = threadObserver.load()) observer->threadDestroyed(this);
    if (handle) Os::closeThread(handle);
}

bool FThread::setPriority(int32 newPriority) {
    priority = newPriority;
    if (!handle) return true;
    if (newPriority < 0 || newPriority > 5) return false;
    return Os::setThreadPriority(handle, threadPriorityFromIndex(newPriority));
}

void FThread::hook() {}

int32 FThread::run() {
    return 0;
}

int32 FThread::start() {
    started = true;
    handle = Os::createSuspendedThread(threadStartRoutine, this, name.text8(), &threadId);
    if (!handle) return -1;
    setPriority(priority);
    return Os::resumeThread(handle);
}

bool FThread::setAffinity(int32 processor) {
    affinity = processor;
    if (!handle) return false;
    uint64 processMask = 0;
    if (!Os::getProcessAffinityMask(&processMask) || processor < -1) return false;
    const uint64 mask = processor == -1 ? processMask : uint64{1} << (processor % 64);
    if ((mask & processMask) == 0) return false;
    return Os::setThreadAffinityMask(handle, mask);
}

void FThread::terminate() {
    if (!handle) return;
    Os::terminateThread(handle);
    Os::closeThread(handle);
    handle = nullptr;
}

bool FThread::waitForEnd(uint32 milliseconds) {
    if (!started || !handle) return true;
    return Os::waitThread(handle, milliseconds) == Os::kWaitSignalled;
}

bool FThread::isCurrentThread() const {
    return threadId != 0 && Os::currentThreadId() == threadId;
}

void FThread::setObserver(IThreadObserver* observer) {
    threadObserver.store(observer);
}

void threadSleep(uint32 milliseconds) {
    Os::sleep(milliseconds);
}

bool setProcessHighPriority(bool state) {
    Os::setProcessPriorityClass(state ? Os::kPriorityClassHigh : Os::kPriorityClassNormal);
    return true;
}

bool setProcessAboveNormalPriority(bool state) {
    Os::setProcessPriorityClass(state ? Os::kPriorityClassAboveNormal : Os::kPriorityClassBelowNormal);
    return true;
}

bool setProcessPriorityBoost(bool) {
    return false;
}

} // namespace Korvane
