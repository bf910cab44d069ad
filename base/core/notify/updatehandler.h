// The process-wide dispatcher between observed objects and their dependents.
//
// It keeps which dependent watches which object, delivers a change message to an object's dependents at
// once, queues change messages for a later pass and delivers the queue on request. Objects are known by
// their identity: the pointer their FUnknown query answers. The handler holds no reference to observed
// objects or dependents. Message 2 means the object is going away: it is delivered, but updateDone is
// not called for it.
#pragma once

#include "base/core/containers/tlinkedlist.h"
#include "base/core/containers/torderedarray.h"
#include "base/core/object/fobject.h"
#include "base/core/object/iupdatehandler.h"
#include "base/core/thread/flock.h"

#include <atomic>
#include <cstdint>

namespace Korvane {

namespace Update {

// One (object, dependent) pair; buckets keep them ordered by the object's address.
struct Dependency {
    FUnknown* object = nullptr;
    IDependent* dependent = nullptr;

    uintptr_t getKey() const { return reinterpret_cast<uintptr_t>(object); }
    bool operator==(const Dependency& other) const { return object == other.object; }
};

// A queued change. Equal when the objects are; the message is not compared.
struct DeferedChange {
    FUnknown* object = nullptr;
    int32 message = 0;

    bool operator==(const DeferedChange& other) const { return object == other.object; }
};

// A delivery in progress: the snapshot of dependents it is calling, owned by the delivering call.
// Removing a dependent nulls its entries in the snapshots so running deliveries skip it.
struct UpdateData {
    FUnknown* object = nullptr;
    std::atomic<IDependent*>* dependents = nullptr;
    int32 count = 0;

    bool operator==(const UpdateData& other) const { return object == other.object && dependents == other.dependents; }
};

} // namespace Update

class UpdateHandler : public FObject, public IUpdateHandler, public IUpdateManager {
public:
    KR_DECLARE_CLASS(UpdateHandler, FObject)

    // Dependents a single delivery notifies at most.
    static constexpr int32 kMaxDependents = 10240;
    // The message that tells dependents the object is going away.
    static constexpr int32 kDestroyed = 2;

    // Installs itself as the process-wide handler when none is installed yet.
    UpdateHandler();
    // Uninstalls itself when installed; queued changes are dropped undelivered.
    ~UpdateHandler() override;
    UpdateHandler(const UpdateHandler&) = delete;
    UpdateHandler& operator=(const UpdateHandler&) = delete;

    // The process-wide handler. Made (and registered for release at unload) on the first request with
    // create set, unless shutdown has begun; otherwise the existing one or null.
    static UpdateHandler* instance(bool create = true);

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    // The object's own dependents (through the process-wide handler) stay reachable beside the
    // handler's operations of the same names.
    using FObject::addDependent;
    using FObject::removeDependent;

    // IUpdateHandler. Results: 0 done, 1 not done (nothing to do or a null argument).
    tresult addDependent(FUnknown* object, IDependent* dependent) override;
    tresult removeDependent(FUnknown* object, IDependent* dependent) override;
    tresult triggerUpdates(FUnknown* object, int32 message) override;
    tresult deferUpdates(FUnknown* object, int32 message) override;

    // IUpdateManager.
    tresult cancelUpdates(FUnknown* object) override;
    // Delivers the queued changes of the object, or of all objects when it is null. Changes of an object
    // whose delivery is still running are put back at the end of the queue. Always 0.
    tresult triggerDeferedUpdates(FUnknown* object) override;

    // triggerUpdates; with suppressUpdateDone set the object's updateDone is not called.
    tresult triggerUpdates(FUnknown* object, int32 message, bool suppressUpdateDone);

private:
    using Bucket = TOrderedArray<Update::Dependency>;
    static constexpr int32 kBucketCount = 256;

    struct Table {
        Bucket buckets[kBucketCount];
        TLinkedList<Update::DeferedChange> queue; // oldest first
        TLinkedList<Update::UpdateData> deliveries;
    };

    Bucket& bucketOf(FUnknown* identity);
    // Under the lock.
    void cancelLocked(FUnknown* identity);
    bool deliveryInProgress(FUnknown* identity);
    void requeue(TLinkedList<Update::DeferedChange>& postponed);

    FLock lock;
    Table table; // declared after the lock: freed before it
};

} // namespace Korvane
