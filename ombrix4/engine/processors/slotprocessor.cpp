#include "ombrix4/engine/processors/slotprocessor.h"

#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/programprocessor.h"
#include "ombrix4/engine/voices/instancevoicemanager.h"
#include "ombrix4/engine/voices/voicedatapool.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace Ombrix {
namespace {

std::atomic<bool> filterByChannel{true};

struct SlotParameterTypes {
    ParameterTypeInt polyphony{0, 128, u"Voices", u"%.0f"};
    ParameterTypeGMLogVolume volume;
    ParameterTypePan pan{u"LCR"};
    ParameterTypeOffOn mute;
    ParameterTypeOffOn solo;
    ParameterTypeMidiChannel channel{4, false};
    ParameterTypeInt lowVelocity{0, 127, u"", u"%.0f"};
    ParameterTypeInt highVelocity{0, 127, u"", u"%.0f"};
    ParameterTypeMidiNote lowKey{0, 127};
    ParameterTypeMidiNote highKey{0, 127};
    ParameterTypeStringList curve{
        10,       u"Linear",  u"Squared", u"Squared Inverse", u"2 Poles Squared", u"2 Poles Squared Inverse",
        u"Cubic", u"Quadric", u"dB",      u"Logarithmic",     u"Constant (127)",  static_cast<const char16*>(nullptr)};
    ParameterTypeInt transpose{-64, 64, u"", u"%.0f"};
    ParameterTypeInt programChange{0, 127, u"", u"%.0f"};
    ParameterTypeFloat expression{0.0, 1.0, u"%", u"%.2f"};
};

const SlotParameterTypes& slotTypes() {
    static const SlotParameterTypes types;
    return types;
}

int32 truncated(double plain) {
    return static_cast<int32>(static_cast<float>(plain));
}

bool keyHeld(const uint64* keys, int32 key) {
    return key >= 0 && key < 128 && ((keys[key >> 6] >> (key & 63)) & 1u);
}
void setKeyHeld(uint64* keys, int32 key, bool on) {
    if (key < 0 || key >= 128) return;
    if (on)
        keys[key >> 6] |= uint64{1} << (key & 63);
    else
        keys[key >> 6] &= ~(uint64{1} << (key & 63));
}

} // namespace

NoteIdTracker* blockNoteTracker(EngineProcessData& data) {
    if (data.currentSlot) return &data.currentSlot->noteTracker();
    return data.engine ? &data.engine->noteIdTracker() : nullptr;
}

int32 resolveNoteId(EngineProcessData& data, int32 noteId) {
    int32 id = noteId;
    if (data.currentSlot) {
        const int32 source = data.currentSlot->noteTracker().findSourceId(id);
        if (source != -1) id = source;
    }
    if (data.engine) {
        const int32 source = data.engine->noteIdTracker().findSourceId(id);
        if (source != -1) id = source;
    }
    return id;
}

int32 blockMidiChannel(const EngineProcessData& data) {
    return data.currentSlot ? data.currentSlot->getMidiChannel() : 0;
}

ParameterTypeGMLogVolume::ParameterTypeGMLogVolume() noexcept : ParameterTypeFloat(-120.0, 0.0, u"dB", u"%0.1f") {}

double ParameterTypeGMLogVolume::toPlain(double x) const {
    return x > 0.0 ? 40.0 * std::log10(x) : minimum;
}

double ParameterTypeGMLogVolume::toNormalized(double d) const {
    return d > minimum ? std::pow(10.0, d / 40.0) : 0.0;
}

ParameterType* ParameterTypeGMLogVolume::clone() const {
    return new ParameterTypeGMLogVolume;
}

const ParameterType* SlotProcessor::getSlotParameterType(uint32 id) {
    const SlotParameterTypes& t = slotTypes();
    switch (id) {
    case kPolyphony:
        return &t.polyphony;
    case kVolume:
        return &t.volume;
    case kPan:
        return &t.pan;
    case kMute:
        return &t.mute;
    case kSolo:
        return &t.solo;
    case kMidiChannel:
        return &t.channel;
    case kLowVelocity:
        return &t.lowVelocity;
    case kHighVelocity:
        return &t.highVelocity;
    case kLowKey:
        return &t.lowKey;
    case kHighKey:
        return &t.highKey;
    case kVelocityCurve:
        return &t.curve;
    case kTranspose:
        return &t.transpose;
    case kProgramChange:
        return &t.programChange;
    case kExpression:
        return &t.expression;
    default:
        return nullptr;
    }
}

void SlotProcessor::setFilterByChannel(bool on) {
    filterByChannel.store(on, std::memory_order_relaxed);
}
bool SlotProcessor::filtersByChannel() {
    return filterByChannel.load(std::memory_order_relaxed);
}

