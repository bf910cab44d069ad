#include "ombrix4/streaming/profiling/profileminmaxclient.h"

#include "ombrix4/engine/profiling/profilepoint.h"
#include "ombrix4/streaming/cache/streamclock.h"

#include <algorithm>

namespace Ombrix {

using Korvane::FUnknown;
using Korvane::iidEqual;

tresult ProfileMinMaxClient::queryInterface(const TUID queryIid, void** obj) {
    if (!obj) return Korvane::kInvalidArgument;
    if (iidEqual(queryIid, FUnknown::iid.toTUID()) || iidEqual(queryIid, iid.toTUID())) {
        addRef();
        *obj = static_cast<FUnknown*>(this);
        return Korvane::kResultOk;
    }
    *obj = nullptr;
    return Korvane::kNoInterface;
}

uint32 ProfileMinMaxClient::addRef() {
    return static_cast<uint32>(Korvane::atomicAdd(refCount, 1));
}

uint32 ProfileMinMaxClient::release() {
    const int32 left = Korvane::atomicAdd(refCount, -1);
    if (left == 0) delete this;
    return static_cast<uint32>(left);
}

void ProfileMinMaxClient::addMeasurement(int64 duration, int64 weight) {
    if (count.load(std::memory_order_relaxed) == 0) {
        minimum.store(duration, std::memory_order_relaxed);
        maximum.store(duration, std::memory_order_relaxed);
        sum.store(duration, std::memory_order_relaxed);
    } else {
        minimum.store(std::min(minimum.load(std::memory_order_relaxed), duration), std::memory_order_relaxed);
        maximum.store(std::max(maximum.load(std::memory_order_relaxed), duration), std::memory_order_relaxed);
        sum.fetch_add(duration, std::memory_order_relaxed);
    }
    count.fetch_add(weight, std::memory_order_relaxed);
}

namespace {

// The list an edit starts from: the pending one taken out (its edit not yet adopted), else the one being
// adopted, else the current one.
ProfileClientList* editSource(ProfilePoint& point, ProfileClientList*& taken) {
    taken = point.takePending();
    if (taken) return taken == ProfileClientList::emptyMarker() ? nullptr : taken;
    return point.newestList();
}

} // namespace

bool insertClientAt(ProfilePoint& point, int32 index, ProfileMinMaxClient* client) {
    ProfileClientList* taken = nullptr;
    ProfileClientList* source = editSource(point, taken);
    const int32 n = source ? source->count : 0;
    if (!client || index < 0 || index > n) {
        if (taken) point.publishList(taken == ProfileClientList::emptyMarker() ? nullptr : taken);
        return false;
    }
    ProfileClientList* list = ProfileClientList::make(n + 1);
    if (!list) {
        if (taken) point.publishList(taken == ProfileClientList::emptyMarker() ? nullptr : taken);
        return false;
    }
    for (int32 i = 0, j = 0; i <= n; ++i) {
        ProfileMinMaxClient* entry = i == index ? client : source->entries()[j++];
        entry->addRef();
        list->entries()[i] = entry;
    }
    point.publishList(list);
    ProfileClientList::destroy(taken);
    return true;
}

bool removeClientAt(ProfilePoint& point, int32 index) {
    ProfileClientList* taken = nullptr;
    ProfileClientList* source = editSource(point, taken);
    const int32 n = source ? source->count : 0;
    ProfileClientList* list = index >= 0 && index < n && n > 1 ? ProfileClientList::make(n - 1) : nullptr;
    if (index < 0 || index >= n || (n > 1 && !list)) {
        if (taken) point.publishList(taken == ProfileClientList::emptyMarker() ? nullptr : taken);
        return false;
    }
    for (int32 i = 0, j = 0; i < n; ++i) {
        if (i == index) continue;
        ProfileMinMaxClient* entry = source->entries()[i];
        entry->addRef();
        list->entries()[j++] = entry;
    }
    point.publishList(list); // none for an emptied list: the empty marker
    ProfileClientList::destroy(taken);
    return true;
}

bool addClient(ProfilePoint& point, ProfileMinMaxClient* client) {
    ProfileClientList* newest = point.newestList();
    return insertClientAt(point, newest ? newest->count : 0, client);
}

bool removeClient(ProfilePoint& point, ProfileMinMaxClient* client) {
    ProfileClientList* newest = point.newestList();
    if (!newest || !client) return false;
    for (int32 i = 0; i < newest->count; ++i)
        if (newest->entries()[i] == client) return removeClientAt(point, i);
    return false;
}

MeasurementTimer::MeasurementTimer(bool startNow) {
    if (startNow) startTiming();
}

void MeasurementTimer::startTiming() {
    start = readTicks();
}

int64 MeasurementTimer::stopTiming() {
    if (start == 0) return 0;
    const int64 elapsed = readTicks() - start;
    start = 0;
    return elapsed;
}

} // namespace Ombrix
