#include "ombrix4/engine/oscillators/transferfunctions.h"

#include "base/core/startup/onetimeprocedure.h"

#include <cmath>

namespace Ombrix {
namespace TransferFunctions {

namespace {

float tables[kTableCount][kTableSize];

Korvane::OneTimeProcedure transferFunctionsStartup(true, &build, "TransferFunctions", 50);

} // namespace

bool build() {
    const double pi = static_cast<double>(static_cast<float>(4.0 * std::atan(1.0)));
    float* linear = tables[kLinear];
    float* logPositive = tables[kLogPositive];
    float* logNegative = tables[kLogNegative];
    float* sine = tables[kSine];
    float* triangle = tables[kTriangle];
    float* pulse = tables[kPulse];
    float* sawPulse = tables[kSawPulse];
    float* pulse15 = tables[kPulse15_85];
    float* pulse30 = tables[kPulse30_70];
    float* sineComplex = tables[kSineComplex];

    for (int32 i = 0; i < 820; ++i) {
        sawPulse[i] = 0.f;
        pulse15[i] = i > 614 ? 1.f : 0.f;
        pulse30[i] = 0.f;
    }
    double ramp = 0.0;
    for (int32 i = 820; i <= kSteps; ++i) {
        sawPulse[i] = static_cast<float>(ramp);
        ramp += 0.00030517578125;
        pulse15[i] = 1.f;
        pulse30[i] = i > 1228 ? 1.f : 0.f;
    }
    for (int32 i = 0; i <= kSteps; ++i) {
        const double x = static_cast<double>(i) / kSteps;
        linear[i] = static_cast<float>(x);
        sine[i] = static_cast<float>(1.0 - (1.0 + std::cos(2.0 * pi * x)) * 0.5);
        sineComplex[i] =
            static_cast<float>(1.0 - (0.333333 * std::cos(4.0 * pi * x) + 1.0 + 0.333333 * std::cos(6.0 * pi * x) +
                                      0.333333 * std::cos(2.0 * pi * x)) *
                                         0.5);
        logPositive[i] = static_cast<float>(x * x * x);
        pulse[i] = i < 2048 ? 0.f : 1.f;
    }
    for (int32 i = 0; i < 2048; ++i)
        triangle[i] = static_cast<float>(2.0 * i / kSteps);
    for (int32 i = 2048; i < kSteps; ++i)
        triangle[i] = triangle[4095 - i];
    triangle[kSteps] = 0.f;
    for (int32 i = 0; i <= kSteps; ++i)
        logNegative[i] = 1.f - logPositive[kSteps - i];
    for (float* t : tables)
        t[kSteps + 1] = t[kSteps];
    return true;
}

const float* table(int32 which) {
    return which >= 0 && which < kTableCount ? tables[which] : nullptr;
}

const float* forFunctionIndex(int32 functionIndex) {
    return functionIndex >= 1 && functionIndex < kTableCount ? tables[functionIndex] : nullptr;
}

} // namespace TransferFunctions
} // namespace Ombrix
