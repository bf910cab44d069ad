#include "ombrix4/engine/voices/voiceprocessor.h"

#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

namespace Ombrix {

VoiceProcessor::VoiceProcessor(const VoiceStartInfo& info) : voice(info.voice), zone(info.zone) {
    if (voice && zone && !voice->zoneLink.isLinked()) zone->getVoiceList().prepend(voice->zoneLink);
}

VoiceProcessor::~VoiceProcessor() {
    if (voice && zone && voice->zoneLink.isLinked()) zone->getVoiceList().remove(voice->zoneLink);
}

void VoiceProcessor::restart(const VoiceStartInfo& info) {
    if (!voice) return;
    voice->setKey(info.key);
    if (!zone) return;
    if (voice->zoneLink.isLinked()) zone->getVoiceList().remove(voice->zoneLink);
    zone->getVoiceList().prepend(voice->zoneLink);
}

void VoiceProcessor::spareHook() {}

void VoiceProcessor::setVelocity(double velocity) {
    if (voice) voice->setVelocity(static_cast<float>(velocity));
}

void VoiceProcessor::setKey(int32 key) {
    if (voice) voice->setKey(key);
}

void VoiceProcessor::setStartTime(int64 startTime) {
    if (voice) voice->setStartTime(startTime);
}

bool VoiceProcessor::setState(int32) {
    return true;
}

// Subclasses give their own size; the base answers for itself so that a zone may build a bare processor.
int32 VoiceProcessor::dataSize() {
    return static_cast<int32>(sizeof(VoiceProcessor));
}

void VoiceProcessor::process(EngineProcessData&, int32, int32, Voice*) {}

VoiceEnvelope* VoiceProcessor::envelope(int32) {
    return nullptr;
}

void VoiceProcessor::release(float, bool) {}

void VoiceProcessor::idleHook() {}

int32 VoiceProcessor::serviceStream() {
    return 0;
}

float VoiceProcessor::getPitchOffset() {
    return 0.0f;
}

float VoiceProcessor::convertValue1(float) {
    return 0.25f;
}

float VoiceProcessor::convertValue2(float) {
    return 1.0f;
}

int32 SilentVoiceProcessor::dataSize() {
    return static_cast<int32>(sizeof(SilentVoiceProcessor));
}

void SilentVoiceProcessor::process(EngineProcessData&, int32, int32, Voice*) {}

} // namespace Ombrix
