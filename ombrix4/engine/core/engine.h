// The engine: the object the plug-in processor hands every audio block to. At the start of a block it takes
// in what other threads posted (processors, parameter changes, events, route maps, hooks), routes the host's
// parameter changes and MIDI-controller parameters, cuts blocks longer than 1024 samples into chunks, gives
// notes fresh note identifiers and internal copies, shows events to the MIDI process hooks and monitors, runs
// the instance and preview processors through their pre-process, process and post-process passes and
// measures the block. Beside that it keeps the process setup and processing state of its tree, the list of
// modules with pending parameter work, the idle pass that frees what the audio thread retired, and the
// process-wide registry of engines.
//
// Real time: process() and everything it calls neither allocates, frees, locks nor waits. Objects retired
// by the audio thread are disposed of by the writer side's next post or by the idle pass.
#pragma once

#include "base/core/lockfree/exchangeslot.h"
#include "base/core/lockfree/lockfreestack.h"
#include "ombrix4/engine/core/engineprocessdata.h"
#include "ombrix4/engine/core/parameterrings.h"
#include "ombrix4/engine/events/eventlist.h"
#include "ombrix4/engine/events/noteidtracker.h"
#include "ombrix4/engine/services/projecttimesimulator.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Ombrix {

class ModuleProcessor;
class MIDIMonitor;
class EngineContext;

// Something that looks at (and may change) every event of a block: the user interface's key and pad views.
class IMidiProcessHook : public Korvane::FUnknown {
public:
    static constexpr Korvane::FUID iid{0x6A1C03E2, 0x51B84F0D, 0x9E7B2C44, 0x0D3F8A21};
    // True: shown each event before the processors run; false: after them.
    virtual bool isPreProcessHook() = 0;
    virtual void processEvent(EngineProcessData& data, Korvane::Qev::Event& event) = 0;

protected:
    ~IMidiProcessHook() = default;
};

// Takes engine-side changes of parameters that a host parameter targets, so that the host sends them back
// as automation; answers true when it took the change.
class IHostParameterNotifier : public Korvane::FUnknown {
public:
    static constexpr Korvane::FUID iid{0x2B7E4D10, 0x8C4A4E91, 0xA3D65F07, 0x71C2E9B4};
    virtual bool notifyHostParameter(uint32 hostId, double normalized) = 0;

protected:
    ~IHostParameterNotifier() = default;
};

// A copy of the hook list as the audio thread reads it; holds a reference on each hook.
struct MidiHookList {
    std::vector<IMidiProcessHook*> hooks;
    ~MidiHookList();
};

struct ReleaseProcessor {
    void operator()(ModuleProcessor* p) const;
};

class Engine : public Korvane::FUnknown {
public:
    static constexpr Korvane::FUID iid{0x4E2F6B19, 0x0A7C4D3E, 0x8F1B6C52, 0xD94E7A03};
    static constexpr int32 kMaxChunk = 1024;
    static constexpr int32 kMaxChunkBuses = 16;
    static constexpr int32 kMaxChunkChannels = 6;
    static constexpr int32 kPendingBudget = 64;
    // Event nodes the engine keeps ready in the process-wide pool for its blocks.
    static constexpr int64 kReservedEventNodes = 8192;

    // eventInputBuses sizes the MIDI monitors at initialize.
    explicit Engine(int32 eventInputBuses = 1);

    // FUnknown, then process (the engine's table order).
    tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    // One host block (audio thread). 0 when suspended; else the result of the core pass (uncut) or the
    // first non-zero chunk result.
    virtual int32 process(Korvane::Qev::ProcessData& data);
    virtual void setHostParameterNotifier(IHostParameterNotifier* notifier);

