// One playing voice of the engine: a reusable object owned by the instance's voice pool, started by a zone
// for a note through the voice-manager tree. It carries the data block in which the zone builds its voice
// processor, a copy of its start record (whose state and flags are the voice's own), its owning voice
// manager and the links through which zones, voice managers and the pool keep it.
#pragma once

#include "base/core/object/cmobject.h"
#include "ombrix4/engine/voices/voicelist.h"
#include "ombrix4/engine/voices/voicestartinfo.h"

#include <atomic>

namespace Ombrix {

class VoiceManager;
class VoiceProcessor;

class Voice : public Korvane::CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(Voice, CmObject)

    // A zeroed data block of dataSize bytes (the module-wide per-voice data size).
    explicit Voice(int32 dataSize);
    ~Voice() override;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Starts the voice for the record's zone: copies the record, builds or restarts the zone's voice
    // processor in the data block and takes the requested state. False (nothing changed) when the record
    // names no zone, or when the zone needs a larger block than the voice has: the block is never replaced
    // here, since this runs on the audio thread (voices are made with the largest registered size).
    bool start(VoiceStartInfo& info);
    // Non-zero when the state was taken.
    int32 setState(int32 state);
    // The reference count's release stays reachable beside the note release.
    using Korvane::CmObject::release;
    void release(float velocity, bool hard);
    void stop(bool hard);
    void kill();
    void finish();
    void setOwner(VoiceManager* manager);
    VoiceManager* getOwner() const { return owner; }

    void render(EngineProcessData& data, int32 from, int32 count);
    void runIdleHook();
    int32 serviceStream();

    bool isActive() const { return isActiveState(info.state); }
    static bool isActiveState(int32 s) { return s == 0 || s == 1 || s == 2 || s == 5; }
    int32 getState() const { return info.state; }
    float getPitch() const;
    float getAmplitude() const;
    float getLevel() const;
    int32 getPublishedInt() const;
    // The processor's published float values 0..2.
    float getPublishedValue(int32 index) const;
    float convertValue1(float value) const;
    float convertValue2(float value) const;

    float getVelocity() const { return info.velocity; }
    void setVelocity(float v) { info.velocity = info.releaseVelocity = v; }
    float getReleaseVelocity() const { return info.releaseVelocity; }
    void setReleaseVelocity(float v) { info.releaseVelocity = v; }
    int64 getStartTime() const { return info.startTime; }
    void setStartTime(int64 t) { info.startTime = t; }
    int32 getKey() const { return info.key; }
    void setKey(int32 k) { info.key = k; }

    VoiceProcessor* getVoiceProcessor() const { return processor; }
    int32 getDataSize() const { return dataSize; }
    const uint8_t* getDataBlock() const { return data; }
    // The copy of the start record; its state and flags are the voice's own.
    VoiceStartInfo info;

    uint8_t managerByte = 0;
    uint8_t pooled = 0;
    uint8_t resumed = 0;
    VoiceLink zoneLink;
    VoiceLink ownerLink;
    VoiceLink stoppedLink;
    // The pool's stack link (an index in the pool's voice table) and the voice's own index there.
    std::atomic<uint32_t> poolLink{0xFFFFFFFFu};
    uint32_t poolIndex = 0xFFFFFFFFu;
    VoiceLink workLink;

private:
    void destroyProcessor();

    VoiceProcessor* processor = nullptr;
    uint8_t* data = nullptr;
    int32 dataSize = 0;
    VoiceManager* owner = nullptr;
};

} // namespace Ombrix
