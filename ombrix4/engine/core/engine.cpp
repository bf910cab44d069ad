#include "ombrix4/engine/core/engine.h"

#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/contexts/enginecontext.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/streaming/filters/streamfilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <pmmintrin.h>
#include <xmmintrin.h>

namespace Ombrix {
namespace {

using Korvane::Qev::AudioBusBuffers;
using Korvane::Qev::Event;
using Korvane::Qev::ProcessData;

int64 performanceCounterNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
constexpr double kTicksPerSecond = 1e9;

// Flush-to-zero, denormals-are-zero and round-to-nearest for the block; the caller's state comes back on
// every way out.
class ScopedFloatState {
public:
    ScopedFloatState() : saved(_mm_getcsr()) {
        _mm_setcsr((saved & ~_MM_ROUND_MASK) | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON | _MM_ROUND_NEAREST);
    }
    ~ScopedFloatState() { _mm_setcsr(saved); }

private:
    unsigned saved;
};

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}
std::vector<Engine*>& registry() {
    static std::vector<Engine*> engines;
    return engines;
}

Engine::IdleDelivery idleDelivery = nullptr;

void clearOutputs(ProcessData& data) {
    for (int32 b = 0; b < data.numOutputs && data.outputs; ++b) {
        AudioBusBuffers& bus = data.outputs[b];
        for (int32 c = 0; c < bus.numChannels && bus.channelBuffers32; ++c)
            if (float* samples = bus.channelBuffers32[c])
                std::memset(samples, 0, sizeof(float) * static_cast<size_t>(std::max(data.numSamples, 0)));
        bus.silenceFlags = ~uint64{0};
    }
}

bool lastPoint(Korvane::Qev::IParamValueQueue* q, int32& offset, double& value) {
    if (!q) return false;
    const int32 n = q->getPointCount();
    if (n <= 0) return false;
    return q->getPoint(n - 1, offset, value) == Korvane::kResultOk;
}

} // namespace

void ReleaseProcessor::operator()(ModuleProcessor* p) const {
    p->release();
}

MidiHookList::~MidiHookList() {
    for (IMidiProcessHook* h : hooks)
        h->release();
}

Engine::Engine(int32 eventInputBuses) : eventInputBusCount(std::max(eventInputBuses, 0)) {
    engineContext = new EngineContext(this);
    EventList::reserveNodes(kReservedEventNodes);
    inputRingSlot.post(new ParameterChangeRing(1024));
    outputRingSlot.post(new ParameterChangeRing(4096));
    deliveries.reserve(64);
    releaseLater.reserve(8192);
    resizeScratchBuses(1);
    std::lock_guard<std::mutex> guard(registryLock());
    registry().push_back(this);
}

Engine::~Engine() {
    {
        std::lock_guard<std::mutex> guard(registryLock());
        auto& engines = registry();
        engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
    }
    // Modules still queued give back the list's references.
    ModuleProcessor* p = pendingHead.exchange(nullptr);
    while (p) {
        ModuleProcessor* next = p->pendingNext;
        p->pendingNext = nullptr;
        p->pendingCancelled.store(false);
        p->setChangesPending(false);
        p = next;
    }
    ModuleProcessor* later = nullptr;
    while (releaseLater.pop(later))
        releaseHandedOver(later);
    Korvane::FUnknown* object = nullptr;
    while (deliveries.pop(object))
        object->release();
    controllerRouteSlot.clear();
    hostRouteSlot.clear();
    outputRingSlot.clear();
    hookSlot.clear();
    instanceSlot.clear();
    previewSlot.clear();
    inputRingSlot.clear();
    if (hostNotifier) hostNotifier->release();
    // Modules may keep the context beyond the engine: it stops naming the engine before it is released.
    engineContext->detachEngine();
    engineContext->release();
    for (IMidiProcessHook* h : hookMaster)
        h->release();
    blockEventList.clear();
    heldEventList.clear();
}

tresult Engine::queryInterface(const Korvane::TUID id, void** obj) {
    if (!obj) return Korvane::kInvalidArgument;
    if (Korvane::iidEqual(id, Korvane::FUnknown::iid.toTUID()) || Korvane::iidEqual(id, Engine::iid.toTUID())) {
        addRef();
        *obj = this;
        return Korvane::kResultOk;
    }
    *obj = nullptr;
    return Korvane::kNoInterface;
}

uint32 Engine::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 Engine::release() {
    const int32 left = refCount.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return static_cast<uint32>(left);
}

