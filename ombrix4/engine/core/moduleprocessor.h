// The base of every processor of the engine's tree (instance, slot, program, layer, bus, zone, MIDI module,
// effect). It is a plug-in-kit audio processor, so the engine's own building blocks and hosted effects share
// one processing interface, but the engine drives it through its own operations with the engine's per-block
// data. The base owns what every module shares: its two parameter-change lists, its link into the engine's
// list of modules with pending parameter work, its parent, its buffers and event lists, the solo count of
// its subtree and the guard that keeps it from being processed twice in one block.
//
// The run-time class stays the kit's "AudioEffect".
#pragma once

#include "base/core/object/fuid.h"
#include "base/plugininterface/processor/audioeffect.h"
#include "ombrix4/engine/core/engineprocessdata.h"
#include "ombrix4/engine/paramqueues/parameterchanges.h"

#include <atomic>
#include <vector>

namespace Ombrix {

class Engine;
class EventList;
class ZoneManager;
class KeyMap;
class QuickControlAssignments;
class ModuleParameterTable;
class ComponentBase;

// What connectBuffers takes: the process data it belongs to, the input and output audio buses, the output
// and input event lists and one further pointer.
struct ConnectionRecord {
    EngineProcessData* data = nullptr;
    Korvane::Qev::AudioBusBuffers* input = nullptr;
    Korvane::Qev::AudioBusBuffers* output = nullptr;
    EventList* outputEvents = nullptr;
    EventList* inputEvents = nullptr;
    void* extra = nullptr;
};

class ModuleProcessor : public Korvane::Qev::AudioEffect {
public:
    ModuleProcessor();
    ~ModuleProcessor() override;

    // Plug-in kit side.
    // The kit's: keeps the host context.
    tresult initialize(Korvane::FUnknown* context) override;
    tresult terminate() override;
    tresult setActive(bool state) override;
    // Reads the module parameter stream written by the document side. The whole stream is read and checked
    // before anything is applied, so a refused stream leaves the module as it was: invalid argument for
    // another version (or no stream), -1000 for more than kMaxStateEntries entries, the stream's error (or
    // kResultFalse) for a short read. Plain values go to setParameterFromState, data values to
    // setParameterData.
    tresult setState(Korvane::IBStream* state) override;
    // The last release while a host context is still held terminates the module first.
    Korvane::uint32 release() override;
    // The kit's; on success the sample period follows the rate.
    tresult setupProcessing(Korvane::Qev::ProcessSetup& setup) override;
    // Keeps the state; answers not implemented (the kit's default answer).
    tresult setProcessing(bool state) override;
    // Driven as a plain plug-in: a fresh engine record around the host's data, the module's own change lists.
    tresult process(Korvane::Qev::ProcessData& data) override;
    Korvane::uint32 getLatencySamples() override { return 0; }
    Korvane::uint32 getTailSamples() override { return 0; }

    // The module's own operations, in this order.
    virtual void* prepareChildren(EngineProcessData& data, int32 mode);
    virtual QuickControlAssignments* getQuickControlAssignments();
    // The module owns the set and deletes it when it goes.
    virtual void setQuickControlAssignments(QuickControlAssignments* set);
    virtual int32 setZoneManager(ZoneManager* manager);
    virtual int32 connectBuffers(const ConnectionRecord& connection);
    virtual void preProcess(EngineProcessData& data);
    virtual int32 process(EngineProcessData& data) = 0;
    // 1 (nothing done) when this block position was processed already; else applies the module's own
    // queued changes and answers 0.
    virtual int32 applyPendingParameterChanges(EngineProcessData& data);
    virtual void postProcess(EngineProcessData& data);
    virtual void reset();
    virtual void disposeRetired();
    virtual void takePosted();
    // Applies the last point of every queue of the data's input changes; answers the block's sample count.
    virtual int32 applyParameterChanges(EngineProcessData& data);
    virtual void reportOutputParameterChanges(EngineProcessData& data);
    virtual bool handlesParameterDirectly(uint32 id);
    virtual void setParameter(uint32 id, double value);
    virtual double getParameter(uint32 id);
    // Data-valued parameter: a shared component that does not hold this data as its default is first replaced
    // by a private copy; the component then reads the data for the identifier's lower 16 bits.
    virtual void setParameterData(uint32 id, Korvane::IBStream* stream);
    // The component writes the data; -1 when there is no table or component.
    virtual int32 getParameterData(uint32 id, Korvane::IBStream* stream);
    virtual bool prepareParameterValue(uint32 id, double value);
    // Queues the change for this module with the engine (a point at offset 0 of its input changes).
    virtual void postParameterChange(Engine* engine, uint32 id, int64 position, double value, bool fromQueue);
    virtual double mapToParameter(uint32 id, double value);
    virtual double mapFromParameter(uint32 id, double value);
    virtual bool isIdle();
    virtual void clearIdleState();
    virtual void setParent(ModuleProcessor* parent);
    virtual bool needsProcessing(int32 bypassBits);
    virtual bool wantsMultiCore();
    virtual void stopVoices();
    virtual const ModuleParameterTable* getParameterTable();

