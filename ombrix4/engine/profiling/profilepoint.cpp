#include "ombrix4/engine/profiling/profilepoint.h"

#include "ombrix4/streaming/profiling/profileminmaxclient.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace Ombrix {

ProfileClientList* ProfileClientList::make(int32 n) {
    void* memory =
        std::calloc(1, sizeof(ProfileClientList) + sizeof(ProfileMinMaxClient*) * (static_cast<size_t>(n) + 1));
    if (!memory) return nullptr;
    auto* list = new (memory) ProfileClientList;
    list->count = n;
    return list;
}

void ProfileClientList::destroy(ProfileClientList* list) {
    if (!list || list == emptyMarker()) return;
    for (int32 i = 0; i < list->count; ++i)
        if (list->entries()[i]) list->entries()[i]->release();
    std::free(list);
}

void ProfileClientList::destroyChain(ProfileClientList* list) {
    while (list) {
        ProfileClientList* next = list->nextRetired;
        destroy(list);
        list = next;
    }
}

ProfileClientList* ProfileClientList::emptyMarker() {
    static ProfileClientList marker;
    return &marker;
}

ProfilePoint::~ProfilePoint() {
    ProfileClientList::destroy(pending.exchange(nullptr));
    ProfileClientList::destroyChain(retired.exchange(nullptr));
    ProfileClientList::destroy(current.exchange(nullptr));
}

void ProfilePoint::publishList(ProfileClientList* list) {
    if (!list) list = ProfileClientList::emptyMarker();
    ProfileClientList::destroyChain(retired.exchange(nullptr));
    ProfileClientList* expected = pending.load();
    while (!pending.compare_exchange_weak(expected, list)) {
    }
    // A pending array replaced before the measuring thread took it was never read by it.
    ProfileClientList::destroy(expected);
}

ProfileClientList* ProfilePoint::takePending() {
    return pending.exchange(nullptr);
}

ProfileClientList* ProfilePoint::newestList() const {
    ProfileClientList* list = pending.load();
    if (!list) list = adopting.load();
    if (!list) list = current.load();
    return list == ProfileClientList::emptyMarker() ? nullptr : list;
}

void ProfilePoint::addMeasurement(int64 duration, int64 weight) {
    if (pending.load(std::memory_order_relaxed)) {
        ProfileClientList* taken = pending.load();
        do {
            adopting.store(taken);
        } while (taken && !pending.compare_exchange_weak(taken, nullptr));
        if (taken) {
            ProfileClientList* adopted = taken == ProfileClientList::emptyMarker() ? nullptr : taken;
            if (ProfileClientList* replaced = current.exchange(adopted)) {
                replaced->nextRetired = retired.load();
                while (!retired.compare_exchange_weak(replaced->nextRetired, replaced)) {
                }
            }
            clientCount.store(adopted ? adopted->count : 0, std::memory_order_relaxed);
        }
        adopting.store(nullptr);
    }
    last.store(duration, std::memory_order_relaxed);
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
    if (ProfileClientList* list = current.load(std::memory_order_acquire))
        for (int32 i = 0; i < list->count; ++i)
            list->entries()[i]->addMeasurement(duration, weight);
}

} // namespace Ombrix