    // Lifecycle and services (host or user-interface thread).
    void initialize();
    void setupProcessing(const Korvane::Qev::ProcessSetup& setup, bool force);
    void setProcessing(bool state);
    void setOutputBusActive(int32 index, bool state);
    void setLoadState(int32 word) { loadState.store(word, std::memory_order_release); }
    void setHostDriven() { hostDriven = true; }
    bool isHostDriven() const { return hostDriven && setup.splblk <= kMaxChunk; }
    MIDIMonitor* getMidiMonitor(int32 index);
    const Korvane::Qev::ProcessSetup& getProcessSetup() const { return setup; }
    bool isProcessing() const { return processing; }
    uint64 getActiveOutputMask() const { return activeOutputMask; }

    // Shared scratch buses, one set per core index: 6 channels of 1024 samples, made at construction so that
    // no processor allocates in the block.
    static constexpr int32 kScratchChannels = 6;
    Korvane::Qev::AudioBusBuffers* getScratchBus(int32 index);
    // Zeroes count samples from `from` in every channel of the set whose silence bit is clear, then marks
    // all six channels silent.
    void clearScratchBus(int32 index, int32 from, int32 count);
    // Resizes the scratch bus sets (sets beyond n are freed from the end, missing ones added).
    void resizeScratchBuses(int32 n);

    // Voice counters, changed by the threads that start and end voices.
    void addVoices(int32 n) { activeVoices.fetch_add(n, std::memory_order_relaxed); }
    void addSampleVoices(int32 n) { activeSampleVoices.fetch_add(n, std::memory_order_relaxed); }
    void addSampleChannels(int32 n) { activeSampleChannels.fetch_add(n, std::memory_order_relaxed); }
    int32 getActiveVoices() const { return activeVoices.load(std::memory_order_relaxed); }
    int32 getActiveSampleVoices() const { return activeSampleVoices.load(std::memory_order_relaxed); }
    int32 getActiveSampleChannels() const { return activeSampleChannels.load(std::memory_order_relaxed); }

    // Writer side of the intake.
    void postInstanceProcessor(ModuleProcessor* processor);
    void postPreviewProcessor(ModuleProcessor* processor);
    void postControllerRoutes(ParameterRouteMap* map);
    void postHostRoutes(ParameterRouteMap* map);
    // Documents change a processor's parameter through here; 0 when it is the echo of the change being
    // reported, else 1.
    int32 setProcessorParameter(ModuleProcessor* processor, uint32 id, double value);
    // False when the posted-event ring is full (the event is dropped).
    bool postEvent(const Korvane::Qev::Event& event);
    // Audio side: records a change a module made itself, for the user interface; false when dropped.
    bool recordParameterChange(ModuleProcessor* processor, uint32 id, double value);
    // Idle side: reports the recorded changes to the modules' controllers.
    void drainParameterChanges();
    // A module leaving the tree: unread ring records naming it are voided.
    void forgetProcessor(ModuleProcessor* processor);

    // Pending parameter work.
    void queueParameterChange(ModuleProcessor* processor, uint32 id, double value);
    void queueProcessor(ModuleProcessor* processor);
    void cancelQueuedProcessor(ModuleProcessor* processor);

    // Hooks (user-interface thread).
    void addProcessHook(IMidiProcessHook* hook);
    void removeProcessHook(IMidiProcessHook* hook);

    // Audio thread to idle pass: the object gets a reference and reaches the delivery callback.
    void postForIdle(Korvane::FUnknown* object);
    using IdleDelivery = void (*)(Korvane::FUnknown* object);
    static void setIdleDelivery(IdleDelivery callback);

    // User-interface thread: frees what the audio thread retired, reports recorded changes.
    void idle();

    // The setter of a parameter change's report: what the controller side answers to (tests and the
    // plug-in controller install it); null reports nothing.
    using ParameterReport = void (*)(void* context, ModuleProcessor* processor, uint32 id, double value);
    void setParameterReport(ParameterReport report, void* context);

    // Set by the instance processor's pre-process.
    void setNoteOffVelocityOption(bool on) { noteOffVelocityOption = on; }
    void setNrpnFlag(bool on) { nrpnFlag = on; }

    // The context of this engine's module processors (host application, class creation); through it a
    // module finds its engine. Owned by the engine; callers that keep it add a reference.
    EngineContext* getEngineContext() const { return engineContext; }