    // The module's parameter-holding components, indexed by component index (the array is the subclass's;
    // the base deletes the components that are not shared when it goes).
    void setComponents(Ombrix::ComponentBase** array, int32 count);
    // The component of a group (null when none); the same for an identifier's group, with the identifier's
    // lower 16 bits written to index.
    Ombrix::ComponentBase* getComponent(int32 group) const;
    Ombrix::ComponentBase* getComponentOf(uint32 id, int32& index) const;
    // The component of a group, first replaced by a private copy when it is the shared default one.
    Ombrix::ComponentBase* getPrivateComponent(int32 group);
    bool componentsWereReplaced() const { return componentsReplaced; }

    static constexpr int32 kMaxStateEntries = 4096;
    static constexpr tresult kTooManyStateEntries = -1000;
    // Value restored from a state: set only when prepareParameterValue says it must be (a value equal to the
    // default of a shared component leaves it shared).
    void setParameterFromState(uint32 id, double value);
    // The value passes through the quick-control set's bending first (when there is one).
    void setParameterWithAssignments(uint32 id, double value);

    bool isUnprocessed(const EngineProcessData& data) const { return data.blockPosition() >= processedUpTo; }
    void markProcessed(const EngineProcessData& data) { processedUpTo = data.blockPosition() + data.numSamples; }
    bool isBehind(const EngineProcessData& data) const { return processedUpTo < data.samplePosition; }
    int64 getProcessedUpTo() const { return processedUpTo; }

    // Solo: keeps it and moves the solo count of this processor and every ancestor; true when it changed.
    bool setSolo(bool on);
    int32 getSoloCount() const { return soloCount; }
    ModuleProcessor* getParent() const { return parent; }
    ZoneManager* getZoneManager() const { return zoneManager; }

    // The engine's pending list: the module holds one extra reference while it is queued.
    bool setChangesPending(bool on);
    bool isChangesPending() const { return changesPending.load(std::memory_order_acquire); }
    // Audio side: clears the queued state without dropping its reference (true when it was set); the engine
    // hands that reference to its idle pass, so that the audio thread never frees the module.
    bool clearChangesPendingKeepReference() { return changesPending.exchange(false, std::memory_order_acq_rel); }

    // Set by the document that drives the processor: the identifier of its parameter proxy and its own
    // identifier (voices, conditions and scripts find the document of a processor by the second).
    void setDocumentId(const Korvane::FUID& id) { documentId = id; }
    const Korvane::FUID& getDocumentId() const { return documentId; }
    void setOwnerId(const Korvane::FUID& id) { ownerId = id; }
    const Korvane::FUID& getOwnerId() const { return ownerId; }

    // The processors directly below this one that the engine's set-up and state walks reach, in walk order;
    // recursive: whether the walk goes below containers' own modules. Off the audio thread.
    virtual void collectTreeChildren(std::vector<ModuleProcessor*>& children, bool recursive);

