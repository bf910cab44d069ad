#include "ombrix4/engine/voicecore/enginerates.h"

#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <algorithm>
#include <cmath>

namespace Ombrix {

// Until processing is set up the constants are those of 44.1 kHz with "Dezipping" 0.
std::atomic<double> engineSampleRate{44100.0};
std::atomic<double> engineSamplePeriod{1.0 / 44100.0};
std::atomic<double> rate9600{9600.0 / 44100.0};
std::atomic<double> rate96{96.0 / 44100.0};
std::atomic<double> rate288{288.0 / 44100.0};
std::atomic<double> rate9{9.0 / 44100.0};
std::atomic<float> dezipStep{0.002f};
std::atomic<float> dezipFactor{0.02f};
std::atomic<float> dezipping{0.0f};

void recomputeDezip() {
    const double period = engineSamplePeriod.load();
    rate9600.store(9600.0 * period);
    rate96.store(96.0 * period);
    rate288.store(288.0 * period);
    rate9.store(9.0 * period);
    const double step = 44.1 * period * std::pow(4.0, 0.5 + 2.0 * static_cast<double>(dezipping.load()));
    // Clamping also turns a not-a-number step (from a not-a-number setting) into 0.
    const float clampedStep = step > 0.0 ? static_cast<float>(std::min(step, 1.0)) : 0.0f;
    dezipStep.store(clampedStep);
    dezipFactor.store(std::clamp(10.0f * clampedStep, 0.0f, 1.0f));
}

void recomputeDezip(float newDezipping) {
    dezipping.store(newDezipping);
    recomputeDezip();
}

void applyProcessSetup(const Korvane::Qev::ProcessSetup& setup) {
    // A rate that is not above zero (or not a number) would make every constant infinite or not a number.
    if (!(setup.rate > 0.0)) return;
    engineSampleRate.store(setup.rate);
    engineSamplePeriod.store(1.0 / setup.rate);
    recomputeDezip();
    const float rate = static_cast<float>(setup.rate);
    updateBandLimitedTables(rate, 0.4f * rate, 9.0f);
}

} // namespace Ombrix
