#include "base/core/notify/updatehandler.h"

#include "base/core/object/singleton.h"

#include <memory>
#include <new>

namespace Korvane {

using Update::DeferedChange;
using Update::Dependency;
using Update::UpdateData;

namespace {

// A delivery's snapshot lives on the delivering call's stack up to this many dependents; larger ones are
// allocated, so nested deliveries stay light on the stack.
constexpr int32 kInlineSnapshot = 32;

// The holder registered for release at module unload.
FObject* sharedInstance = nullptr;

// The pointer the object's FUnknown query answers (the reference the query adds is dropped at once);
// null when the object is null or does not answer.
FUnknown* identityOf(FUnknown* object) {
    if (!object) return nullptr;
    void* answer = nullptr;
    if (object->queryInterface(FUnknown::iid.toTUID(), &answer) != kResultOk || !answer) return nullptr;
    auto* identity = static_cast<FUnknown*>(answer);
    identity->release();
    return identity;
}

// Tells the changed object that its dependents were told, when it is an FObject of this module.
void callUpdateDone(FUnknown* object, int32 message) {
    if (!object || message == UpdateHandler::kDestroyed) return;
    void* answer = nullptr;
    if (object->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk || !answer) return;
    auto* fobject = static_cast<FObject*>(answer);
    // The query's reference is held over the call, so the object outlives its own updateDone.
    fobject->updateDone(message);
    fobject->release();
}

} // namespace

UpdateHandler::UpdateHandler() : lock("FLock") {
    FObject::installUpdateHandler(static_cast<IUpdateHandler*>(this));
}

UpdateHandler::~UpdateHandler() {
    FObject::removeUpdateHandler(static_cast<IUpdateHandler*>(this));
}

UpdateHandler* UpdateHandler::instance(bool create) {
    if (!sharedInstance && create && !isShutdownStarted()) {
        sharedInstance = new (std::nothrow) UpdateHandler;
        if (sharedInstance) registerSingleton(&sharedInstance);
    }
    return static_cast<UpdateHandler*>(sharedInstance);
}

tresult UpdateHandler::queryInterface(const TUID interfaceId, void** obj) {
    KR_QUERY_INTERFACE(interfaceId, obj, IUpdateHandler)
    KR_QUERY_INTERFACE(interfaceId, obj, IUpdateManager)
    return FObject::queryInterface(interfaceId, obj);
}

UpdateHandler::Bucket& UpdateHandler::bucketOf(FUnknown* identity) {
    return table.buckets[(reinterpret_cast<uintptr_t>(identity) >> 12) & 0xFF];
}

tresult UpdateHandler::addDependent(FUnknown* object, IDependent* dependent) {
    FUnknown* identity = identityOf(object);
    if (!identity || !dependent) return kResultFalse;
    LockGuard guard(lock);
    // Behind the object's existing records: dependents are told in the order they were added.
    bucketOf(identity).add(Dependency{identity, dependent});
    return kResultOk;
}

tresult UpdateHandler::removeDependent(FUnknown* object, IDependent* dependent) {
    FUnknown* identity = identityOf(object);
    // An object that does not answer the query is not a null object: it has no dependents here, and
    // must not widen the removal to every object.
    if (object && !identity) return kResultFalse;
    if (!identity && !dependent) return kResultFalse;

    LockGuard guard(lock);

    // Running deliveries skip the dependent from now on.
    if (dependent) {
        TLinkedListIterator<UpdateData> it(&table.deliveries);
        while (!it.done()) {
            UpdateData& delivery = it.next();
            if (identity && delivery.object != identity) continue;
            for (int32 i = 0; i < delivery.count; ++i)
                if (delivery.dependents[i].load() == dependent) delivery.dependents[i].store(nullptr);
        }
    }

    if (identity) {
        Bucket& bucket = bucketOf(identity);
        const int32 first = bucket.indexOf(Dependency{identity, nullptr});
        bool anyLeft = false;
        if (first >= 0) {
            int32 index = first;
            while (index < bucket.count() && bucket.at(index).object == identity) {
                if (!dependent || bucket.at(index).dependent == dependent) {
                    bucket.removeAt(index);
                } else {
                    anyLeft = true;
                    ++index;
                }
            }
        }
        // Nobody watches the object any more: its queued changes go.
        if (!anyLeft) cancelLocked(identity);
    } else {
        for (Bucket& bucket : table.buckets) {
            for (int32 index = 0; index < bucket.count();) {
                if (bucket.at(index).dependent == dependent)
                    bucket.removeAt(index);
                else
                    ++index;
            }
        }
    }
    return kResultOk;
}

tresult UpdateHandler::triggerUpdates(FUnknown* object, int32 message) {
    return triggerUpdates(object, message, false);
}

tresult UpdateHandler::triggerUpdates(FUnknown* object, int32 message, bool suppressUpdateDone) {
    FUnknown* identity = identityOf(object);
    if (!identity) return kResultFalse;

    std::atomic<IDependent*> inlineSnapshot[kInlineSnapshot];
    std::unique_ptr<std::atomic<IDependent*>[]> allocatedSnapshot;
    std::atomic<IDependent*>* snapshot = inlineSnapshot;
    int32 count = 0;
    bool registered = false;
    {
        LockGuard guard(lock);
        Bucket& bucket = bucketOf(identity);
        const int32 first = bucket.indexOf(Dependency{identity, nullptr});
        if (first >= 0) {
            int32 end = first;
            while (end < bucket.count() && end - first < kMaxDependents && bucket.at(end).object == identity)
                ++end;
            count = end - first;
            if (count > kInlineSnapshot) {
                allocatedSnapshot.reset(new (std::nothrow) std::atomic<IDependent*>[count]);
                if (allocatedSnapshot)
                    snapshot = allocatedSnapshot.get();
                else
                    count = kInlineSnapshot; // without memory only the first ones are told
            }
            for (int32 i = 0; i < count; ++i)
                snapshot[i].store(bucket.at(first + i).dependent);
            registered = table.deliveries.add(UpdateData{identity, snapshot, count});
        }
    }

    // Without the lock: dependents may add, remove, trigger, defer and run the deferred pass.
    for (int32 i = 0; i < count; ++i)
        if (IDependent* dependent = snapshot[i].load()) dependent->update(identity, message);

    if (registered) {
        LockGuard guard(lock);
        table.deliveries.remove(UpdateData{identity, snapshot, count});
    }

    if (!suppressUpdateDone) callUpdateDone(object, message);
    return count > 0 ? kResultOk : kResultFalse;
}

tresult UpdateHandler::deferUpdates(FUnknown* object, int32 message) {
    FUnknown* identity = identityOf(object);
    if (!identity) return kResultFalse;
    bool watched;
    {
        LockGuard guard(lock);
        watched = bucketOf(identity).indexOf(Dependency{identity, nullptr}) >= 0;
        if (watched) {
            TLinkedListIterator<DeferedChange> it(&table.queue);
            bool queued = false;
            while (!queued && !it.done()) {
                const DeferedChange& change = it.next();
                queued = change.object == identity && change.message == message;
            }
            if (!queued) table.queue.add(DeferedChange{identity, message});
        }
    }
    // Nobody to tell: the change is done at once.
    if (!watched) callUpdateDone(object, message);
    return kResultOk;
}

tresult UpdateHandler::cancelUpdates(FUnknown* object) {
    FUnknown* identity = identityOf(object);
    if (!identity) return kResultFalse;
    LockGuard guard(lock);
    cancelLocked(identity);
    return kResultOk;
}

void UpdateHandler::cancelLocked(FUnknown* identity) {
    while (table.queue.remove(DeferedChange{identity, 0})) {
    }
}

bool UpdateHandler::deliveryInProgress(FUnknown* identity) {
    TLinkedListIterator<UpdateData> it(&table.deliveries);
    while (!it.done())
        if (it.next().object == identity) return true;
    return false;
}

void UpdateHandler::requeue(TLinkedList<DeferedChange>& postponed) {
    if (postponed.isEmpty()) return;
    LockGuard guard(lock);
    while (!postponed.isEmpty())
        table.queue.add(postponed.removeFirst());
}

tresult UpdateHandler::triggerDeferedUpdates(FUnknown* object) {
    FUnknown* identity = nullptr;
    if (object) {
        identity = identityOf(object);
        if (!identity) return kResultOk;
    }

    // Changes of objects whose delivery is still running wait for a later pass.
    TLinkedList<DeferedChange> postponed;
    for (;;) {
        DeferedChange change;
        bool busy;
        {
            LockGuard guard(lock);
            if (identity) {
                change = table.queue.lookup(DeferedChange{identity, 0});
                if (!change.object) break;
                table.queue.remove(change);
            } else {
                if (table.queue.isEmpty()) break;
                change = table.queue.removeFirst();
            }
            busy = deliveryInProgress(change.object);
        }
        if (busy)
            postponed.add(change);
        else
            triggerUpdates(change.object, change.message);
    }
    requeue(postponed);
    return kResultOk;
}

} // namespace Korvane
