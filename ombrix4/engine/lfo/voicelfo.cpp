#include "ombrix4/engine/lfo/voicelfo.h"

#include <algorithm>
#include <cmath>

namespace Ombrix {

namespace {

thread_local uint32 randomState = 1;

// Parabolic sine between 0 and 1, 0.5 at t = 0 and t = 0.5.
double parabola(double t) {
    if (t < 0.5) {
        const double a = t - 0.25;
        return 1.0 - 8.0 * a * a;
    }
    const double a = t - 0.75;
    return 8.0 * a * a;
}

double fraction(double t) {
    return t - std::floor(t);
}

} // namespace

int32 LFORandom::next() noexcept {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int32>((randomState >> 16) & 0x7FFFu);
}

void LFORandom::seed(uint32 value) noexcept {
    randomState = value;
}

//------------------------------------------------------------------------------------------------------
void KeyTriggerController::voiceStarted(int32 key) {
    if (key >= 0 && key < 128) ++perKey[key];
    ++total;
}

void KeyTriggerController::voiceLeft(int32 key) {
    if (key >= 0 && key < 128 && perKey[key] > 0) --perKey[key];
    if (total > 0) --total;
}

LFO::LFO() noexcept = default;
LFO::~LFO() = default;

void LFO::setSampleRate(double rate) {
    if (rate > 0.0) sampleRate = rate;
}

//------------------------------------------------------------------------------------------------------
TriggeredVoice::~TriggeredVoice() {
    TriggeredVoice::release();
}

void TriggeredVoice::release() {
    if (!counted) return;
    counted = false;
    controller.voiceLeft(key);
}

void TriggeredVoice::trigger(double x, bool) {
    phase = x;
    startPhase = x;
}

void TriggeredVoice::start(int32 newKey) {
    TriggeredVoice::release();
    key = newKey;
    controller.voiceStarted(key);
    counted = true;
    trigger(startPhase, false);
}

double TriggeredVoice::beatPhase() const {
    return fraction(tempoPosition);
}

void TriggeredVoice::stepPhase() {
    const double step = frequency * rateFactor * VoiceEnvelopeState::kControlBlock / sampleRate;
    phase += step;
    tempoPosition += step;
    if (phase >= 1.0) {
        phase = fraction(phase);
        newCycle();
    }
}

void TriggeredVoice::advanceBlock() {
    stepPhase();
}

void TriggeredVoice::advancePhase() {
    const double step = frequency * rateFactor * VoiceEnvelopeState::kControlBlock / sampleRate;
    phase = fraction(phase + step);
}

//------------------------------------------------------------------------------------------------------
template <class R>
VoiceLFO<R>::VoiceLFO(LFO& component, int32 applyFade) noexcept
    : TriggeredVoice(component), lfo(&component), applyFade(applyFade) {
    synchronize();
    fadeEnvelope.state.initialize(&fadeEnvelope, &component.fadeEnvelope, component.getSampleRate());
    fadeValue = static_cast<float>(fadeEnvelope.state.currentOutput());
    sampleRate = component.getSampleRate();
}

template <class R> void VoiceLFO<R>::synchronize() {
    syncMode = lfo->syncMode;
    rateSyncIndex = lfo->rateSyncIndex;
    frequency = lfo->frequency;
}

template <class R> void VoiceLFO<R>::release() {
    TriggeredVoice::release();
    VoiceEnvelopeState& state = fadeEnvelope.state;
    switch (lfo->envelopeMode) {
    case LFO::kHoldFadeOut:
        if (state.segmentIndex >= 0 && state.segmentIndex <= 3) state.setSustainIndex(3);
        [[fallthrough]];
    case LFO::kSustainFadeOut:
        state.release(false, 0.005);
        break;
    case LFO::kSustain:
        state.releaseSustain();
        break;
    default:
        break;
    }
}

template <class R> void VoiceLFO<R>::trigger(double x, bool fixedPhase) {
    if (lfo->randomPhase && !fixedPhase) x = R::unit();
    if (syncMode == LFO::kSyncTempoBeat) {
        phase = beatPhase() + x;
        if (phase > 1.0) phase = std::fmod(phase, 1.0);
    } else {
        phase = x;
        tempoPosition = 0.0;
    }
    startPhase = x;
    fadeEnvelope.state.start(0, 0.f);
    fadeValue = static_cast<float>(fadeEnvelope.state.currentOutput());
    randomFirst = 0.5f + 0.5f * R::unit();
    randomSecond = 0.5f * R::unit();
    randomPrevious = randomFirst;
}

template <class R> void VoiceLFO<R>::advanceBlock() {
    synchronize();
    TriggeredVoice::advanceBlock();
    fadeValue = static_cast<float>(fadeEnvelope.state.step());
}

template <class R> void VoiceLFO<R>::newCycle() {
    if (lfo->waveform == LFO::kSampleHold1) {
        randomPrevious = randomSecond;
        randomFirst = R::unit();
        randomSecond = R::unit();
    } else if (lfo->waveform == LFO::kSampleHold2) {
        const float oldSecond = randomSecond;
        randomPrevious = randomSecond;
        const float r1 = 0.5f * R::unit();
        const float r2 = 0.5f * R::unit();
        if (oldSecond < 0.5f) {
            randomFirst = r1 + 0.5f;
            randomSecond = r2;
        } else {
            randomFirst = r1;
            randomSecond = r2 + 0.5f;
        }
    }
}

template <class R> void VoiceLFO<R>::advancePhase() {
    frequency = lfo->frequency;
    TriggeredVoice::advancePhase();
}

template <class R> float VoiceLFO<R>::shapeValue(double x) const {
    const double b = std::clamp(static_cast<double>(lfo->shape) + shapeOffset, 0.0, 1.0);
    double d;
    switch (lfo->waveform) {
    case LFO::kSine:
        if (b < 0.2)
            d = parabola(x);
        else if (b < 0.4)
            d = (parabola(x) + parabola(fraction(2 * x))) * 0.5;
        else if (b < 0.6)
            d = (parabola(x) + parabola(fraction(2 * x)) + parabola(fraction(3 * x))) * 0.33333;
        else if (b < 0.8)
            d = (parabola(x) + parabola(fraction(2 * x)) + parabola(fraction(3 * x)) + parabola(fraction(4 * x))) *
                0.25;
        else
            d = (parabola(x) + parabola(fraction(2 * x)) + parabola(fraction(3 * x)) + parabola(fraction(4 * x)) +
                 parabola(fraction(5 * x))) *
                0.2;
        break;
    case LFO::kTriangle:
        if (b >= 0.9999) {
            d = x < 0.5 ? 1.0 : 0.0;
        } else {
            const double s = 1.0 - b;
            if (x < 0.25)
                d = std::min(1.0, 0.5 + 2 * x / s);
            else if (x < 0.75)
                d = std::clamp(0.5 - (2 * x - 1) / s, 0.0, 1.0);
            else
                d = std::max(0.0, 0.5 + (2 * x - 2) / s);
        }
        break;
    case LFO::kSaw:
        if (b > 0.99999)
            d = x;
        else if (b < 0.00001)
            d = 1.0 - x;
        else
            d = x <= b ? x / b : (1.0 - x) / (1.0 - b);
        break;
    case LFO::kPulse:
        d = x < 0.96 * b + 0.02 ? 1.0 : 0.0;
        break;
    case LFO::kRamp:
        d = x < 0.9 * b + 0.05 ? 0.0 : 1.0 + (x - 1.0) / (0.95 - 0.9 * b);
        break;
    case LFO::kLog:
        if (b < 0.5) {
            d = (2 * b + x * x * (1 - 2 * b)) * x;
        } else {
            const double y = 1.0 - x;
            d = 1.0 - y * (2 - 2 * b + y * y * (2 * b - 1));
        }
        break;
    case LFO::kSampleHold1:
    case LFO::kSampleHold2:
        if (x < 0.5)
            d = b > 0.0 && b > 2 * x ? randomPrevious + (randomFirst - randomPrevious) * 2 * x / b : randomFirst;
        else
            d = b > 0.0 && b > 2 * x - 1 ? randomFirst + (randomSecond - randomFirst) * 2 * (x - 0.5) / b
                                         : randomSecond;
        break;
    default:
        d = 1.0;
        break;
    }
    const double f = applyFade != 0 ? fadeValue : 1.0;
    const double out = lfo->compatibility ? (d * f - 0.5) * 2.0 : (d - 0.5) * 2.0 * f;
    return static_cast<float>(out);
}

template class VoiceLFO<LFORandom>;

} // namespace Ombrix