void Engine::setHostParameterNotifier(IHostParameterNotifier* notifier) {
    if (notifier == hostNotifier) return;
    if (hostNotifier) hostNotifier->release();
    hostNotifier = notifier;
    if (hostNotifier) hostNotifier->addRef();
}

int32 Engine::registeredEngineCount() {
    std::lock_guard<std::mutex> guard(registryLock());
    return static_cast<int32>(registry().size());
}

//------------------------------------------------------------------------------------------------------
// The block.

int32 Engine::process(ProcessData& data) {
    clearOutputs(data);
    if (suspended.load(std::memory_order_acquire)) {
        suspensionSeen.store(true, std::memory_order_release);
        return 0;
    }
    blockStartTime = performanceCounterNow();
    ScopedFloatState floatState;
    EventList::RealtimeScope realtime;

    intake(data);

    int32 result;
    const int32 n = std::max(data.numSamples, 0);
    if (n > kMaxChunk) {
        result = processCut(data);
    } else {
        blockData.buildFrom(data, 0);
        blockData.engine = this;
        blockData.samplePosition = samplesProcessed;
        blockData.firstEngine = 0;
        blockData.nrpnEnabled = nrpnFlag ? 1 : 0;
        if (data.inputEvents) blockEventList.copyRange(*data.inputEvents, 0, n, 0);
        renumberNotes();
        blockData.inputEvents = &blockEventList;
        result = corePass(blockData);
        samplesProcessed += n;
    }

    const int64 elapsed = performanceCounterNow() - blockStartTime;
    loadWindow[loadIndex] = {elapsed, n};
    loadIndex = (loadIndex + 1) % 3;
    int64 ticks = 0, samples = 0;
    for (const LoadEntry& e : loadWindow) {
        ticks += e.ticks;
        samples += e.samples;
    }
    if (samples > 0)
        engineLoad.store(static_cast<float>(ticks / kTicksPerSecond * setup.rate / static_cast<double>(samples)),
                         std::memory_order_relaxed);
    return result;
}

int32 Engine::processCut(ProcessData& data) {
    const int32 total = data.numSamples;
    const int32 busCount = data.outputs ? std::min(data.numOutputs, kMaxChunkBuses) : 0;
    AudioBusBuffers chunkBuses[kMaxChunkBuses];
    float* hostChannels[kMaxChunkBuses][kMaxChunkChannels] = {};
    float* chunkChannels[kMaxChunkBuses][kMaxChunkChannels] = {};
    int32 channelCounts[kMaxChunkBuses] = {};
    uint64 accumulated[kMaxChunkBuses] = {};
    for (int32 b = 0; b < busCount; ++b) {
        accumulated[b] = data.outputs[b].silenceFlags;
        channelCounts[b] =
            data.outputs[b].channelBuffers32 ? std::min(data.outputs[b].numChannels, kMaxChunkChannels) : 0;
        for (int32 c = 0; c < channelCounts[b]; ++c)
            hostChannels[b][c] = data.outputs[b].channelBuffers32[c];
    }
    // Events the intake added (posted events, controller resets) belong to the chunk of their offset.
    EventList& carried = heldBackForChunks;
    carried.clear();
    carried.copyRange(blockEventList, 0, total, 0);
    blockEventList.clear();

    for (int32 s = 0; s < total; s += kMaxChunk) {
        const int32 n = std::min(total - s, kMaxChunk);
        chunkData.buildFrom(data, 0);
        chunkData.numSamples = n;
        chunkData.engine = this;
        chunkData.samplePosition = samplesProcessed;
        // Host parameter changes whose last point lies in this chunk (the first chunk's were routed by the
        // intake) are routed now, at their own position.
        if (s > 0) routeHostChanges(data, s, n, samplesProcessed - s);
        blockEventList.copyRange(carried, s, n, s);
        if (data.inputEvents) blockEventList.copyRange(*data.inputEvents, s, n, s);
        renumberNotes();
        chunkData.inputEvents = &blockEventList;
        for (int32 b = 0; b < busCount; ++b) {
            chunkBuses[b].numChannels = channelCounts[b];
            chunkBuses[b].silenceFlags = data.outputs[b].silenceFlags;
            for (int32 c = 0; c < channelCounts[b]; ++c)
                chunkChannels[b][c] = hostChannels[b][c] + s;
            chunkBuses[b].channelBuffers32 = chunkChannels[b];
        }
        chunkData.outputs = busCount ? chunkBuses : nullptr;
        chunkData.numOutputs = busCount;
        const int32 result = corePass(chunkData);
        samplesProcessed += n;
        for (int32 b = 0; b < busCount; ++b)
            accumulated[b] &= chunkBuses[b].silenceFlags;
        if (result != 0) {
            carried.clear();
            return result;
        }
    }
    carried.clear();
    for (int32 b = 0; b < busCount; ++b)
        data.outputs[b].silenceFlags = accumulated[b];
    return 0;
}

