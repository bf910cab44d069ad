#include "ombrix4/engine/processors/instanceprocessor.h"

#include "ombrix4/engine/core/engine.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"
#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/processors/slotprocessor.h"
#include "ombrix4/engine/ramsave/ramsavedata.h"
#include "ombrix4/engine/voices/voicedatapool.h"
#include "ombrix4/engine/voices/voiceresources.h"

#include <cmath>
#include <cstring>

namespace Ombrix {
namespace {

struct InstanceParameterTypes {
    ParameterTypedBLevelFloat volume{-96.0, 12.0, u"dB", u"%.1f"};
    ParameterTypeFloat tune{-100.0, 100.0, u"cent", u"%.0f"};
    ParameterTypeInt maxVoices{1, 1024, u"", u"%.0f"};
    ParameterTypeInt maxCPU{10, 100, u"", u"%.0f"};
    ParameterTypeInt soloCount{0, 5000, u"", u"%.0f"};
    ParameterTypeOffOn offOn;
    ParameterTypeInt fadeOut{5, 100, u"", u"%.0f"};
    ParameterTypeIntWithMinText latchController{-1, 255, u"", u"%.0f", u"-"};
    ParameterTypeMask mask;
    ParameterTypeRAMSaveData ramSaveData;
};

const InstanceParameterTypes& instanceTypes() {
    static const InstanceParameterTypes types;
    return types;
}

} // namespace

const ParameterType* InstanceProcessor::getInstanceParameterType(uint32 id) {
    const InstanceParameterTypes& t = instanceTypes();
    switch (id) {
    case kVolume:
        return &t.volume;
    case kTune:
        return &t.tune;
    case kMaxVoices:
        return &t.maxVoices;
    case kMaxCPU:
        return &t.maxCPU;
    case kZoneSoloCount:
    case kLayerSoloCount:
    case kSlotSoloCount:
        return &t.soloCount;
    case kVoiceFadeOut:
        return &t.fadeOut;
    case kLatchResetController:
        return &t.latchController;
    case kEcoMode:
    case kHoldReset:
    case kNoteOnVelToNoteOff:
    case kEnableNRPN:
    case kMidiReset:
    case kBypass:
        return &t.offOn;
    case kBypassMask:
        return &t.mask;
    case kRAMSaveData:
        return &t.ramSaveData;
    default:
        return nullptr;
    }
}

const ModuleParameterTable* InstanceProcessor::getParameterTable() {
    struct Row {
        uint32 id;
        const char16* title;
        const char8* name;
        double defaultValue;
        uint32 flags;
    };
    static const Row rows[] = {
        {kVolume, u"Volume", "Vol", 0.5, 0},
        {kTune, u"Tune", "Tune", 0.5, 0},
        {kMaxVoices, u"MaxVoices", "MaxVoices", 127.0 / 1023.0, 0},
        {kMaxCPU, u"MaxCPU", "MaxCPU", 8.0 / 9.0, 0},
        {kZoneSoloCount, u"ZoneSoloCount", "ZoneSoloCount", 0, 0},
        {kLayerSoloCount, u"LayerSoloCount", "LayerSoloCount", 0, 0},
        {kSlotSoloCount, u"SlotSoloCount", "SlotSoloCount", 0, 0},
        {kEcoMode, u"Eco Mode", "EcoMode", 0, 0},
        {kVoiceFadeOut, u"Hard Steal Time", "VoiceFadeOut", 0, 0},
        {kLatchResetController, u"Latch Controller", "LatchResetController", 0, 0},
        {kHoldReset, u"Latch Reset", "HoldReset", 0, 0},
        {kNoteOnVelToNoteOff, u"Note On To Note Off Velocity", "NoteOnVelToNoteOff", 0, 0},
        {kEnableNRPN, u"Enable NRPN", "EnableNRPN", 0, 0},
        {kMidiReset, u"MidiReset", "MidiReset", 0, 0},
        {kBypass, u"Bypass", "Bypass", 0, ModuleParameterDefinition::kBypass},
        {kBypassMask, u"BypassMask", "BypassMask", 0, 0},
        {kRAMSaveData, u"RAM save data", "RAMSaveData", 0, ModuleParameterDefinition::kDataValued},
    };
    static constexpr int32 kCount = static_cast<int32>(sizeof rows / sizeof rows[0]);
    static ModuleParameterDefinition definitions[kCount];
    static ModuleParameterTable table;
    static const bool built = [] {
        for (int32 i = 0; i < kCount; ++i)
            initParameterDefinition(definitions[i], rows[i].id, rows[i].title, rows[i].name,
                                    getInstanceParameterType(rows[i].id), rows[i].defaultValue, 0.0, 0, rows[i].flags);
        table.addDefinitions(definitions, kCount);
        table.finish();
        return true;
    }();
    (void)built;
    return &table;
}

InstanceProcessor::InstanceProcessor()
    : voicePool(new VoiceDataPool(128)), voiceLimiter(new VoiceResourceLimiter(voicePool)),
      allocPool(new AllocDataPool) {
    instanceTypes();
}

InstanceProcessor::~InstanceProcessor() {
    allocPool->release();
    voiceLimiter->release();
    voicePool->release();
}

int32 InstanceProcessor::getVoicesInUse() const {
    return voicePool->getVoicesInUse();
}

void InstanceProcessor::resetVoicePeak() {
    voicePool->setPeakInUse(0);
}

void InstanceProcessor::setParameter(uint32 id, double value) {
    const ParameterType* type = getInstanceParameterType(id);
    const double plain = type ? type->toPlain(value) : 0.0;
    switch (id) {
    case kVolume:
        volumeValue = static_cast<float>(value);
        volumeGain = static_cast<float>(std::pow(10.0, plain / 20.0));
        break;
    case kTune:
        tuneCents = plain;
        tuneRatio = std::pow(2.0, plain / 1200.0);
        break;
    case kLatchResetController:
        latchResetController = static_cast<int32>(plain);
        break;
    case kHoldReset:
        holdResetRequest = true;
        break;
    case kEcoMode:
        ecoMode = value >= 0.5;
        break;
    case kNoteOnVelToNoteOff:
        noteOffVelocityFromNoteOn = value >= 0.5;
        break;
    case kEnableNRPN:
        nrpnEnabled = value >= 0.5;
        break;
    case kBypassMask:
        bypassMask = static_cast<int32>(plain);
        break;
    case kMaxVoices:
        voicePool->setVoiceCount(static_cast<int32>(plain));
        break;
    case kMaxCPU:
        voiceLimiter->setLoadThreshold(static_cast<float>(plain * 0.01));
        break;
    case kVoiceFadeOut:
        voiceLimiter->hardStealTime = plain;
        break;
    default: // solo counts, MIDI reset, bypass and RAM save data are carried as values only
        break;
    }
}

bool InstanceProcessor::insertSlot(int32 index, SlotProcessor* slot) {
    if (!slot || index < 0 || index > slots.getCount()) return false;
    slot->setParent(this);
    if (slot->isSoloed()) changeSoloedSlotCount(1);
    return slots.insertAt(index, slot);
}

bool InstanceProcessor::removeSlot(int32 index) {
    SlotProcessor* slot = slots.getLatest(index);
    if (!slot) return false;
    slot->setParent(nullptr);
    if (slot->isSoloed()) changeSoloedSlotCount(-1);
    return slots.removeAt(index);
}

bool InstanceProcessor::moveSlot(int32 from, int32 to) {
    if (from == to) return true;
    SlotProcessor* slot = slots.getLatest(from);
    if (!slot || to < 0 || to > slots.getCount()) return false;
    slot->addRef();
    slots.removeAt(from);
    const bool done = slots.insertAt(from < to ? to - 1 : to, slot);
    slot->release();
    return done;
}

void InstanceProcessor::collectTreeChildren(std::vector<ModuleProcessor*>& children, bool) {
    for (int32 i = 0; i < slots.getCount(); ++i)
        if (SlotProcessor* slot = slots.getLatest(i)) children.push_back(slot);
}

void InstanceProcessor::preProcess(EngineProcessData& data) {
    for (int32 b = 0; b < data.numOutputs && data.outputs; ++b) {
        Korvane::Qev::AudioBusBuffers& bus = data.outputs[b];
        for (int32 c = 0; c < bus.numChannels && bus.channelBuffers32; ++c)
            if (!((bus.silenceFlags >> c) & 1u) && bus.channelBuffers32[c])
                std::memset(bus.channelBuffers32[c], 0, sizeof(float) * static_cast<size_t>(data.numSamples));
        bus.silenceFlags = bus.numChannels >= 64 ? ~uint64{0} : (uint64{1} << bus.numChannels) - 1;
    }
    const int32 count = slots.getProcessingCount();
    const int32 last = getLastActiveSlot();
    for (int32 i = 0; i <= last && i < count; ++i)
        slots.getProcessing(i)->preProcess(data);
    voiceLimiter->checkLoad(data.engine ? data.engine->getEngineLoad() : 0.0f, data.processMode);
    if (data.engine) {
        data.engine->setNoteOffVelocityOption(noteOffVelocityFromNoteOn);
        data.engine->setNrpnFlag(nrpnEnabled);
    }
}

int32 InstanceProcessor::process(EngineProcessData& data) {
    if (data.stage == 3) return 0; // the finishing job runs only the buses, which this instance does not hold

    pitch.ratio = tuneRatio;
    if (data.pitchContext && data.pitchContext != &pitch) pitch.combineWith(*data.pitchContext);
    data.pitchContext = &pitch;

    data.slotSoloActive = getSoloedSlotCount() > 0;
    data.instanceSoloActive = soloCount > 0;
    data.holdReset = holdResetRequest;
    holdResetRequest = false;
    data.latchResetController = latchResetController;
    data.ecoMode = ecoMode;
    data.noteOffVelocityFromNoteOn = noteOffVelocityFromNoteOn;
    data.nrpnEnabled = data.nrpnEnabled || nrpnEnabled;
    data.instance = this;
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    applyParameterChanges(data); // a hold reset asked for here reaches the next block

    const int32 result = processContent(data);
    markProcessed(data);
    return result;
}

int32 InstanceProcessor::processContent(EngineProcessData& data) {
    const int32 count = slots.getProcessingCount();
    const int32 last = getLastActiveSlot();
    for (int32 i = 0; i <= last && i < count; ++i)
        slots.getProcessing(i)->process(data);
    return 0;
}

void InstanceProcessor::postProcess(EngineProcessData& data) {
    ModuleProcessor::postProcess(data);
    const int32 count = slots.getProcessingCount();
    const int32 last = getLastActiveSlot();
    for (int32 i = 0; i <= last && i < count; ++i)
        slots.getProcessing(i)->postProcess(data);
}

void InstanceProcessor::takePosted() {
    ModuleProcessor::takePosted();
    slots.takePosted();
    voicePool->applyPendingChanges();
    const int32 count = slots.getProcessingCount();
    for (int32 i = 0; i < count; ++i)
        slots.getProcessing(i)->takePosted();
}

void InstanceProcessor::disposeRetired() {
    slots.disposeRetired();
    voicePool->onIdle();
    int32 last = 0;
    for (int32 i = 0; i < slots.getCount(); ++i) {
        SlotProcessor* slot = slots.getLatest(i);
        if (!slot) continue;
        slot->disposeRetired();
        if (slot->hasActiveContent()) last = i;
    }
    lastActiveSlot.store(last, std::memory_order_relaxed);
}

} // namespace Ombrix
