#include "base/platform/workers/fworkerthread.h"

namespace Korvane {

namespace {

std::atomic<FWorkerThread*> defaultWorker{nullptr};

} // namespace

FWorkerThread::FWorkerThread(const char8* name, int32 priority) : FThread(name ? name : "Worker Thread") {
    this->priority = priority;
    FWorkerThread* none = nullptr;
    defaultWorker.compare_exchange_strong(none, this);
}

FWorkerThread::~FWorkerThread() {
    if (!stop.load()) shutDown();
    FWorkerThread* self = this;
    defaultWorker.compare_exchange_strong(self, nullptr);
}

FWorkerThread* FWorkerThread::getDefaultWorker() {
    return defaultWorker.load();
}

bool FWorkerThread::queueWork(FWorkClass* work, void* data, bool atFront) {
    if (!work) return false;
    auto* entry = new Entry{work, data, false};
    {
        LockGuard guard(queueLock);
        if (atFront)
            queue.push_front(entry);
        else
            queue.push_back(entry);
        if (notStarted.exchange(false) && start() < 0) {
            // Without a thread the item would never run: it stays the caller's.
            notStarted = true;
            queue.remove(entry);
            delete entry;
            return false;
        }
    }
    workEvent.signal();
    return true;
}

bool FWorkerThread::addWork(FWorkClass* work, void* data) {
    return queueWork(work, data, false);
}

bool FWorkerThread::addUrgentWork(FWorkClass* work, void* data) {
    return queueWork(work, data, true);
}

void FWorkerThread::cancelCurrentWork(bool discard) {
    LockGuard guard(queueLock);
    if (!running) return;
    running->work->cancel();
    // The item may still be inside its doWork: a discarded one is freed by the thread when it returns.
    if (discard)
        running->dropped = true;
    else
        queue.push_front(running);
    running = nullptr;
}

bool FWorkerThread::isBusy() {
    LockGuard guard(queueLock);
    return executing || !queue.empty();
}

void FWorkerThread::pause() {
    if (paused.load()) return;
    resumeEvent.reset();
    paused = true;
}

void FWorkerThread::resume() {
    if (!paused.load()) return;
    paused = false;
    resumeEvent.signal();
}

void FWorkerThread::shutDown() {
    stop = true;
    paused = false;
    {
        LockGuard guard(queueLock);
        if (running) running->work->cancel();
        for (Entry* entry : queue) {
            entry->work->cancel();
            if (entry == executing) {
                // Put back by cancelCurrentWork while its doWork still runs: the thread frees it.
                entry->dropped = true;
                continue;
            }
            entry->work->destroy();
            delete entry;
        }
        queue.clear();
    }
    workEvent.signal();
    resumeEvent.signal();
    if (!waitForEnd(1000)) {
        // Killed first, so that the item is not freed while its code still runs.
        FThread::terminate();
        LockGuard guard(queueLock);
        if (executing) {
            executing->work->destroy();
            delete executing;
        }
        executing = running = nullptr;
    }
}

void FWorkerThread::terminate() {
    shutDown();
    delete this;
}

int32 FWorkerThread::run() {
    if (stop.load()) return 0;
    for (;;) {
        if (paused.load()) resumeEvent.wait();
        Entry* entry = nullptr;
        {
            LockGuard guard(queueLock);
            if (!queue.empty()) {
                entry = queue.front();
                queue.pop_front();
                running = executing = entry;
            }
        }
        if (entry) {
            entry->work->doWork(entry->data);
            {
                LockGuard guard(queueLock);
                const bool finished = running == entry || entry->dropped;
                if (running == entry) running = nullptr;
                executing = nullptr;
                if (finished) {
                    entry->work->destroy();
                    delete entry;
                }
            }
            if (paused.load() && !stop.load()) resumeEvent.wait();
        } else {
            if (stop.load()) break;
            workEvent.wait();
        }
        if (stop.load()) break;
    }
    return 0;
}

} // namespace Korvane
