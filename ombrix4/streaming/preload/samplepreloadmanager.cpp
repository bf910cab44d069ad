#include "ombrix4/streaming/preload/samplepreloadmanager.h"

#include "ombrix4/engine/components/datacontainer.h"
#include "ombrix4/engine/components/streampreload.h"

#include <algorithm>
#include <memory>
#include <new>

namespace Ombrix {

using namespace Korvane;

namespace {

// Layer trees deeper than this are not walked further.
constexpr int32 kMaxLayerDepth = 256;

// Parameters copied from a zone, and those whose change re-queues it.
constexpr int32 kValueParameters[] = {SampleOsc::kPreloadMode, SampleOsc::kSampleStart, SampleOsc::kSampleEnd,
                                      SampleOsc::kSampleStartRange, SampleOsc::kPreloadFactor};
constexpr int32 kDataParameters[] = {SampleOsc::kFmtCacheData, SampleOsc::kFilename};
constexpr int32 kRequeueParameters[] = {1, 4, 8, 10, 11, 12, 13, 14, 91, 101, 103, 104};

struct ManagerHolder {
    FLock lock{"FLock"};
    std::unique_ptr<SamplePreloadManager> manager;
};

ManagerHolder& holder() {
    static ManagerHolder instance;
    return instance;
}

[[maybe_unused]] const bool holderMade = (holder(), true);

} // namespace

SamplePreloadManager::ZoneData::ZoneData(ObjectDoc* zoneDoc) : zone(zoneDoc) {
    if (zone) zone->addRef();
}

SamplePreloadManager::ZoneData::~ZoneData() {
    setActive(false);
    if (zone) zone->release();
}

SamplePreloadManager* SamplePreloadManager::instance(bool create) {
    ManagerHolder& h = holder();
    LockGuard guard(h.lock);
    if (!h.manager && create) h.manager.reset(new (std::nothrow) SamplePreloadManager);
    return h.manager.get();
}

SamplePreloadManager::SamplePreloadManager() = default;

SamplePreloadManager::~SamplePreloadManager() {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    for (ObjectDoc* program : programs) {
        program->removeObserver(this);
        program->release();
    }
    programs.clear();
    pending.clear();
    for (auto& [zone, data] : zones)
        delete data;
    zones.clear();
}

template <class Operation> void SamplePreloadManager::walkLayer(ObjectDoc* layer, Operation operation, int32 depth) {
    ILayerDoc* tree = queryILayerDoc(layer);
    if (!tree || depth > kMaxLayerDepth) return;
    const int32 zoneCount = tree->getZoneCount();
    for (int32 i = 0; i < zoneCount; ++i)
        if (ObjectDoc* zone = tree->getZone(i)) operation(zone);
    const int32 layerCount = tree->getLayerCount();
    for (int32 i = 0; i < layerCount; ++i)
        walkLayer(tree->getLayer(i), operation, depth + 1);
}

void SamplePreloadManager::addProgram(ObjectDoc* program) {
    if (!program) return;
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    program->addRef();
    programs.push_back(program);
    walkLayer(program, [this](ObjectDoc* zone) { addZone(zone); });
    program->addObserver(this);
}

void SamplePreloadManager::removeProgram(ObjectDoc* program) {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    auto found = std::find(programs.begin(), programs.end(), program);
    if (found == programs.end()) return;
    programs.erase(found);
    program->removeObserver(this);
    walkLayer(program, [this](ObjectDoc* zone) { removeZone(zone); });
    program->release();
}

void SamplePreloadManager::addZone(ObjectDoc* zone) {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    if (zones.count(zone)) return;
    auto* data = new (std::nothrow) ZoneData(zone);
    if (!data) return;
    zones.emplace(zone, data);
    pending.insert(data);
}

void SamplePreloadManager::removeZone(ObjectDoc* zone) {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    auto found = zones.find(zone);
    if (found == zones.end()) return;
    ZoneData* data = found->second;
    zones.erase(found);
    pending.erase(data);
    delete data;
}

void SamplePreloadManager::updatePendingZones() {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    while (!pending.empty()) {
        ZoneData* data = *pending.begin();
        update(*data);
        data->state = ZoneData::kUpToDate;
        pending.erase(pending.begin());
    }
}

void SamplePreloadManager::update(ZoneData& data) {
    IZoneDoc* zone = queryIZoneDoc(data.zone);
    const int32 unit = sampleOscUnitOfZone(zone, true);
    if (unit < 0) {
        data.setActive(false);
        return;
    }
    const uint32 base = static_cast<uint32>(unit) * 65536;
    for (int32 id : kValueParameters)
        data.setParameter(id, zone->getParamValue(base + static_cast<uint32>(id)));
    for (int32 id : kDataParameters) {
        auto* container = new (std::nothrow) DataContainer(1);
        if (!container) continue;
        if (zone->getParamData(base + static_cast<uint32>(id), *container) == 0) data.setData(id, container);
        container->release();
    }
    data.setActive(true);
}

void SamplePreloadManager::requeue(ZoneData& data) {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    data.state = ZoneData::kQueued;
    pending.insert(&data);
}

void SamplePreloadManager::onSubjectEvent(ObservedSubject* subject, const SubjectEvent& event) {
    ObjectDoc* child = dynamic_cast<ObjectDoc*>(subject);
    const SubjectEvent& carried = ChildChangedEvent::unwrap(event, child);
    switch (carried.getType()) {
    case 3: {
        ObjectDoc* added = static_cast<const ObjectDoc::ChildAddedEvent&>(carried).child;
        if (queryIZoneDoc(added))
            addZone(added);
        else if (queryILayerDoc(added))
            walkLayer(added, [this](ObjectDoc* zone) { addZone(zone); });
        break;
    }
    case 4: {
        ObjectDoc* removed = static_cast<const ObjectDoc::ChildRemovedEvent&>(carried).child;
        if (queryIZoneDoc(removed))
            removeZone(removed);
        else if (queryILayerDoc(removed))
            walkLayer(removed, [this](ObjectDoc* zone) { removeZone(zone); });
        break;
    }
    case 7: {
        const auto& change = static_cast<const ObjectDoc::ParamChangedEvent&>(carried);
        LockGuard clients(clientLock());
        LockGuard guard(lock);
        auto found = zones.find(child);
        if (found == zones.end() || found->second->state != ZoneData::kUpToDate) break;
        ZoneData& data = *found->second;
        const int32 unit = sampleOscUnitOfZone(queryIZoneDoc(child), true);
        if ((unit >= 0) == data.isActive()) {
            const bool listed = std::find(std::begin(kRequeueParameters), std::end(kRequeueParameters), change.id) !=
                                std::end(kRequeueParameters);
            if (change.unit == unit && listed) requeue(data);
        } else {
            requeue(data);
        }
        break;
    }
    default:
        break;
    }
}

int32 SamplePreloadManager::programCount() {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    return static_cast<int32>(programs.size());
}

int32 SamplePreloadManager::zoneCount() {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    return static_cast<int32>(zones.size());
}

int32 SamplePreloadManager::pendingCount() {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    return static_cast<int32>(pending.size());
}

SamplePreloadManager::ZoneData* SamplePreloadManager::zoneDataOf(ObjectDoc* zone) {
    LockGuard clients(clientLock());
    LockGuard guard(lock);
    auto found = zones.find(zone);
    return found == zones.end() ? nullptr : found->second;
}

} // namespace Ombrix