    // The running musical time of the players: updated before and advanced after the processors of every
    // block or chunk; blocks without a host context get its simulated context.
    ProjectTimeSimulator& projectTimeSimulator() { return timeSimulator; }

    // Read-outs.
    int64 getSamplesProcessed() const { return samplesProcessed; }
    float getEngineLoad() const { return engineLoad.load(std::memory_order_relaxed); }
    NoteIdTracker& noteIdTracker() { return noteIds; }
    EventList& blockEvents() { return blockEventList; }
    float lastNoteOnVelocity(int32 pitch) const { return pitch >= 0 && pitch < 128 ? lastVelocity[pitch] : 0.0f; }
    ModuleProcessor* currentInstance() const { return instanceSlot.get(); }
    ModuleProcessor* latestInstance() const { return instanceSlot.latest(); }
    // Events the posted-event ring refused, and parameter records the output ring dropped.
    int64 getDroppedPostedEvents() const { return droppedPostedEvents.load(); }
    int64 getDroppedReports() const { return droppedReports.load(); }

    // Suspension while the number of cores changes.
    void setSuspended(bool on) { suspended.store(on, std::memory_order_release); }
    bool wasSuspensionSeen() const { return suspensionSeen.load(std::memory_order_acquire); }
    void clearSuspensionSeen() { suspensionSeen.store(false, std::memory_order_release); }

    // Controller reset of one channel (the values of controller 121), at the given position.
    void resetControllers(int32 bus, int32 channel, int64 position);
    // Routes one parameter value: a host parameter or, inside the MIDI range, a controller.
    void routeParameter(uint32 id, double x, int64 position);

    // The engines alive in the process.
    static int32 registeredEngineCount();

    // The instance processor's ids of MIDI-controller parameters: 0x1000000 + bus*0x1000 + channel*0x100 +
    // controller.
    static constexpr uint32 kMidiParamFirst = 0x1000000;
    static constexpr uint32 kMidiParamLast = 0x10FFFFF;
    static uint32 midiControllerParamId(int32 bus, int32 channel, int32 controller) {
        return kMidiParamFirst + static_cast<uint32>(bus) * 0x1000u + static_cast<uint32>(channel) * 0x100u +
               static_cast<uint32>(controller);
    }

    // Walks that bring a processor tree to the engine's setup and processing state (off the audio thread).
    void applySetup(const Korvane::Qev::ProcessSetup& setup, ModuleProcessor* processor, bool recursive);
    void applyState(bool state, ModuleProcessor* processor, bool recursive);
    void prepareProcessorTree(ModuleProcessor* processor);
    void prepareProcessor(ModuleProcessor* processor);

    // References the audio thread could not hand to the idle pass (its reserve was used up); those objects
    // are kept alive rather than freed on the audio thread.
    int64 getDroppedReleases() const { return droppedReleases.load(); }

protected:
    virtual ~Engine();

private:
    void intake(Korvane::Qev::ProcessData& data);
    void readInputRing(ParameterChangeRing* ring);
    // Drops a reference without ever freeing on the audio thread: there it goes to the idle pass.
    void releaseOffThisThread(ModuleProcessor* processor);
    // Audio thread: one reference of the processor to the idle pass (counted as dropped, and kept, when the
    // hand-over stack has no node left).
    void handOffRelease(ModuleProcessor* processor);
    // Idle side: drops every reference the processor owes.
    static void releaseHandedOver(ModuleProcessor* processor);
    void routeHostChanges(Korvane::Qev::ProcessData& data, int32 first, int32 count, int64 blockStart);
    void renumberNotes();
    int32 corePass(EngineProcessData& b);
    void eventPass(EngineProcessData& b);
    int32 processCut(Korvane::Qev::ProcessData& data);
    void deliverToTargets(const ParameterRoute& route, double x, int64 position);
    void reportRecord(const ParameterChangeRecord& record);
    void drainPendingList(EngineProcessData& b);
    void postHookCopy();
    void applySetupToOne(ModuleProcessor* p);
    void applyStateToOne(ModuleProcessor* p, bool state);
    void prepareOne(ModuleProcessor* p, bool state);
    void prepareTree(ModuleProcessor* p, bool apply);
    template <class Visit> void walkTree(ModuleProcessor* p, bool recursive, Visit&& visit);

