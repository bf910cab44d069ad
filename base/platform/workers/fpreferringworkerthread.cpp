#include "base/platform/workers/fpreferringworkerthread.h"

namespace Korvane {

FPreferringWorkerThread::FPreferringWorkerThread(const char8* name) : FThread(name ? name : "Prefer Worker Thread") {
    priority = 0;
}

FPreferringWorkerThread::~FPreferringWorkerThread() {
    if (!stop.load()) shutDown();
}

bool FPreferringWorkerThread::addWork(FWorkClass* work, void* data) {
    return addWork(work, nullptr, data);
}

bool FPreferringWorkerThread::addWork(FWorkClass* work, FUnknown* owner, void* data) {
    if (!work) return false;
    bool wake = false;
    {
        LockGuard guard(queueLock);
        if (owner)
            for (Entry* entry : queue)
                if (entry->owner == owner) return false;
        auto* entry = new Entry{work, owner, data};
        queue.push_back(entry);
        if (notStarted.exchange(false)) {
            priority = 0;
            if (start() < 0) {
                notStarted = true;
                queue.pop_back();
                delete entry;
                return false;
            }
        }
        if (owner) owner->addRef();
        wake = !paused.load() && !running;
    }
    if (wake) workEvent.signal();
    return true;
}

bool FPreferringWorkerThread::prefer(FUnknown* owner) {
    if (!owner) return false;
    LockGuard guard(queueLock);
    if (running && running->owner == owner) return true;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if ((*it)->owner != owner) continue;
        if (it != queue.begin()) queue.splice(queue.begin(), queue, it);
        return true;
    }
    return false;
}

void FPreferringWorkerThread::pause() {
    {
        LockGuard guard(queueLock);
        if (running) running->work->cancel();
    }
    paused = true;
}

void FPreferringWorkerThread::resume() {
    paused = false;
    workEvent.signal();
}

void FPreferringWorkerThread::dropPending(std::list<FUnknown*>& owners) {
    for (Entry* entry : queue) {
        entry->work->cancel();
        entry->work->destroy();
        if (entry->owner) owners.push_back(entry->owner);
        delete entry;
    }
    queue.clear();
}

void FPreferringWorkerThread::releaseOwners(std::list<FUnknown*>& owners) {
    for (FUnknown* owner : owners)
        owner->release();
    owners.clear();
}

void FPreferringWorkerThread::cancelAll() {
    paused = false;
    std::list<FUnknown*> owners;
    {
        LockGuard guard(queueLock);
        if (running) running->work->cancel();
        dropPending(owners);
    }
    releaseOwners(owners); // outside the lock: a release may run any code
    workEvent.signal();
}

void FPreferringWorkerThread::shutDown() {
    stop = true;
    paused = false;
    std::list<FUnknown*> owners;
    {
        LockGuard guard(queueLock);
        if (running) running->work->cancel();
        dropPending(owners);
    }
    releaseOwners(owners);
    workEvent.signal();
    if (!waitForEnd(1000)) {
        // Killed first, so that the item is not freed while its code still runs.
        FThread::terminate();
        Entry* entry = nullptr;
        {
            LockGuard guard(queueLock);
            entry = running;
            running = nullptr;
        }
        if (entry) {
            entry->work->destroy();
            if (entry->owner) entry->owner->release();
            delete entry;
        }
    }
}

void FPreferringWorkerThread::terminate() {
    shutDown();
    delete this;
}

int32 FPreferringWorkerThread::run() {
    if (stop.load()) return 0;
    while (!stop.load()) {
        if (paused.load()) workEvent.wait();
        Entry* entry = nullptr;
        {
            LockGuard guard(queueLock);
            if (!queue.empty()) {
                entry = queue.front();
                queue.pop_front();
                running = entry;
            }
        }
        if (entry) {
            entry->work->doWork(entry->data);
            {
                LockGuard guard(queueLock);
                running = nullptr;
            }
            entry->work->destroy();
            if (entry->owner) entry->owner->release();
            delete entry;
            if (!paused.load()) continue;
        }
        if (stop.load()) break;
        workEvent.wait();
    }
    return 0;
}

} // namespace Korvane