void Engine::renumberNotes() {
    const int32 n = blockEventList.getEventCount();
    for (int32 i = 0; i < n; ++i) {
        Event* e = blockEventList.getEventPointer(i);
        if (isNoteOnType(e->type)) {
            const int32 fresh = noteIds.assignNoteId(e->noteOn.noteId, true);
            const float velocity = e->noteOn.velocity;
            const int32 pitch = e->noteOn.pitch;
            if (velocity != 0.0f) {
                if (pitch >= 0 && pitch < 128) lastVelocity[pitch] = velocity;
                e->noteOn.noteId = fresh;
            } else {
                const Korvane::int16 channel = e->noteOn.channel;
                e->type = kEventNoteOff;
                std::memset(&e->noteOff, 0, sizeof e->noteOff);
                e->noteOff.channel = channel;
                e->noteOff.pitch = static_cast<Korvane::int16>(pitch);
                e->noteOff.velocity = 0.0f;
                e->noteOff.noteId = fresh;
            }
        } else if (isNoteOffType(e->type)) {
            e->noteOff.noteId = noteIds.assignNoteId(e->noteOff.noteId, true);
            const int32 pitch = e->noteOff.pitch;
            if (noteOffVelocityOption && pitch >= 0 && pitch < 128) e->noteOff.velocity = lastVelocity[pitch];
        }
    }
}

int32 Engine::corePass(EngineProcessData& b) {
    // Events held while an instance loads.
    const int32 state = loadState.load(std::memory_order_acquire);
    if ((state & 9) == 9) {
        heldEventList.copyRange(blockEventList, 0, b.numSamples, 0);
        blockEventList.clear();
        heldEventsSkip = true;
    } else if (heldEventsSkip) {
        heldEventsSkip = false;
    } else if (heldEventList.getEventCount() > 0) {
        const double position = b.processContext ? b.processContext->projectTimeMusic : 0.0;
        const int32 n = heldEventList.getEventCount();
        for (int32 i = 0; i < n; ++i) {
            Event* e = heldEventList.getEventPointer(i);
            e->sampleOffset = 0;
            e->musicalPosition = position;
            blockEventList.addEvent(*e);
        }
        heldEventList.clear();
    }

    eventPass(b);

    // Project time: a block without the host's context runs on the simulated one.
    timeSimulator.update(b);
    if (!b.processContext) b.processContext = timeSimulator.getContext(false);

    ModuleProcessor* instance = instanceSlot.get();
    ModuleProcessor* preview = previewSlot.get();
    if (instance) instance->preProcess(b);
    if (preview) preview->preProcess(b);
    const int32 result = instance ? instance->process(b) : 0;
    if (preview) preview->process(b);

    drainPendingList(b);

    hookSlot.take();
    if (MidiHookList* hooks = hookSlot.get()) {
        const int32 n = blockEventList.getEventCount();
        for (int32 i = 0; i < n; ++i) {
            Event* e = blockEventList.getEventPointer(i);
            for (IMidiProcessHook* h : hooks->hooks)
                if (!h->isPreProcessHook()) h->processEvent(b, *e);
        }
    }

    if (instance) instance->postProcess(b);
    if (preview) preview->postProcess(b);

    noteIds.refreshTouched();
    timeSimulator.advance(b);
    blockEventList.clear();
    for (auto& m : monitors)
        if (m) m->clearControllerChanges(-1);
    return result;
}

void Engine::drainPendingList(EngineProcessData& b) {
    int32 budget = kPendingBudget;
    while (budget > 0) {
        // One popper (this thread), so a popped module cannot come back under us (no ABA).
        ModuleProcessor* p = pendingHead.load(std::memory_order_acquire);
        while (p && !pendingHead.compare_exchange_weak(p, p->pendingNext, std::memory_order_acq_rel))
            ;
        if (!p) break;
        p->pendingNext = nullptr;
        if (!p->pendingCancelled.load(std::memory_order_acquire)) {
            p->applyPendingParameterChanges(b);
            --budget;
        }
        p->pendingCancelled.store(false, std::memory_order_release);
        p->pendingHandled.store(false, std::memory_order_release);
        if (p->clearChangesPendingKeepReference()) handOffRelease(p);
    }
}

