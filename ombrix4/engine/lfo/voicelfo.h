// Low-frequency oscillators of voices. The LFO component holds an LFO's settings; every voice that uses
// it runs a VoiceLFO, which keeps the voice's phase, its copy of the LFO's delay and fade envelope and
// the random levels of the sample-and-hold waveforms, and turns a phase into the LFO's output.
#pragma once

#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/envelopes/multipointenvelope.h"

namespace Ombrix {

// The classic C library generator (state x 214013 + 2531011, bits 16..30), one state per thread, so that
// random phases and levels follow its known sequence. From seed 1 it yields 41, 18467, 6334.
struct LFORandom {
    static constexpr int32 kMax = 32767;
    static int32 next() noexcept;
    static void seed(uint32 value) noexcept;
    // next() / 32767: 0..1.
    static float unit() noexcept { return static_cast<float>(next()) / static_cast<float>(kMax); }
};

// Voices started on a key-triggered component: a count per key and a total.
class KeyTriggerController {
public:
    void voiceStarted(int32 key);
    void voiceLeft(int32 key);
    int32 voicesOnKey(int32 key) const { return key >= 0 && key < 128 ? perKey[key] : 0; }
    int32 voiceCount() const { return total; }

private:
    int32 perKey[128] = {};
    int32 total = 0;
};

// The LFO component: the settings a voice LFO reads.
class LFO : public Component<LFO>, public KeyTriggerController {
public:
    enum Waveform : int32 { kSine, kTriangle, kSaw, kPulse, kRamp, kLog, kSampleHold1, kSampleHold2 };
    enum SyncMode : int32 { kSyncOff, kSyncTempoRetrig, kSyncTempoBeat };
    enum EnvelopeMode : int32 { kOneShot, kOneShotSustain, kHoldFadeOut, kSustainFadeOut, kSustain };

    LFO() noexcept;
    ~LFO() override;
    void setSampleRate(double rate) override;
    double getSampleRate() const { return sampleRate; }
    double getControlRate() const { return sampleRate / VoiceEnvelopeState::kControlBlock; }

    int32 waveform = kSine;
    float shape = 0.f;
    double frequency = 1.0; // cycles per second
    int32 rateSyncIndex = 0;
    int32 syncMode = kSyncOff;
    int32 triggerMode = 0;
    int32 envelopeMode = kOneShot;
    bool randomPhase = false;
    bool compatibility = false; // "O3 LFO Compatibility"
    MultiPointEnvelopeN<5, 0> fadeEnvelope;

private:
    double sampleRate = 44100.0;
};

// A voice of a key-triggered component: the phase and its clock, and the bookkeeping of the component's
// voice counts. Its operations, in order: release, trigger, advanceBlock, newCycle, advancePhase.
class TriggeredVoice {
public:
    explicit TriggeredVoice(KeyTriggerController& controller) noexcept : controller(controller) {}
    TriggeredVoice(const TriggeredVoice&) = delete;
    TriggeredVoice& operator=(const TriggeredVoice&) = delete;
    virtual ~TriggeredVoice();

    // Leaves the controller's voice count (once).
    virtual void release();
    // Starts at phase x (a fixed phase ignores a random phase setting).
    virtual void trigger(double x, bool fixedPhase);
    // One control block: the phase moves by frequency x rate factor x 32 / sample rate; a wrap calls
    // newCycle.
    virtual void advanceBlock();
    virtual void newCycle() {}
    // The phase moves by one block without the bookkeeping.
    virtual void advancePhase();

    // Sets the key, counts the voice with the controller and triggers at the start phase.
    void start(int32 key);
    // The phase of the tempo clock at the current tempo position (in cycles of the synchronised rate).
    double beatPhase() const;

    double phase = 0.0;
    double startPhase = 0.0;
    int32 syncMode = 0;
    double frequency = 1.0;
    int32 rateSyncIndex = 0;
    double tempoPosition = 0.0;
    double rateFactor = 1.0;
    double sampleRate = 44100.0;

protected:
    void stepPhase();

    KeyTriggerController& controller;
    int32 key = -1;
    bool counted = false;
};

// A voice's LFO on an LFO component. R is the random generator (LFORandom).
template <class R> class VoiceLFO : public TriggeredVoice {
public:
    VoiceLFO(LFO& component, int32 applyFade) noexcept;

    void release() override;
    void trigger(double x, bool fixedPhase) override;
    void advanceBlock() override;
    void newCycle() override;
    void advancePhase() override;

    // The output for phase x (0..1): -1..1, scaled by the fade when applyFade is set.
    float shapeValue(double x) const;

    VoiceEnvelopeN<5, 0> fadeEnvelope;
    float fadeValue = 0.f;
    LFO* lfo;
    float randomFirst = 0.f;
    float randomSecond = 0.f;
    float randomPrevious = 0.f;
    float shapeOffset = 0.f;
    int32 applyFade;

private:
    void synchronize();
};

extern template class VoiceLFO<LFORandom>;

} // namespace Ombrix
