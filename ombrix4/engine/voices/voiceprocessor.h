// The base of the per-voice processor a zone builds inside a voice's data block. The voice offers it every
// state change first and reads the values it publishes (amplitude and level among them). It is built and
// destroyed in place: the block belongs to the voice.
#pragma once

#include "ombrix4/engine/voices/voicestartinfo.h"

namespace Ombrix {

class VoiceEnvelope;

class VoiceProcessor {
public:
    // Keeps the record's voice and zone and links the voice at the front of the zone's voice list.
    explicit VoiceProcessor(const VoiceStartInfo& info);
    // In place; the block is not freed. Unlinks the voice from its zone's list.
    virtual ~VoiceProcessor();
    VoiceProcessor(const VoiceProcessor&) = delete;
    VoiceProcessor& operator=(const VoiceProcessor&) = delete;

    // Reserved; does nothing.
    virtual void spareHook();
    // Takes the record's key and re-links the voice at the front of its zone's voice list.
    virtual void restart(const VoiceStartInfo& info);
    // Write into the voice's start record: both velocity fields, the key, the start time in samples.
    virtual void setVelocity(double velocity);
    virtual void setKey(int32 key);
    virtual void setStartTime(int64 startTime);
    // Whether the state is accepted.
    virtual bool setState(int32 state);
    // The size in bytes the zone reserves for the processor in a voice's data block.
    virtual int32 dataSize();
    // Renders a slice; a subclass adds the slice's length to `intValue` (samples rendered) at its end.
    virtual void process(EngineProcessData& data, int32 from, int32 count, Voice* voice);
    // The per-voice state of envelope `kind`, or null.
    virtual VoiceEnvelope* envelope(int32 kind);
    virtual void release(float velocity, bool hard);
    // Called off the audio thread for a voice that is not finished.
    virtual void idleHook();
    // 0, 1 or 2: the largest result of the processor's sample streams' service (0 without streams).
    virtual int32 serviceStream();
    // Semitones added to the key.
    virtual float getPitchOffset();
    // The divisors used when a new voice starts from this voice's `amplitude`: reference level, reference gain.
    virtual float convertValue1(float value);
    virtual float convertValue2(float value);

    Voice* getVoice() const { return voice; }
    ZoneProcessor* getZone() const { return zone; }

    // Published values that the voice, the voice stealers and other voices of the zone read; only
    // subclasses write them.
    int32 intValue = 0; // samples rendered since construction
    // 0: level figure for the zone's voice priority; 1: current level of the amplitude envelope (another
    // voice may start from it); 2: that level divided by the envelope's scale (0 when the scale is 0).
    float values[3] = {1.0f, 1.0f, 1.0f};
    float amplitude = -1.0f; // peak-following output amplitude; -1 until measured
    float level = 1.0f;      // gain figure of the amplifier stage
    float extraValue = 0.0f; // time figure of the amplitude envelope

protected:
    Voice* voice = nullptr;
    ZoneProcessor* zone = nullptr;
};

// The processor of a zone that renders nothing.
class SilentVoiceProcessor : public VoiceProcessor {
public:
    explicit SilentVoiceProcessor(const VoiceStartInfo& info) : VoiceProcessor(info) {}
    int32 dataSize() override;
    void process(EngineProcessData& data, int32 from, int32 count, Voice* voice) override;
};

} // namespace Ombrix