void Engine::eventPass(EngineProcessData& b) {
    hookSlot.take();
    MidiHookList* hooks = hookSlot.get();
    int32 count = blockEventList.getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event* stored = blockEventList.getEventPointer(i);
        if (!stored) break;
        if (hooks)
            for (IMidiProcessHook* h : hooks->hooks)
                if (h->isPreProcessHook()) h->processEvent(b, *stored);
        Event e;
        std::memcpy(&e, stored, sizeof e);
        MIDIMonitor* monitor = e.busIndex >= 0 && e.busIndex < static_cast<int32>(monitors.size())
                                   ? monitors[static_cast<size_t>(e.busIndex)].get()
                                   : nullptr;
        if (monitor) monitor->monitorEvent(b, e);
        if (isNoteOnType(e.type) || isNoteOffType(e.type)) {
            Event copy;
            std::memcpy(&copy, &e, sizeof copy);
            copy.type = isNoteOnType(e.type) ? kEventInternalNoteOn : kEventInternalNoteOff;
            // channel, pitch, velocity, a tracker id, then the source's payload bytes 12 to 23
            const Korvane::int16 channel = e.noteOn.channel;
            const Korvane::int16 pitch = e.noteOn.pitch;
            const float velocity = isNoteOnType(e.type) ? e.noteOn.velocity : e.noteOff.velocity;
            const int32 id = noteIds.assignNoteIdForEvent(e, false);
            char* body = reinterpret_cast<char*>(&copy.noteOn);
            std::memcpy(body, &channel, 2);
            std::memcpy(body + 2, &pitch, 2);
            std::memcpy(body + 4, &velocity, 4);
            std::memcpy(body + 8, &id, 4);
            if (blockEventList.addEvent(copy) == Korvane::kResultOk) {
                ++count;
                // The copy sorts in at or after the source, so the source's index holds or moves by one.
                if (blockEventList.getEventPointer(i) != stored) ++i;
            }
        } else if (e.type == kEventController) {
            const ControllerEventBody& body = controllerBody(e);
            if (body.controller == 121) resetControllers(e.busIndex, body.channel, b.blockPosition());
            if (monitor) {
                Event sustain;
                std::memset(&sustain, 0, sizeof sustain);
                sustain.busIndex = e.busIndex;
                if (monitor->takeSustainChange(body.channel, sustain)) {
                    sustain.sampleOffset = 0;
                    // It sorts in at offset 0, before the event being read: the events after it move by one
                    // and are still each read once; the pedal event itself is not read again.
                    if (blockEventList.addEvent(sustain) == Korvane::kResultOk &&
                        blockEventList.getEventPointer(i) != stored) {
                        ++i;
                        ++count;
                    }
                }
            }
        }
    }
}

//------------------------------------------------------------------------------------------------------
// The intake and the routing.

void Engine::intake(ProcessData& data) {
    outputRingSlot.take();
    instanceSlot.take();
    previewSlot.take();
    controllerRouteSlot.take();
    hostRouteSlot.take();

    const int32 firstChunk = std::min(std::max(data.numSamples, 0), kMaxChunk);
    routeHostChanges(data, 0, firstChunk, samplesProcessed);

    // Records of the ring in use come first: a newer ring posted beside it carries only what was pushed
    // after it filled up.
    readInputRing(inputRingSlot.get());
    if (inputRingSlot.take()) readInputRing(inputRingSlot.get());

    if (ModuleProcessor* instance = instanceSlot.get()) instance->takePosted();
    if (ModuleProcessor* preview = previewSlot.get()) preview->takePosted();

    const int32 lastOffset = std::max(data.numSamples - 1, 0);
    Event e;
    while (postedEvents.pop(e)) {
        if (e.type == kEventController) {
            const ControllerEventBody& body = controllerBody(e);
            const double x = body.controller == 129 ? (body.value / 127.0 + 1.0) * 0.5 : body.value / 127.0;
            routeParameter(midiControllerParamId(e.busIndex, body.channel, body.controller), x, samplesProcessed);
        }
        e.sampleOffset = std::clamp(e.sampleOffset, 0, lastOffset);
        blockEventList.addEvent(e);
    }
}

void Engine::readInputRing(ParameterChangeRing* ring) {
    if (!ring) return;
    ParameterChangeRecord record;
    while (ring->pop(record)) {
        if (!record.processor) continue;
        record.processor->postParameterChange(this, static_cast<uint32>(record.id), samplesProcessed, record.value,
                                              true);
        releaseOffThisThread(record.processor); // the record's reference
    }
}