    const Korvane::Qev::AudioBusBuffers* getOutputBus() const { return outputBus; }
    EventList* getOutputEvents() const { return outputEvents; }
    ParameterChanges& inputChanges() { return inChanges; }
    ParameterChanges& outputChanges() { return outChanges; }
    bool isProcessing() const { return processing; }
    bool isTerminated() const { return terminated.load(std::memory_order_acquire); }
    void setChangesBlocked(bool on) { changesBlocked = on; }
    void setEngine(Engine* e) { engine.store(e, std::memory_order_relaxed); }
    Engine* getEngine() const { return engine.load(std::memory_order_relaxed); }
    const Korvane::Qev::ProcessSetup& lastSetup() const { return processSetup; }

    // The link through which a zone manager lists the module (one list at a time), and the bytes it reads:
    // listed while in one of its lists, finished when the module has nothing left to do.
    ModuleProcessor* zoneListPrev = nullptr;
    ModuleProcessor* zoneListNext = nullptr;
    bool finished = false;
    // A MIDI module that feeds zones: its own key map (owned, freed with the module) and the second link,
    // through which the zone manager lists it as a note source.
    KeyMap* keyMap = nullptr;
    ModuleProcessor* noteSourcePrev = nullptr;
    ModuleProcessor* noteSourceNext = nullptr;

    // Links of the engine's lock-free list of modules with pending parameter work (only the engine uses them).
    ModuleProcessor* pendingNext = nullptr;
    std::atomic<bool> pendingCancelled{false};
    // References the audio thread handed to the idle pass and the idle pass has not yet dropped; the
    // processor waits on the engine's hand-over stack once however many it owes.
    std::atomic<Korvane::int32> releasesOwed{0};
    std::atomic<bool> pendingHandled{false};
    bool detachRequested = false;
    bool listed = false;

protected:
    ParameterChanges inChanges;
    ParameterChanges outChanges;
    int64 processedUpTo = 0;
    ZoneManager* zoneManager = nullptr;
    ModuleProcessor* parent = nullptr;
    QuickControlAssignments* quickControls = nullptr;
    EventList* inputEvents = nullptr;
    EventList* outputEvents = nullptr;
    Korvane::Qev::AudioBusBuffers* inputBus = nullptr;
    Korvane::Qev::AudioBusBuffers* outputBus = nullptr;
    void* connectionExtra = nullptr;
    double samplePeriod = 1.0 / 44100.0;
    Korvane::FUID documentId;
    Korvane::FUID ownerId;
    // The engine the module reports to (set when it is queued or placed; read and written from the editing
    // side and the audio thread).
    std::atomic<Engine*> engine{nullptr};
    Ombrix::ComponentBase** components = nullptr;
    int32 componentCount = 0;
    bool componentsReplaced = false;
    int32 soloCount = 0;
    bool mute = false;
    bool solo = false;
    bool changesBlocked = false;
    std::atomic<bool> terminated{false};
    std::atomic<bool> changesPending{false};
    bool processing = false;
};

// A module with speaker arrangements for its input and output (both stereo at construction); the base of the
// MIDI and effect module processors.
class QevModuleProcessor : public ModuleProcessor {
public:
    static constexpr Korvane::Qev::SpeakerArrangement kStereo = 3;

    virtual void setArrangements(Korvane::Qev::SpeakerArrangement input, Korvane::Qev::SpeakerArrangement output) {
        inputArrangement = input;
        outputArrangement = output;
    }
    virtual Korvane::Qev::SpeakerArrangement getOutputArrangement() { return outputArrangement; }
    virtual Korvane::Qev::SpeakerArrangement getInputArrangement() { return inputArrangement; }
    using ModuleProcessor::process;
    // Does nothing; the concrete modules process.
    int32 process(EngineProcessData&) override { return 1; }

protected:
    Korvane::Qev::SpeakerArrangement inputArrangement = kStereo;
    Korvane::Qev::SpeakerArrangement outputArrangement = kStereo;
};

} // namespace Ombrix