SlotProcessor::SlotProcessor() {
    slotTypes(); // the types exist before the first block needs them
    gain = volumeGain(volume, expression);
}

SlotProcessor::~SlotProcessor() {
    if (voiceManager) setParent(nullptr);
}

tresult SlotProcessor::setupProcessing(Korvane::Qev::ProcessSetup& setup) {
    resetPending = true;
    return ModuleProcessor::setupProcessing(setup);
}

float SlotProcessor::volumeGain(float v, float e) {
    if (v <= 0.0f) return 0.0f;
    const float p = v * e;
    const double d = p > 0.0f ? 40.0 * std::log10(static_cast<double>(p)) : -120.0;
    return static_cast<float>(std::pow(10.0, d / 20.0));
}

void SlotProcessor::splitMidiChannel(int32 value, int32& port, int32& channel) {
    port = value / 16;
    channel = value % 16;
}

float SlotProcessor::applyVelocityCurve(int32 curve, float v) {
    constexpr float kStep = 0.007874016f; // 1/127
    if (v < kStep) return v;
    const float x = (v - kStep) * 127.0f / 126.0f;
    float y;
    switch (curve) {
    case 1:
        y = x * x;
        break;
    case 2:
        y = 1.0f - (1.0f - x) * (1.0f - x);
        break;
    case 3:
        y = x < 0.5f ? 2.0f * x * x : 1.0f - 2.0f * (1.0f - x) * (1.0f - x);
        break;
    case 4:
        y = x < 0.5f ? 0.5f - 2.0f * (0.5f - x) * (0.5f - x) : 0.5f + 2.0f * (0.5f - x) * (0.5f - x);
        break;
    case 5:
        y = x * x * x;
        break;
    case 6:
        y = x * x * x * x;
        break;
    case 7:
        y = std::pow(10.0f, -3.0f * (1.0f - x));
        break;
    case 8:
        y = std::sqrt(x);
        break;
    case 9:
        y = 1.0f;
        break;
    default:
        y = x;
        break;
    }
    return y * 126.0f / 127.0f + kStep;
}

float SlotProcessor::getEffectiveGain(const EngineProcessData& data) const {
    if (mute) return 0.0f;
    if (data.slotSoloActive && !solo) return 0.0f;
    return gain;
}

void SlotProcessor::setParameter(uint32 id, double value) {
    if ((id >> 16) != 0) {
        ModuleProcessor::setParameter(id, value);
        return;
    }
    const ParameterType* type = getSlotParameterType(id);
    if (!type) return;
    const double plain = type->toPlain(value);
    switch (id) {
    case kPolyphony:
        polyphony = truncated(plain);
        break;
    case kVolume:
        volume = static_cast<float>(value);
        gain = volumeGain(volume, expression);
        break;
    case kPan:
        pan = static_cast<float>(plain * 0.01);
        break;
    case kMute:
        mute = plain >= 0.5;
        break;
    case kSolo: {
        const bool on = plain >= 0.5;
        if (on == solo) break;
        solo = on;
        if (auto* instance = dynamic_cast<InstanceProcessor*>(parent)) instance->changeSoloedSlotCount(on ? 1 : -1);
        break;
    }
    case kMidiChannel: {
        splitMidiChannel(truncated(plain), midiPort, midiChannel);
        // Notes of the old channel would never see their note-offs: the programs release their voices and
        // read their controllers anew.
        auto channelChange = [](ModuleProcessor* p) {
            auto* program = dynamic_cast<ProgramProcessor*>(p);
            if (!program) return;
            if (VoiceManager* voices = program->getVoiceManager()) voices->releaseAll(false);
            program->requestControllerRefresh(false);
        };
        channelChange(programSlot.get());
        if (RetiredPrograms* retired = retiredSlot.get())
            for (ModuleProcessor* p : retired->programs)
                channelChange(p);
        break;
    }
    case kLowVelocity:
        lowVelocity = truncated(plain);
        break;
    case kHighVelocity:
        highVelocity = truncated(plain);
        break;
    case kLowKey:
        lowKey = truncated(plain);
        break;
    case kHighKey:
        highKey = truncated(plain);
        break;
    case kVelocityCurve:
        velocityCurve = truncated(plain);
        break;
    case kTranspose:
        transpose = truncated(plain);
        break;
    case kProgramChange:
        programChange = truncated(plain);
        break;
    case kExpression:
        expression = static_cast<float>(value);
        expressionGain = expression * expression;
        gain = volumeGain(volume, expression);
        break;
    default:
        break;
    }
}

