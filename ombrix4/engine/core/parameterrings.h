// What other threads hand the engine besides whole objects: parameter changes (one ring from the editing
// side to the audio thread, one back for the user interface), posted events, and the route maps that say
// which module parameters a host parameter or a MIDI-controller parameter drives.
//
// Rings have one writer thread and one reader thread; counts wrap and index with capacity - 1. A record
// holds a reference on its processor: the pusher adds it, whoever takes the record out (the reader, a
// forget, the ring's destruction) owns it from then on.
#pragma once

#include "base/plugininterface/interfaces/ieventlist.h"

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::uint32;
using Korvane::uint64;

class ModuleProcessor;

struct ParameterChangeRecord {
    ModuleProcessor* processor = nullptr; // null: voided, readers skip it
    int32 id = -1;
    double value = 0.0;
};

class ParameterChangeRing {
public:
    // capacity is rounded up to a power of two.
    explicit ParameterChangeRing(int32 capacity);
    // Releases the references of the records never read.
    ~ParameterChangeRing();
    ParameterChangeRing(const ParameterChangeRing&) = delete;
    ParameterChangeRing& operator=(const ParameterChangeRing&) = delete;

    int32 capacity() const { return size; }
    // Writer: false when full. On success the record holds the reference the caller added for it.
    bool push(ModuleProcessor* processor, uint32 id, double value);
    // Reader: the next record; false when empty (the record then is (null, -1, 0)). A voided record comes
    // out with a null processor. The caller owns the record's reference.
    bool pop(ParameterChangeRecord& record);
    // Unread records.
    int32 pending() const;
    // Writer: true when a push would fail.
    bool full() const { return pending() >= size; }
    // Any thread: unread records naming the processor are voided; answers how many, whose references the
    // caller now owns.
    int32 forget(ModuleProcessor* processor);
    // Writer: copies the unread records in order into another ring (as far as it has room), each copy with
    // a reference of its own.
    void copyUnreadTo(ParameterChangeRing& other) const;

private:
    struct Slot {
        std::atomic<ModuleProcessor*> processor{nullptr};
        int32 id = -1;
        double value = 0.0;
    };
    int32 size;
    std::unique_ptr<Slot[]> slots;
    std::atomic<int32> writeCount{0};
    std::atomic<int32> readCount{0};
};

class PostedEventRing {
public:
    static constexpr int32 kCapacity = 1024;
    static constexpr int32 kSentinelBus = -999;

    PostedEventRing();
    // Writer: false when full.
    bool push(const Korvane::Qev::Event& event);
    // Reader: false when empty (the event then is the sentinel, bus index -999).
    bool pop(Korvane::Qev::Event& event);

private:
    std::unique_ptr<Korvane::Qev::Event[]> events;
    std::atomic<int32> writeCount{0};
    std::atomic<int32> readCount{0};
};

// One target of a route: the module parameter it drives and how the value is mapped.
struct ParameterRouteTarget {
    enum Mode : int32 { kLinear = 0, kSwitch = 2, kPass = 1 };
    int32 mode = kPass;
    double minimum = 0.0;
    double maximum = 1.0;
    uint32 parameterId = 0;
    ModuleProcessor* processor = nullptr;
    std::vector<ModuleProcessor*> linked; // receive the same change first

    // Linear: (1 - x) * minimum + x * maximum; switch: maximum from 0.5 on, else minimum; else x.
    double map(double x) const;
    // The inverse for the linear form: (value - minimum) / (maximum - minimum) in [0, 1]; 0 when they are equal.
    double normalize(double value) const;
};

struct ParameterRoute {
    std::atomic<double> lastValue{0.0}; // written by the audio thread
    std::vector<ParameterRouteTarget> targets;
};

// Built on the controller side, posted whole, read by the audio thread (look-ups never allocate). The map
// holds a reference on every processor it names, so that a processor taken out of the tree stays alive
// while a map the audio thread may still use names it; the map is deleted off the audio thread.
class ParameterRouteMap {
public:
    ParameterRouteMap() = default;
    ~ParameterRouteMap();
    ParameterRouteMap(const ParameterRouteMap&) = delete;
    ParameterRouteMap& operator=(const ParameterRouteMap&) = delete;

    // Adds a target to the route of an id (made when missing).
    void addTarget(uint32 id, const ParameterRouteTarget& target);
    const ParameterRoute* find(uint32 id) const;
    // The host id whose route targets (processor, parameter id), and the target; false when none does.
    bool findHostId(ModuleProcessor* processor, uint32 parameterId, uint32& hostId,
                    const ParameterRouteTarget*& target) const;
    size_t size() const { return routes.size(); }

private:
    struct PairHash {
        size_t operator()(const std::pair<ModuleProcessor*, uint32>& p) const {
            return std::hash<void*>()(p.first) ^ (static_cast<size_t>(p.second) * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<uint32, std::unique_ptr<ParameterRoute>> routes;
    std::unordered_map<std::pair<ModuleProcessor*, uint32>, uint32, PairHash> reverse;
};

} // namespace Ombrix
