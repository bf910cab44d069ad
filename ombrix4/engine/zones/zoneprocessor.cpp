#include "ombrix4/engine/zones/zoneprocessor.h"

#include "ombrix4/engine/events/eventlist.h"
#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voicemanager.h"
#include "ombrix4/engine/voices/voicestartinfo.h"
#include "ombrix4/engine/zones/zonemanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ombrix {

namespace {

// The 0..127 velocity a trigger is tested with.
int32 roundedVelocity(float velocity) {
    return static_cast<int32>(velocity * 127.0f + 0.5f);
}

constexpr uint32 kModulationRowFirst = 0x10000000u;
constexpr uint32 kModulationRowLast = 0x1FFFFFFFu;

} // namespace

float velocityPosition(int32 low, int32 high, float velocity) {
    const float v = velocity * 127.0f;
    if (low == high) return v == static_cast<float>(low) ? 1.0f : 0.0f;
    return std::clamp((v - static_cast<float>(low)) / static_cast<float>(high - low), 0.0f, 1.0f);
}

ZoneProcessor::~ZoneProcessor() {
    while (voices.size() > 0) {
        VoiceLink* l = voices.first();
        if (l->voice) l->voice->info.state = kVoiceFinished;
        voices.remove(*l);
    }
    delete[] sends;
}

int32 ZoneProcessor::setZoneManager(ZoneManager* manager) {
    if (manager == zoneManager) return 0;
    if (zoneManager && registered) zoneManager->unregisterZone(this);
    ModuleProcessor::setZoneManager(manager);
    if (manager) manager->registerZone(this);
    return 0;
}

void ZoneProcessor::setKeyRange(int32 low, int32 high) {
    if (low == lowKey && high == highKey) return;
    ZoneManager* manager = registered ? zoneManager : nullptr;
    if (manager) manager->unregisterZone(this);
    lowKey = low;
    highKey = high;
    if (manager) manager->registerZone(this);
}

void ZoneProcessor::setVelocityRange(int32 low, int32 high) {
    if (low == lowVelocity && high == highVelocity) return;
    lowVelocity = low;
    highVelocity = high;
}

bool ZoneProcessor::acceptsTrigger(int32 velocity, bool) {
    return velocity >= lowVelocity && velocity <= highVelocity;
}

bool ZoneProcessor::needsDeferredProcessing(EngineProcessData&) {
    return false;
}

VoiceProcessor* ZoneProcessor::buildVoiceProcessor(void*, const VoiceStartInfo&) {
    return nullptr;
}

void ZoneProcessor::stopAllVoices() {
    for (VoiceLink* l = voices.first(); l != voices.listEnd();) {
        VoiceLink* next = l->next; // a finished voice may unlink itself
        if (l->voice) l->voice->setState(kVoiceFinished);
        l = next;
    }
}

void ZoneProcessor::setParameter(uint32 id, double value) {
    if (id >= kModulationRowFirst && id <= kModulationRowLast) {
        setModulationRowParameter(static_cast<int32>((id >> 22) & 0x3Fu), id & 0x3FFFFFu, value);
        return;
    }
    ModuleProcessor::setParameter(id, value);
}

void ZoneProcessor::setModulationRowParameter(int32, uint32, double) {}

void ZoneProcessor::startVoice(int32 key, float tuning, float velocity, bool trigger, int32 noteId, int32 flags,
                               EngineProcessData& data, int32 /*offset*/) {
    VoiceManager* manager = data.voiceManager;
    if (!manager || key < lowKey || key > highKey) return;
    if (!acceptsTrigger(roundedVelocity(velocity), (flags & 0x4000) != 0)) return;
    if (voices.size() == 0) resetMixRamp = true;
    const int32 n = std::max(1, voicesPerNote);
    const float pitchFactor = tuning == 0.0f ? 1.0f : std::exp2(tuning / 1200.0f);
    for (int32 i = 0; i < n; ++i) {
        VoiceStartInfo record;
        record.eventFlags = flags & 0xFFFF;
        record.startTime = processedUpTo;
        record.noteId = noteId;
        record.hostNoteId = noteId;
        record.zoneData = getHostContext();
        record.velocity = velocity;
        record.velocityPosition = velocityPosition(lowVelocity, highVelocity, velocity);
        record.releaseVelocity = velocity;
        record.tuneRatio = pitchFactor;
        record.key = key;
        record.state = kVoiceStarted;
        record.priority = voicePriority;
        record.voiceGroup = voiceGroup;
        record.glideGroup = glideGroup;
        record.unisonIndex = i;
        record.processData = &data;
        record.zone = this;
        record.noteExpressions = data.noteExpressionTable;
        record.isRetriggeredNote = trigger ? 1 : 0;
        Voice* voice = manager->startVoice(record, false);
        if (!voice) return; // the note's remaining voices are not started
        voice->start(record);
    }
}