double SlotProcessor::getParameter(uint32 id) {
    if (id == kProgramChange) return slotTypes().programChange.toNormalized(programChange);
    return 0.0;
}

void SlotProcessor::setParent(ModuleProcessor* p) {
    if (p == parent && (voiceManager || !p)) return;
    // The root leaves the pool it was made over (it holds the pool, so the old instance is not needed).
    if (voiceManager) {
        if (VoiceDataPool* pool = voiceManager->getVoicePool()) pool->removeVoiceManager(voiceManager);
        voiceManager->shutdown();
        voiceManager->release();
        voiceManager = nullptr;
    }
    parent = p;
    if (auto* instance = dynamic_cast<InstanceProcessor*>(p)) {
        voiceManager = new InstanceVoiceManager(instance->getVoiceDataPool(), instance->getAllocDataPool(),
                                                instance->getVoiceResourceLimiter());
        instance->getVoiceDataPool()->addVoiceManager(voiceManager);
    }
}

SlotProcessor::RetiredPrograms::~RetiredPrograms() {
    for (ModuleProcessor* p : programs)
        p->release();
}

void SlotProcessor::collectTreeChildren(std::vector<ModuleProcessor*>& children, bool recursive) {
    if (!recursive) return;
    if (ModuleProcessor* program = programSlot.latest()) children.push_back(program);
    if (RetiredPrograms* retired = retiredSlot.latest())
        for (ModuleProcessor* p : retired->programs)
            children.push_back(p);
}

bool SlotProcessor::setProgram(ModuleProcessor* program) {
    if (program == programSlot.latest()) return true;
    {
        Korvane::LockGuard guard(lock);
        if (ModuleProcessor* replaced = programSlot.latest()) {
            auto* list = new RetiredPrograms;
            if (RetiredPrograms* current = retiredSlot.latest()) list->programs = current->programs;
            for (ModuleProcessor* p : list->programs)
                p->addRef();
            if (list->programs.empty() || list->programs.back() != replaced) {
                replaced->addRef();
                list->programs.push_back(replaced);
                if (auto* p = dynamic_cast<ProgramProcessor*>(replaced)) p->markRetired();
                retiredSlot.post(list);
            } else {
                delete list;
            }
        }
    }
    if (program) program->addRef();
    programSlot.post(program);
    return true;
}

int32 SlotProcessor::getRetiredProgramCount() const {
    RetiredPrograms* list = retiredSlot.latest();
    return list ? static_cast<int32>(list->programs.size()) : 0;
}

int32 SlotProcessor::getProcessingRetiredProgramCount() const {
    RetiredPrograms* list = retiredSlot.get();
    return list ? static_cast<int32>(list->programs.size()) : 0;
}

bool SlotProcessor::hasActiveContent() const {
    return programSlot.latest() != nullptr || getRetiredProgramCount() > 0;
}

void SlotProcessor::pruneRetiredPrograms() {
    Korvane::LockGuard guard(lock);
    RetiredPrograms* current = retiredSlot.latest();
    if (!current) return;
    auto* list = new RetiredPrograms;
    for (ModuleProcessor* p : current->programs) {
        auto* program = dynamic_cast<ProgramProcessor*>(p);
        // A finished program goes once it has been marked finished and no block reached it since.
        if (program && program->isFinished() && !program->markFinished()) continue;
        p->addRef();
        list->programs.push_back(p);
    }
    if (list->programs.size() == current->programs.size()) {
        delete list; // nothing went
        return;
    }
    retiredSlot.post(list);
}

void SlotProcessor::takePosted() {
    programSlot.take();
    if (ModuleProcessor* program = programSlot.get()) program->takePosted();
    retiredSlot.take();
    if (RetiredPrograms* retired = retiredSlot.get())
        for (ModuleProcessor* p : retired->programs)
            p->takePosted();
    ModuleProcessor::takePosted();
}

void SlotProcessor::disposeRetired() {
    pruneRetiredPrograms();
    programSlot.disposeRetired();
    if (ModuleProcessor* program = programSlot.latest()) program->disposeRetired();
    retiredSlot.disposeRetired();
    if (RetiredPrograms* retired = retiredSlot.latest())
        for (ModuleProcessor* p : retired->programs)
            p->disposeRetired();
    if (voiceManager) voiceManager->purgeDetachList();
}

void SlotProcessor::preProcess(EngineProcessData& data) {
    if (voiceManager) voiceManager->beginBlock();
    if (ModuleProcessor* program = programSlot.get()) program->preProcess(data);
    if (RetiredPrograms* retired = retiredSlot.get())
        for (ModuleProcessor* p : retired->programs)
            p->preProcess(data);
}