    std::atomic<int32> refCount{1};

    Korvane::ExchangeSlot<ModuleProcessor, ReleaseProcessor> instanceSlot;
    Korvane::ExchangeSlot<ModuleProcessor, ReleaseProcessor> previewSlot;
    Korvane::ExchangeSlot<ParameterChangeRing, Korvane::DeleteDisposer> inputRingSlot;
    Korvane::ExchangeSlot<ParameterChangeRing, Korvane::DeleteDisposer> outputRingSlot;
    Korvane::ExchangeSlot<ParameterRouteMap, Korvane::DeleteDisposer> controllerRouteSlot;
    Korvane::ExchangeSlot<ParameterRouteMap, Korvane::DeleteDisposer> hostRouteSlot;
    Korvane::ExchangeSlot<MidiHookList, Korvane::DeleteDisposer> hookSlot;
    PostedEventRing postedEvents;

    EngineProcessData blockData;
    EngineProcessData chunkData;
    EventList blockEventList;
    EventList heldEventList;
    EventList heldBackForChunks; // the intake's events while a long block runs chunk by chunk
    bool heldEventsSkip = false;
    std::atomic<int32> loadState{2};
    std::atomic<bool> suspended{false};
    std::atomic<bool> suspensionSeen{false};
    int64 samplesProcessed = 0;
    int64 blockStartTime = 0;
    float lastVelocity[128] = {};
    bool noteOffVelocityOption = false;
    bool nrpnFlag = false;
    NoteIdTracker noteIds{false};
    ProjectTimeSimulator timeSimulator;
    std::vector<std::unique_ptr<MIDIMonitor>> monitors;
    int32 eventInputBusCount;

    // Pending-parameter list: many pushers (audio and slave threads), one popper (the audio thread).
    std::atomic<ModuleProcessor*> pendingHead{nullptr};

    struct LoadEntry {
        int64 ticks = 0;
        int32 samples = 0;
    };
    LoadEntry loadWindow[3];
    int32 loadIndex = 0;
    std::atomic<float> engineLoad{0.0f};

    Korvane::Qev::ProcessSetup setup{0, Korvane::Qev::kSample32, 1024, 0, 44100.0};
    bool processing = false;
    bool setUp = false;
    bool initialized = false;
    bool hostDriven = false;
    uint64 activeOutputMask = 0;
    IHostParameterNotifier* hostNotifier = nullptr;
    EngineContext* engineContext = nullptr;
    std::vector<IMidiProcessHook*> hookMaster;

    // Echo guard: the change being reported to a controller.
    ModuleProcessor* echoProcessor = nullptr;
    uint32 echoId = 0;
    ParameterReport parameterReport = nullptr;
    void* parameterReportContext = nullptr;

    // Audio thread to idle pass.
    Korvane::TLockFreeStack<Korvane::FUnknown*> deliveries{64};
    // Processors whose last reference the audio thread would have dropped: released by the idle pass.
    Korvane::TLockFreeStack<ModuleProcessor*> releaseLater{1024};

    std::atomic<int64> droppedPostedEvents{0};
    struct ScratchBus {
        Korvane::Qev::AudioBusBuffers bus{};
        float* channels[kScratchChannels] = {};
        std::unique_ptr<float[]> samples;
    };
    std::vector<std::unique_ptr<ScratchBus>> scratchBuses;
    std::atomic<int32> activeVoices{0};
    std::atomic<int32> activeSampleVoices{0};
    std::atomic<int32> activeSampleChannels{0};
    std::atomic<int64> droppedReports{0};
    std::atomic<int64> droppedReleases{0};
};

} // namespace Ombrix