void Engine::releaseOffThisThread(ModuleProcessor* processor) {
    if (!EventList::onRealtimeThread()) {
        processor->release();
        return;
    }
    handOffRelease(processor);
}

void Engine::handOffRelease(ModuleProcessor* processor) {
    // A processor waits on the stack once, however many references it owes: a processor handed over in
    // every block takes one node, not one per block.
    if (processor->releasesOwed.fetch_add(1, std::memory_order_acq_rel) != 0) return;
    if (!releaseLater.tryPush(processor)) {
        processor->releasesOwed.fetch_sub(1, std::memory_order_acq_rel);
        droppedReleases.fetch_add(1, std::memory_order_relaxed); // kept alive rather than freed here
    }
}

void Engine::releaseHandedOver(ModuleProcessor* processor) {
    // The count is taken before the releases: the last one may free the processor.
    for (Korvane::int32 owed = processor->releasesOwed.exchange(0, std::memory_order_acq_rel); owed > 0; --owed)
        processor->release();
}

void Engine::routeHostChanges(ProcessData& data, int32 first, int32 count, int64 blockStart) {
    Korvane::Qev::IParameterChanges* changes = data.inputParameterChanges;
    if (!changes) return;
    const int32 queues = changes->getParameterCount();
    const bool lastChunk = first + count >= data.numSamples;
    for (int32 i = 0; i < queues; ++i) {
        Korvane::Qev::IParamValueQueue* q = changes->getParameterData(i);
        int32 offset = 0;
        double value = 0.0;
        if (!lastPoint(q, offset, value)) continue;
        // Offsets outside the block belong to its first or last chunk.
        const bool inChunk = (offset >= first && offset < first + count) || (first == 0 && offset < 0) ||
                             (lastChunk && offset >= first + count);
        if (!inChunk) continue;
        routeParameter(q->getParameterId(), value, blockStart + offset);
    }
}

void Engine::routeParameter(uint32 id, double x, int64 position) {
    if (id < kMidiParamFirst || id > kMidiParamLast) {
        ParameterRouteMap* map = hostRouteSlot.get();
        const ParameterRoute* route = map ? map->find(id) : nullptr;
        if (!route) return;
        const_cast<ParameterRoute*>(route)->lastValue.store(x, std::memory_order_relaxed);
        deliverToTargets(*route, x, position);
        return;
    }
    const int32 bus = static_cast<int32>((id >> 12) & 0xFF);
    const int32 channel = static_cast<int32>((id >> 8) & 0xF);
    const int32 controller = static_cast<int32>(id & 0xFF);
    if (controller == 120 || controller == 121 || controller == 123) {
        Event e;
        std::memset(&e, 0, sizeof e);
        e.busIndex = bus;
        e.type = kEventController;
        ControllerEventBody& body = controllerBody(e);
        body.controller = static_cast<Korvane::int16>(controller);
        body.value = static_cast<Korvane::int16>(std::trunc(127.0 * x));
        body.channel = static_cast<Korvane::int16>(channel);
        blockEventList.addEvent(e);
    }
    if (bus < static_cast<int32>(monitors.size()) && monitors[static_cast<size_t>(bus)]) {
        MIDIMonitor& monitor = *monitors[static_cast<size_t>(bus)];
        monitor.setControllerValue(channel, controller,
                                   static_cast<float>(controllerParameterValue(controller, x, true)), position);
        Event sustain;
        std::memset(&sustain, 0, sizeof sustain);
        sustain.busIndex = bus;
        if (monitor.takeSustainChange(channel, sustain)) blockEventList.addEvent(sustain);
    }
    ParameterRouteMap* map = controllerRouteSlot.get();
    const ParameterRoute* route = map ? map->find(id) : nullptr;
    if (!route) return;
    const double value = controllerParameterValue(controller, x, false);
    const_cast<ParameterRoute*>(route)->lastValue.store(value, std::memory_order_relaxed);
    deliverToTargets(*route, value, position);
}

void Engine::deliverToTargets(const ParameterRoute& route, double x, int64 position) {
    for (const ParameterRouteTarget& target : route.targets) {
        const double y = target.map(x);
        for (ModuleProcessor* linked : target.linked) {
            linked->postParameterChange(this, target.parameterId, position, y, false);
            recordParameterChange(linked, target.parameterId, y);
        }
        if (target.processor) {
            target.processor->postParameterChange(this, target.parameterId, position, y, false);
            recordParameterChange(target.processor, target.parameterId, y);
        }
    }
}

