#include "ombrix4/engine/core/parameterrings.h"

#include "ombrix4/engine/core/moduleprocessor.h"

#include <algorithm>
#include <cstring>

namespace Ombrix {
namespace {

int32 roundUpPowerOfTwo(int32 n) {
    int32 p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

} // namespace

ParameterChangeRing::ParameterChangeRing(int32 capacity)
    : size(roundUpPowerOfTwo(std::max(capacity, 1))), slots(new Slot[static_cast<size_t>(size)]) {}

ParameterChangeRing::~ParameterChangeRing() {
    ParameterChangeRecord record;
    while (pop(record))
        if (record.processor) record.processor->release();
}

bool ParameterChangeRing::push(ModuleProcessor* processor, uint32 id, double value) {
    const int32 w = writeCount.load(std::memory_order_relaxed);
    const int32 r = readCount.load(std::memory_order_acquire);
    if (static_cast<uint32>(w - r) >= static_cast<uint32>(size)) return false;
    Slot& s = slots[static_cast<size_t>(w & (size - 1))];
    s.id = static_cast<int32>(id);
    s.value = value;
    s.processor.store(processor, std::memory_order_relaxed);
    writeCount.store(w + 1, std::memory_order_release);
    return true;
}

bool ParameterChangeRing::pop(ParameterChangeRecord& record) {
    const int32 r = readCount.load(std::memory_order_relaxed);
    const int32 w = writeCount.load(std::memory_order_acquire);
    if (r == w) {
        record = {};
        return false;
    }
    Slot& s = slots[static_cast<size_t>(r & (size - 1))];
    record = {s.processor.exchange(nullptr, std::memory_order_acq_rel), s.id, s.value};
    readCount.store(r + 1, std::memory_order_release);
    return true;
}

int32 ParameterChangeRing::pending() const {
    return writeCount.load(std::memory_order_acquire) - readCount.load(std::memory_order_acquire);
}

int32 ParameterChangeRing::forget(ModuleProcessor* processor) {
    int32 voided = 0;
    const int32 w = writeCount.load(std::memory_order_acquire);
    for (int32 i = readCount.load(std::memory_order_acquire); i != w; ++i) {
        ModuleProcessor* expected = processor;
        if (slots[static_cast<size_t>(i & (size - 1))].processor.compare_exchange_strong(expected, nullptr,
                                                                                         std::memory_order_acq_rel))
            ++voided;
    }
    return voided;
}

void ParameterChangeRing::copyUnreadTo(ParameterChangeRing& other) const {
    const int32 w = writeCount.load(std::memory_order_acquire);
    for (int32 i = readCount.load(std::memory_order_acquire); i != w; ++i) {
        const Slot& s = slots[static_cast<size_t>(i & (size - 1))];
        ModuleProcessor* p = s.processor.load(std::memory_order_acquire);
        if (!p) continue;
        p->addRef();
        if (!other.push(p, static_cast<uint32>(s.id), s.value)) {
            p->release();
            return;
        }
    }
}

PostedEventRing::PostedEventRing() : events(new Korvane::Qev::Event[kCapacity]) {
    std::memset(events.get(), 0, sizeof(Korvane::Qev::Event) * kCapacity);
}

bool PostedEventRing::push(const Korvane::Qev::Event& event) {
    const int32 w = writeCount.load(std::memory_order_relaxed);
    const int32 r = readCount.load(std::memory_order_acquire);
    if (static_cast<uint32>(w - r) >= static_cast<uint32>(kCapacity)) return false;
    std::memcpy(&events[static_cast<size_t>(w & (kCapacity - 1))], &event, sizeof event);
    writeCount.store(w + 1, std::memory_order_release);
    return true;
}

bool PostedEventRing::pop(Korvane::Qev::Event& event) {
    const int32 r = readCount.load(std::memory_order_relaxed);
    const int32 w = writeCount.load(std::memory_order_acquire);
    if (r == w) {
        std::memset(&event, 0, sizeof event);
        event.busIndex = kSentinelBus;
        return false;
    }
    std::memcpy(&event, &events[static_cast<size_t>(r & (kCapacity - 1))], sizeof event);
    readCount.store(r + 1, std::memory_order_release);
    return true;
}

double ParameterRouteTarget::map(double x) const {
    if (mode == kLinear) return (1.0 - x) * minimum + x * maximum;
    if (mode == kSwitch) return x >= 0.5 ? maximum : minimum;
    return x;
}

double ParameterRouteTarget::normalize(double value) const {
    if (maximum == minimum) return 0.0;
    return std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
}

ParameterRouteMap::~ParameterRouteMap() {
    for (auto& entry : routes)
        for (ParameterRouteTarget& t : entry.second->targets) {
            for (ModuleProcessor* p : t.linked)
                if (p) p->release();
            if (t.processor) t.processor->release();
        }
}

void ParameterRouteMap::addTarget(uint32 id, const ParameterRouteTarget& target) {
    for (ModuleProcessor* p : target.linked)
        if (p) p->addRef();
    if (target.processor) target.processor->addRef();
    auto& route = routes[id];
    if (!route) route = std::make_unique<ParameterRoute>();
    route->targets.push_back(target);
    reverse.emplace(std::make_pair(target.processor, target.parameterId), id);
}

const ParameterRoute* ParameterRouteMap::find(uint32 id) const {
    auto it = routes.find(id);
    return it == routes.end() ? nullptr : it->second.get();
}

bool ParameterRouteMap::findHostId(ModuleProcessor* processor, uint32 parameterId, uint32& hostId,
                                   const ParameterRouteTarget*& target) const {
    auto it = reverse.find(std::make_pair(processor, parameterId));
    if (it == reverse.end()) return false;
    hostId = it->second;
    const ParameterRoute* route = find(hostId);
    if (!route) return false;
    for (const ParameterRouteTarget& t : route->targets)
        if (t.processor == processor && t.parameterId == parameterId) {
            target = &t;
            return true;
        }
    return false;
}

} // namespace Ombrix