void ZoneProcessor::startVoiceForEvent(const Korvane::Qev::Event& event, EngineProcessData& data) {
    int32 key = 0;
    if (isNoteOnType(event.type)) {
        key = event.noteOn.pitch;
        startVoice(key, event.noteOn.tuning, event.noteOn.velocity, false, event.noteOn.noteId, event.flags, data,
                   event.sampleOffset);
    } else if (event.type == kEventRetrigger) {
        // Behind the event header: the note id (int32 at 28), the velocity (float at 32), the key (int16 at 36).
        const auto* bytes = reinterpret_cast<const unsigned char*>(&event);
        int32 noteId = 0;
        float velocity = 0.0f;
        int16 restartKey = 0;
        std::memcpy(&noteId, bytes + 28, sizeof noteId);
        std::memcpy(&velocity, bytes + 32, sizeof velocity);
        std::memcpy(&restartKey, bytes + 36, sizeof restartKey);
        key = restartKey;
        startVoice(key, 0.0f, velocity, true, noteId, event.flags, data, event.sampleOffset);
    } else {
        return;
    }
    clearPedalCatch(key);
}

void ZoneProcessor::releaseKey(int32 key, float, float releaseVelocity, int32, EngineProcessData& data, int32,
                               int32 mode) {
    if (!data.voiceManager) return;
    releaseVoices(key, releaseVelocity, data.voiceManager, mode);
}

void ZoneProcessor::releaseVoices(int32 key, float releaseVelocity, VoiceManager* manager, int32 mode) {
    if (mode == kReleaseRetriggered && !manager) return;
    for (VoiceLink* l = voices.first(); l != voices.listEnd();) {
        VoiceLink* next = l->next;
        Voice* v = l->voice;
        if (v && (key == -1 || v->getKey() == key) &&
            (v->getState() == kVoiceStarted || v->getState() == kVoicePlaying)) {
            if (mode == kReleaseHeld || (mode == kReleaseRetriggered && v->info.retriggerAtStart))
                v->release(releaseVelocity, false);
        }
        l = next;
    }
}

void ZoneProcessor::clearPedalCatch(int32 key) {
    for (VoiceLink* l = voices.first(); l != voices.listEnd(); l = l->next)
        if (l->voice && l->voice->getKey() == key) l->voice->info.rePressed = 0;
}

Voice* ZoneProcessor::findOtherHeldVoice(Voice* voice) {
    for (VoiceLink* l = voices.first(); l != voices.listEnd(); l = l->next) {
        Voice* v = l->voice;
        if (v && v != voice && (v->getState() == kVoiceStarted || v->getState() == kVoicePlaying)) return v;
    }
    return nullptr;
}

ZoneSend* ZoneProcessor::ensureSends() {
    if (!sends) sends = new ZoneSend[kNumSends];
    return sends;
}

void ZoneProcessor::setSendGain(int32 index, float gain) {
    if (index < 0 || index >= kNumSends) return;
    if (!sends && gain == 0.0f) return;
    ensureSends()[index].gain = gain;
}

void ZoneProcessor::setSendUseSlotGain(int32 index, bool on) {
    if (index < 0 || index >= kNumSends) return;
    if (!sends && on) return;
    ensureSends()[index].useSlotGain = on;
}

} // namespace Ombrix