void SlotProcessor::postProcess(EngineProcessData& data) {
    ModuleProcessor::postProcess(data);
    if (ModuleProcessor* program = programSlot.get()) program->postProcess(data);
    if (RetiredPrograms* retired = retiredSlot.get())
        for (ModuleProcessor* p : retired->programs)
            p->postProcess(data);
    if (voiceManager) voiceManager->endOfBlock();
    events.clear();
}

void SlotProcessor::filterEvents(EngineProcessData& data, int32 channelFilter) {
    Korvane::Qev::IEventList* input = data.inputEvents;
    if (!input) return;
    const int32 n = input->getEventCount();
    for (int32 i = 0; i < n; ++i) {
        Event e;
        if (input->getEvent(i, e) != Korvane::kResultOk) continue;
        if (e.busIndex >= 0 && e.busIndex != midiPort) continue;
        const uint16 type = e.type;
        if (type == kEventNoteOn) {
            e.noteOn.noteId = notes.assignNoteIdForEvent(e, false);
        } else if (type == kEventNoteOff || type == kEventInternalNoteOff || type == kEventInternalNoteOn) {
            e.noteOff.noteId = notes.assignNoteIdForEvent(e, false);
        }
        const bool filtered = type == kEventNoteOn || type == kEventNoteOff || type == kEventInternalNoteOff ||
                              type == kEventInternalNoteOn || type == kEventSustainDown || type == kEventSustainUp ||
                              type == kEventEngineNoteOn || type == kEventEngineNoteOff;
        if (!filtered) {
            events.addEvent(e);
            continue;
        }
        if (channelFilter != -1) {
            Korvane::int16 channel;
            std::memcpy(&channel, &e.noteOn, sizeof channel);
            if (channel != -1 && channel != channelFilter) continue;
        }
        switch (type) {
        case kEventNoteOn: {
            const int32 key = e.noteOn.pitch;
            const int32 velocity = static_cast<int32>(e.noteOn.velocity * 127.5f);
            if (key < lowKey || key > highKey || velocity < lowVelocity || velocity > highVelocity) continue;
            setKeyHeld(heldKeys, key, true);
            e.noteOn.velocity = applyVelocityCurve(velocityCurve, e.noteOn.velocity);
            break;
        }
        case kEventNoteOff: {
            const int32 key = e.noteOff.pitch;
            const bool inRange = key >= lowKey && key <= highKey;
            if (!inRange && !keyHeld(heldKeys, key)) continue;
            setKeyHeld(heldKeys, key, false);
            e.noteOff.velocity = applyVelocityCurve(velocityCurve, e.noteOff.velocity);
            break;
        }
        case kEventInternalNoteOff:
        case kEventInternalNoteOn:
            e.noteOff.velocity = applyVelocityCurve(velocityCurve, e.noteOff.velocity);
            break;
        default: // sustain pedal, the engine's own notes
            break;
        }
        events.addEvent(e);
    }
}

int32 SlotProcessor::processContent(EngineProcessData& data) {
    data.slotPolyphony = polyphony;
    const EngineProcessData saved = data;
    ModuleProcessor* program = programSlot.get();
    const int32 result = program ? program->process(data) : 0;
    if (RetiredPrograms* retired = retiredSlot.get())
        for (ModuleProcessor* p : retired->programs) {
            data = saved;
            p->process(data);
        }
    data = saved;
    return result;
}

int32 SlotProcessor::process(EngineProcessData& data) {
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    applyParameterChanges(data);

    const int32 channelFilter = filtersByChannel() ? midiChannel : -1;
    MIDIMonitor* state = data.engine ? data.engine->getMidiMonitor(midiPort) : nullptr;
    resetPending = false;

    data.slotGain = getEffectiveGain(data);
    data.currentSlot = this;
    events.clear();
    filterEvents(data, channelFilter);

    Korvane::Qev::IEventList* savedEvents = data.inputEvents;
    MIDIMonitor* savedState = data.controllerState;
    VoiceManager* savedManager = data.voiceManager;
    const uint8_t savedHold = data.holdReset;
    data.inputEvents = &events;
    data.controllerState = state;
    data.voiceManager = voiceManager; // the zones below start their voices through this tree

    if (state && data.latchResetController >= 0) {
        const float v = state->controllerValue(midiChannel, data.latchResetController);
        if (v > 0.5f && latchControllerValue <= 0.5f) data.holdReset = 1;
        latchControllerValue = v;
    }

    const int32 result = processContent(data);

    data.currentSlot = nullptr;
    markProcessed(data);
    data.holdReset = savedHold;
    data.inputEvents = savedEvents;
    data.controllerState = savedState;
    data.voiceManager = savedManager;
    return result;
}

} // namespace Ombrix
