// The base of the per-voice processor a zone builds inside a voice's data block. The voice offers it every
// state change first and reads the values it publishes (amplitude and level among them). It is built and
// destroyed in place: the block belongs to the voice.
#pragma once

#include "ombrix4/engine/voices/voicestartinfo.h"

namespace Ombrix {

class VoiceProcessor {
public:
    // Keeps the record's voice and zone and links the voice at the front of the zone's voice list.
    explicit VoiceProcessor(const VoiceStartInfo& info);
    // In place; the block is not freed. Unlinks the voice from its zone's list.
    virtual ~VoiceProcessor();
    VoiceProcessor(const VoiceProcessor&) = delete;
    VoiceProcessor& operator=(const VoiceProcessor&) = delete;

    // Takes the record's key and re-links the voice at the front of its zone's voice list.
    virtual void restart(const VoiceStartInfo& info);
    // Whether the state is accepted.
    virtual bool setState(int32 state);
    virtual void process(EngineProcessData& data, int32 from, int32 count, Voice* voice);
    virtual void release(float velocity, bool hard);
    // Called off the audio thread for a voice that is not finished.
    virtual void idleHook();
    // 0, 1 or 2: the largest result of the processor's sample streams' service (0 without streams).
    virtual int32 serviceStream();
    // Semitones added to the key.
    virtual float getPitchOffset();
    virtual float convertValue1(float value);
    virtual float convertValue2(float value);

    Voice* getVoice() const { return voice; }
    ZoneProcessor* getZone() const { return zone; }

    // Published values that the voice reads.
    int32 intValue = 0;
    float values[3] = {1.0f, 1.0f, 1.0f};
    float amplitude = -1.0f;
    float level = 1.0f;
    float extraValue = 0.0f;

protected:
    Voice* voice = nullptr;
    ZoneProcessor* zone = nullptr;
};

} // namespace Ombrix
