// Process-wide constants derived from the sample rate, read by many per-sample computations of the engine
// instead of carrying the rate around, and the dezipping step of parameter smoothing, which also follows the
// user's "Dezipping" setting. They are written when processing is set up (and the step when the setting
// changes) and read by the audio threads without locks: each value is an atomic whole, so a reader sees
// either the old or the new value of each.
#pragma once

#include "base/plugininterface/interfaces/iaudioprocessor.h"

#include <atomic>

namespace Ombrix {

extern std::atomic<double> engineSampleRate;
extern std::atomic<double> engineSamplePeriod; // 1 / engineSampleRate
extern std::atomic<double> rate9600;           // 9600 x engineSamplePeriod
extern std::atomic<double> rate96;             // 96 x engineSamplePeriod
extern std::atomic<double> rate288;            // 288 x engineSamplePeriod
extern std::atomic<double> rate9;              // 9 x engineSamplePeriod
extern std::atomic<float> dezipStep;           // largest change per update that is taken whole
extern std::atomic<float> dezipFactor;         // share of the remaining distance taken per update
extern std::atomic<float> dezipping;           // the "Dezipping" setting

// Stores the set-up's sample rate, derives every constant from it and rebuilds the band-limited step tables
// for it. Runs when processing is set up, never during audio processing; a rate that is not above zero
// changes nothing.
void applyProcessSetup(const Korvane::Qev::ProcessSetup& setup);

// Derives the rate constants and the dezipping step and factor from the stored period and `dezipping`.
void recomputeDezip();
// Takes a new "Dezipping" setting (when the settings are loaded or the editing options change it), then
// recomputes.
void recomputeDezip(float newDezipping);

// One smoothing update of `value` towards `target`: a difference within dezipStep is taken whole, a larger
// one moves by dezipStep plus dezipFactor of the rest.
inline float dezip(float value, float target) {
    const float step = dezipStep.load(std::memory_order_relaxed);
    const float d = target - value;
    if (d > step) return value + (d - step) * dezipFactor.load(std::memory_order_relaxed) + step;
    if (d < -step) return value + (d + step) * dezipFactor.load(std::memory_order_relaxed) - step;
    return target;
}

} // namespace Ombrix