void Engine::resetControllers(int32 bus, int32 channel, int64 position) {
    static constexpr struct {
        int32 controller;
        double value;
    } kResetValues[] = {{11, 1.0}, {1, 0.0},   {64, 0.0},  {65, 0.0},  {66, 0.0},
                        {67, 0.0}, {129, 0.5}, {128, 0.0}, {100, 1.0}, {101, 1.0}};
    for (const auto& r : kResetValues)
        routeParameter(midiControllerParamId(bus, channel, r.controller), r.value, position);
}

//------------------------------------------------------------------------------------------------------
// Writer side.

void Engine::postInstanceProcessor(ModuleProcessor* processor) {
    if (!processor || processor == instanceSlot.latest()) return;
    prepareTree(processor, !processor->isProcessing());
    processor->addRef();
    instanceSlot.post(processor);
}

void Engine::postPreviewProcessor(ModuleProcessor* processor) {
    if (processor == previewSlot.latest()) return;
    if (processor) {
        prepareTree(processor, true);
        processor->addRef();
    }
    previewSlot.post(processor);
}

void Engine::postControllerRoutes(ParameterRouteMap* map) {
    controllerRouteSlot.post(map);
}

void Engine::postHostRoutes(ParameterRouteMap* map) {
    hostRouteSlot.post(map);
}

int32 Engine::setProcessorParameter(ModuleProcessor* processor, uint32 id, double value) {
    if (!processor) return 1;
    if (processor == echoProcessor && id == echoId) return 0;
    if (ParameterRouteMap* map = hostRouteSlot.latest(); map && hostNotifier) {
        uint32 hostId = 0;
        const ParameterRouteTarget* target = nullptr;
        if (map->findHostId(processor, id, hostId, target) &&
            hostNotifier->notifyHostParameter(hostId, target->normalize(value)))
            return 1;
    }
    if (processor->handlesParameterDirectly(id)) {
        if (processor->prepareParameterValue(id, value)) processor->setParameter(id, value);
        return 1;
    }
    if (!processor->prepareParameterValue(id, value)) return 1;
    processor->addRef(); // held by the record
    ParameterChangeRing* ring = inputRingSlot.latest();
    if (ring && ring->push(processor, id, value)) return 1;
    // Full: a ring of twice the size takes over, with the records not yet read.
    auto* fresh = new ParameterChangeRing(ring ? ring->capacity() * 2 : 1024);
    if (ring) ring->copyUnreadTo(*fresh);
    delete inputRingSlot.takeBackPosted(); // the full ring when it was never taken
    inputRingSlot.post(fresh);
    fresh->push(processor, id, value);
    releaseLater.reserve(static_cast<int64>(fresh->capacity()) * 2);
    return 1;
}

