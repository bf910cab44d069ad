// The sample preload manager: programs a bank marks for preloading keep their samples' starts in memory
// while they are not loaded into any slot. For every zone of every program handed to it the manager keeps
// a lightweight sample oscillator set up with the zone's sample parameters and activated, which opens the
// zone's sample through the shared stream registry and holds its start, exactly as a zone in a slot would.
// It observes the programs' documents and follows added and removed layers and zones and the parameter
// changes that matter for preloading.
//
// The document side calls addProgram and removeProgram and delivers the observer events; the stream preload
// thread calls updatePendingZones. One re-entrant lock guards the program list, the zone map and the
// pending set; updatePendingZones holds it while it opens streams. The preload client lock comes first
// (the stream preload thread holds it around updatePendingZones, and oscillators take it as they come and
// go), so every operation takes the client lock, then the manager's lock.
#pragma once

#include "base/core/thread/flock.h"
#include "ombrix4/documents/objectdoc.h"
#include "ombrix4/engine/components/sampleosc.h"

#include <map>
#include <set>
#include <vector>

namespace Ombrix {

class ISamplePreloadManager {
public:
    virtual void addProgram(ObjectDoc* program) = 0;
    virtual void removeProgram(ObjectDoc* program) = 0;
    virtual void updatePendingZones() = 0;

protected:
    ~ISamplePreloadManager() = default;
};

class SamplePreloadManager : public ISamplePreloadManager, public Observer {
public:
    // The sample oscillator of one zone, with the zone it follows.
    class ZoneData : public SampleOsc {
    public:
        enum State : int32 { kCreated = 0, kQueued = 1, kUpToDate = 2 };
        explicit ZoneData(ObjectDoc* zone);
        ~ZoneData() override;
        ZoneData(const ZoneData&) = delete;
        ZoneData& operator=(const ZoneData&) = delete;

        ObjectDoc* getZone() const { return zone; }
        int32 getState() const { return state; }

    private:
        friend class SamplePreloadManager;
        ObjectDoc* zone;
        int32 state = kCreated;
    };

    // The process-wide manager, made on first use when create is set (else null when there is none);
    // destroyed at exit.
    static SamplePreloadManager* instance(bool create = true);

    // Keeps the program (counted), adds its zones and observes its document.
    void addProgram(ObjectDoc* program) override;
    // Forgets a program it holds: stops observing it and removes its zones. Nothing for another program.
    void removeProgram(ObjectDoc* program) override;
    // Brings every pending zone's oscillator up to date.
    void updatePendingZones() override;
    // Observer: follows added and removed zones and layers and the parameters that matter for preloading.
    void onSubjectEvent(ObservedSubject* subject, const SubjectEvent& event) override;

    // Read-outs (tests).
    int32 programCount();
    int32 zoneCount();
    int32 pendingCount();
    // The oscillator kept for a zone, or null.
    ZoneData* zoneDataOf(ObjectDoc* zone);

    // A manager of its own (tests); the process's one is instance().
    SamplePreloadManager();
    ~SamplePreloadManager();
    SamplePreloadManager(const SamplePreloadManager&) = delete;
    SamplePreloadManager& operator=(const SamplePreloadManager&) = delete;

private:
    void addZone(ObjectDoc* zone);
    void removeZone(ObjectDoc* zone);
    // Calls the operation for every zone of the layer tree: zones first, then sub-layers.
    template <class Operation> void walkLayer(ObjectDoc* layer, Operation operation, int32 depth = 0);
    void update(ZoneData& data);
    void requeue(ZoneData& data);

    Korvane::FLock lock{"FLock"};
    std::vector<ObjectDoc*> programs;
    std::map<ObjectDoc*, ZoneData*> zones;
    std::set<ZoneData*> pending;
};

} // namespace Ombrix
