#include "ombrix4/engine/voices/voice.h"

#include "ombrix4/engine/voices/voicemanager.h"
#include "ombrix4/engine/voices/voiceprocessor.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <cstring>
#include <new>

namespace Ombrix {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(Voice, CmObject)

namespace {
constexpr std::align_val_t kBlockAlignment{64};
}

Voice::Voice(int32 size) : dataSize(size > 0 ? size : 0) {
    data = static_cast<uint8_t*>(::operator new(static_cast<size_t>(dataSize > 0 ? dataSize : 1), kBlockAlignment));
    std::memset(data, 0, static_cast<size_t>(dataSize > 0 ? dataSize : 1));
    zoneLink.voice = ownerLink.voice = stoppedLink.voice = workLink.voice = this;
}

Voice::~Voice() {
    destroyProcessor();
    setOwner(nullptr);
    ::operator delete(data, kBlockAlignment);
}

void Voice::destroyProcessor() {
    if (!processor) return;
    processor->~VoiceProcessor();
    processor = nullptr;
}

bool Voice::start(VoiceStartInfo& request) {
    ZoneProcessor* zone = request.zone;
    if (!zone) return false;
    if (zone->getVoiceDataSize() > dataSize) return false;
    request.zoneLowKey = zone->getLowKey();
    request.zoneHighKey = zone->getHighKey();
    request.zoneLowVelocity = zone->getLowVelocity();
    request.zoneHighVelocity = zone->getHighVelocity();
    request.voice = this;
    request.stopping = 0;
    request.finished = 0;
    info = request;
    // A processor built by another zone cannot be restarted for this one.
    if (processor && processor->getZone() != zone) destroyProcessor();
    if (processor)
        processor->restart(info);
    else
        processor = zone->buildVoiceProcessor(data, info);
    info.processData = nullptr;
    info.predecessor = nullptr;
    if (info.state == kVoiceReleased) info.released = 1;
    if (processor) processor->setState(info.state);
    return true;
}

int32 Voice::setState(int32 s) {
    if (s == kVoiceReleased) info.released = 1;
    if (info.state == kVoiceStarted && s == kVoiceReleased) s = kVoiceReleasedBeforeStart;
    if (info.state == kVoiceReleased && s == kVoicePlaying) {
        info.released = 0;
        info.rePressed = 1;
    }
    if (processor && !processor->setState(s)) return 0;
    info.state = s;
    return 1;
}

void Voice::release(float velocity, bool hard) {
    info.releaseVelocity = velocity;
    if (hard && processor) processor->release(velocity, hard);
    info.released = 1;
    const int32 s = info.state == kVoiceStarted ? kVoiceReleasedBeforeStart : kVoiceReleased;
    if (!processor || processor->setState(s)) info.state = s;
}

void Voice::stop(bool hard) {
    if (owner) owner->onVoiceStopped(this);
    info.stopping = 1;
    if (hard) {
        if (info.state != kVoiceKilled) setState(kVoiceKilled);
        return;
    }
    if (info.state == kVoiceFadingOut) return;
    if (info.playRelease) {
        info.releaseVelocity = info.velocity;
        info.released = 1;
        const int32 s = info.state == kVoiceStarted ? kVoiceReleasedBeforeStart : kVoiceReleased;
        if (!processor || processor->setState(s)) info.state = s;
        return;
    }
    setState(kVoiceFadingOut);
}

void Voice::kill() {
    setState(kVoiceKilled);
}

void Voice::finish() {
    if (info.state != kVoiceFinished) setState(kVoiceFinished);
    info.finished = 1;
    destroyProcessor();
    // The owner hands the voice back to the pool, where another slot's thread may take it at once: the voice
    // lets go of everything before it tells the owner, and touches nothing of its own afterwards.
    VoiceManager* old = owner;
    owner = nullptr;
    if (old) {
        old->onVoiceFinished(this);
        old->release();
    }
}

void Voice::setOwner(VoiceManager* manager) {
    if (manager == owner) return;
    if (manager) manager->addRef();
    VoiceManager* old = owner;
    owner = manager;
    if (old) old->release();
}

void Voice::render(EngineProcessData& d, int32 from, int32 count) {
    if (processor) processor->process(d, from, count, this);
}

void Voice::runIdleHook() {
    if (info.state != kVoiceFinished && processor) processor->idleHook();
}

int32 Voice::serviceStream() {
    if (info.state == kVoiceFinished || !processor) return 0;
    return processor->serviceStream();
}

float Voice::getPitch() const {
    return static_cast<float>(info.key) + (processor ? processor->getPitchOffset() : 0.0f);
}

float Voice::getAmplitude() const {
    return processor ? processor->amplitude : 0.0f;
}

float Voice::getLevel() const {
    return processor ? processor->level : 0.0f;
}

int32 Voice::getPublishedInt() const {
    return processor ? processor->intValue : 0;
}

float Voice::getPublishedValue(int32 index) const {
    if (!processor || index < 0 || index > 2) return 0.0f;
    return processor->values[index];
}

float Voice::convertValue1(float value) const {
    return processor ? processor->convertValue1(value) : 0.0f;
}

float Voice::convertValue2(float value) const {
    return processor ? processor->convertValue2(value) : 0.0f;
}

} // namespace Ombrix