bool Engine::postEvent(const Event& event) {
    if (postedEvents.push(event)) return true;
    droppedPostedEvents.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool Engine::recordParameterChange(ModuleProcessor* processor, uint32 id, double value) {
    ParameterChangeRing* ring = outputRingSlot.get();
    if (ring && processor && !ring->full()) {
        processor->addRef(); // held by the record; the idle pass drops it after reporting
        ring->push(processor, id, value);
        return true;
    }
    droppedReports.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void Engine::setParameterReport(ParameterReport report, void* context) {
    parameterReport = report;
    parameterReportContext = context;
}

void Engine::reportRecord(const ParameterChangeRecord& record) {
    if (!record.processor) return;
    if (parameterReport) {
        echoProcessor = record.processor;
        echoId = static_cast<uint32>(record.id);
        parameterReport(parameterReportContext, record.processor, echoId, record.value);
        echoProcessor = nullptr;
        echoId = 0;
    }
    record.processor->release();
}

void Engine::drainParameterChanges() {
    ParameterChangeRecord record;
    if (ParameterChangeRing* retired = outputRingSlot.takeBackRetired()) {
        while (retired->pop(record))
            reportRecord(record);
        delete retired;
    }
    ParameterChangeRing* current = outputRingSlot.get();
    if (!current) return;
    int32 read = 0;
    while (current->pop(record)) {
        ++read;
        reportRecord(record);
    }
    if (read > current->capacity() / 2 && outputRingSlot.latest() == current)
        outputRingSlot.post(new ParameterChangeRing(current->capacity() * 2));
}

void Engine::forgetProcessor(ModuleProcessor* processor) {
    ParameterChangeRing* rings[] = {inputRingSlot.latest(), inputRingSlot.get(), outputRingSlot.latest(),
                                    outputRingSlot.get()};
    for (int32 i = 0; i < 4; ++i) {
        if (!rings[i] || std::find(rings, rings + i, rings[i]) != rings + i) continue;
        for (int32 n = rings[i]->forget(processor); n > 0; --n)
            releaseOffThisThread(processor);
    }
}

//------------------------------------------------------------------------------------------------------
// Pending parameter work.

void Engine::queueParameterChange(ModuleProcessor* processor, uint32 id, double value) {
    queueProcessor(processor);
    int32 index = 0;
    if (Korvane::Qev::IParamValueQueue* q = processor->inputChanges().addParameterData(id, index))
        q->addPoint(0, value, index);
}

void Engine::queueProcessor(ModuleProcessor* processor) {
    processor->setEngine(this);
    const bool changed = processor->setChangesPending(true);
    if (!changed && !processor->pendingCancelled.load(std::memory_order_acquire)) return;
    if (processor->pendingCancelled.exchange(false, std::memory_order_acq_rel)) return; // still linked
    ModuleProcessor* head = pendingHead.load(std::memory_order_relaxed);
    do {
        processor->pendingNext = head;
    } while (!pendingHead.compare_exchange_weak(head, processor, std::memory_order_acq_rel));
}

void Engine::cancelQueuedProcessor(ModuleProcessor* processor) {
    if (processor->isChangesPending()) processor->pendingCancelled.store(true, std::memory_order_release);
}

//------------------------------------------------------------------------------------------------------
// Services.

void Engine::initialize() {
    initialized = true;
    monitors.resize(static_cast<size_t>(eventInputBusCount));
    for (auto& m : monitors)
        if (!m) m = std::make_unique<MIDIMonitor>();
}

void Engine::resizeScratchBuses(int32 n) {
    n = std::max(n, 0);
    while (static_cast<int32>(scratchBuses.size()) > n)
        scratchBuses.pop_back();
    while (static_cast<int32>(scratchBuses.size()) < n) {
        auto set = std::make_unique<ScratchBus>();
        set->samples = std::make_unique<float[]>(static_cast<size_t>(kScratchChannels) * kMaxChunk);
        for (int32 c = 0; c < kScratchChannels; ++c)
            set->channels[c] = set->samples.get() + static_cast<size_t>(c) * kMaxChunk;
        set->bus.numChannels = kScratchChannels;
        set->bus.silenceFlags = 0x3F;
        set->bus.channelBuffers32 = set->channels;
        scratchBuses.push_back(std::move(set));
    }
}

Korvane::Qev::AudioBusBuffers* Engine::getScratchBus(int32 index) {
    if (index < 0 || index >= static_cast<int32>(scratchBuses.size())) return nullptr;
    return &scratchBuses[static_cast<size_t>(index)]->bus;
}

void Engine::clearScratchBus(int32 index, int32 from, int32 count) {
    Korvane::Qev::AudioBusBuffers* bus = getScratchBus(index);
    if (!bus) return;
    from = std::clamp(from, 0, kMaxChunk);
    count = std::clamp(count, 0, kMaxChunk - from);
    for (int32 c = 0; c < kScratchChannels; ++c)
        if (!((bus->silenceFlags >> c) & 1u))
            std::memset(bus->channelBuffers32[c] + from, 0, sizeof(float) * static_cast<size_t>(count));
    bus->silenceFlags = 0x3F;
}

MIDIMonitor* Engine::getMidiMonitor(int32 index) {
    if (index < 0 || index >= static_cast<int32>(monitors.size())) return nullptr;
    return monitors[static_cast<size_t>(index)].get();
}

void Engine::setOutputBusActive(int32 index, bool state) {
    if (index < 0 || index >= 64) return;
    if (state)
        activeOutputMask |= uint64{1} << index;
    else
        activeOutputMask &= ~(uint64{1} << index);
}

void Engine::setupProcessing(const Korvane::Qev::ProcessSetup& newSetup, bool force) {
    // The rate of blocks that come without a host context.
    setProcessSampleRate(newSetup.rate);
    if (force || std::memcmp(&newSetup, &setup, sizeof setup) != 0) {
        setup = newSetup;
        if (ModuleProcessor* p = instanceSlot.latest()) applySetup(setup, p, true);
        if (ModuleProcessor* p = previewSlot.latest()) applySetup(setup, p, true);
    }
    setUp = true;
}

void Engine::setProcessing(bool state) {
    if (state == processing) return;
    if (ModuleProcessor* p = instanceSlot.latest()) applyState(state, p, true);
    if (ModuleProcessor* p = previewSlot.latest()) applyState(state, p, true);
    processing = state;
}

void Engine::addProcessHook(IMidiProcessHook* hook) {
    if (!hook) return;
    hook->addRef();
    hookMaster.push_back(hook);
    postHookCopy();
}

void Engine::removeProcessHook(IMidiProcessHook* hook) {
    auto it = std::remove(hookMaster.begin(), hookMaster.end(), hook);
    for (auto i = it; i != hookMaster.end(); ++i)
        (*i)->release();
    hookMaster.erase(it, hookMaster.end());
    postHookCopy();
}

void Engine::postHookCopy() {
    auto* copy = new MidiHookList;
    copy->hooks = hookMaster;
    for (IMidiProcessHook* h : copy->hooks)
        h->addRef();
    hookSlot.post(copy);
}

void Engine::postForIdle(Korvane::FUnknown* object) {
    if (!object) return;
    object->addRef();
    if (!deliveries.tryPush(object)) droppedReleases.fetch_add(1, std::memory_order_relaxed);
}

void Engine::setIdleDelivery(IdleDelivery callback) {
    idleDelivery = callback;
}

void Engine::idle() {
    inputRingSlot.disposeRetired();
    instanceSlot.disposeRetired();
    controllerRouteSlot.disposeRetired();
    hostRouteSlot.disposeRetired();
    hookSlot.disposeRetired();
    drainParameterChanges();
    if (ModuleProcessor* instance = instanceSlot.latest()) instance->disposeRetired();
    previewSlot.disposeRetired();
    if (ModuleProcessor* preview = previewSlot.latest()) preview->disposeRetired();
    ModuleProcessor* later = nullptr;
    while (releaseLater.pop(later))
        releaseHandedOver(later);
    if (ParameterChangeRing* ring = inputRingSlot.latest())
        releaseLater.reserve(static_cast<int64>(ring->capacity()) * 2 + 4096);
    Korvane::FUnknown* object = nullptr;
    while (deliveries.pop(object)) {
        if (idleDelivery)
            idleDelivery(object); // the callback owns the reference
        else
            object->release();
    }
    deliveries.reserve(64);
    // The voice filter pools are refilled here, off the audio thread, until the framework has an idle list.
    runVoiceFilterIdlePass();
}

//------------------------------------------------------------------------------------------------------
// Bringing a tree to the engine's setup and state.

void Engine::applySetupToOne(ModuleProcessor* p) {
    p->setEngine(this);
    Korvane::Qev::ProcessSetup copy = setup;
    p->setupProcessing(copy);
}

void Engine::applyStateToOne(ModuleProcessor* p, bool state) {
    p->setEngine(this);
    if (p->isProcessing() == state) return;
    if (state) {
        p->setActive(true);
        p->setProcessing(true);
    } else {
        p->setProcessing(false);
        p->setActive(false);
    }
}

void Engine::prepareOne(ModuleProcessor* p, bool state) {
    if (state && std::memcmp(&p->lastSetup(), &setup, sizeof setup) != 0) applySetupToOne(p);
    applyStateToOne(p, state);
}

template <class Visit> void Engine::walkTree(ModuleProcessor* p, bool recursive, Visit&& visit) {
    if (!p) return;
    visit(p);
    std::vector<ModuleProcessor*> children;
    p->collectTreeChildren(children, recursive);
    for (ModuleProcessor* child : children)
        walkTree(child, recursive, visit);
}

void Engine::applySetup(const Korvane::Qev::ProcessSetup& s, ModuleProcessor* p, bool recursive) {
    walkTree(p, recursive, [&](ModuleProcessor* m) {
        m->setEngine(this);
        Korvane::Qev::ProcessSetup copy = s;
        m->setupProcessing(copy);
    });
}

void Engine::applyState(bool state, ModuleProcessor* p, bool recursive) {
    walkTree(p, recursive, [&](ModuleProcessor* m) { applyStateToOne(m, state); });
}

void Engine::prepareProcessorTree(ModuleProcessor* p) {
    walkTree(p, true, [&](ModuleProcessor* m) { prepareOne(m, processing); });
}

void Engine::prepareProcessor(ModuleProcessor* p) {
    if (!p) return;
    applySetupToOne(p);
    if (processing) {
        p->setActive(true);
        p->setProcessing(true);
    }
}

void Engine::prepareTree(ModuleProcessor* p, bool apply) {
    if (!apply) {
        walkTree(p, true, [&](ModuleProcessor* m) { m->setEngine(this); });
        return;
    }
    applySetup(setup, p, true);
    applyState(processing, p, true);
}

} // namespace Ombrix
