#include "ombrix4/engine/components/filtercomponent.h"

#include "base/dsp/filterkernels/filterkerneltable.h"
#include "ombrix4/engine/parameters/parametertype.h"

#include <algorithm>
#include <cmath>

namespace Ombrix {

float fatnessCurve[FatnessBase::kTableSize];
float fatnessBlend[FatnessBase::kTableSize];

namespace {

// Fills the fatness tables once when the module loads, before any voice can read them.
struct FatnessTables {
    FatnessTables() {
        for (int32_t j = 0; j < FatnessBase::kTableSize; ++j) {
            const double c = (FatnessBase::kTableSize - j) / static_cast<double>(FatnessBase::kTableSize);
            const double curve = c >= 0.001 ? 1.0 - 0.1 * c * std::pow(10.0, std::log(c) + 1.0) : 1.0;
            fatnessCurve[j] = static_cast<float>(curve);
            fatnessBlend[j] =
                static_cast<float>((j / static_cast<double>(FatnessBase::kTableSize) + fatnessCurve[j]) / 2.0);
        }
    }
};
const FatnessTables fatnessTables;

// Decoders of the frequency rows (plain Hz from the normalized value).
const ParameterTypeFloatExp kResonanceStopType(20.0, 1000.0, u"", u"%.1f", 2, 0.0);
const ParameterTypeFloatExp kClipLowPassType(100.0, 10000.0, u"", u"%.1f", 2, 0.0);
const ParameterTypeFloatExp kClipHighPassType(20.0, 4000.0, u"", u"%.1f", 2, 0.0);

int32_t listIndex(double normalized, int32_t count) {
    if (!(normalized == normalized)) return 0;
    const double v = std::round(std::clamp(normalized, 0.0, 1.0) * (count - 1));
    return static_cast<int32_t>(v);
}

double linear(double normalized, double minimum, double maximum) {
    return minimum + (maximum - minimum) * normalized;
}

// Change counters only grow and wrap as 32-bit integers.
void bump(int32_t& counter) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

} // namespace

void FatnessBase::setFatness(float amount) {
    fatness = amount;
    if (amount > 0.001f) {
        fatness025 = 0.025f * amount;
        fatnessMid = 0.5f * amount;
        fatnessInverse = 1.0f - amount;
        fatnessInverseMid = (1.0f - amount) + 0.5f;
        fatnessAmount = amount;
        fatnessStep = (1.0f - amount) / 2048.0f;
    }
}

Filter::Filter() {
    setSampleRate(44100.0);
}

void Filter::setSampleRate(double rate) {
    if (!(rate > 0.0)) return;
    // The stored clip and resonance-stop frequencies are fractions of the rate: keep their frequencies.
    const double scale = sampleRate / rate;
    resonanceStop *= scale;
    clipLowPass *= scale;
    clipHighPass *= scale;
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
}

void Filter::setParameter(Korvane::int32 id, double n) {
    switch (id) {
    case kType:
        type = listIndex(n, FilterType::Count);
        return;
    case kCutoff:
        cutoff = n;
        return;
    case kResonance:
        resonance = n;
        return;
    case kEnvelopeAmount: {
        const float steepness = static_cast<float>(std::log(4.0));
        envelopeAmount = std::sinh((2.0 * n - 1.0) * steepness) / std::sinh(static_cast<double>(steepness));
        return;
    }
    case kKeyFollow:
        keyFollow = static_cast<float>(linear(n, -200.0, 200.0) / 100.0);
        return;
    case kCenterKey:
        centerKey = listIndex(n, 128);
        return;
    case kFatness:
        setFatness(static_cast<float>(n));
        return;
    case kVelocityToCutoff:
        velocityToCutoff = linear(n, -100.0, 100.0) / 100.0;
        return;
    case kMode:
        mode = listIndex(n, FilterMode::Count);
        morphKind = mode == FilterMode::Morph2    ? 1
                    : mode == FilterMode::Morph4  ? 2
                    : mode == FilterMode::MorphXY ? 3
                                                  : 0;
        return;
    case kShapeA:
    case kShapeB:
    case kShapeC:
    case kShapeD:
        shapes[id - kShapeA] = listIndex(n, FilterShape::Count);
        bump(shapeChangeCount);
        return;
    case kMorphX:
        morphX = n;
        return;
    case kMorphY:
        morphY = n;
        return;
    case kCutoffOffset:
        cutoffOffset = 2.0 * n - 1.0;
        return;
    case kResonanceOffset:
        resonanceOffset = linear(n, -100.0, 100.0) / 100.0;
        return;
    case kDistortion:
        distortion = n;
        return;
    case kO3Compatibility:
        o3Compatibility = n >= 0.5;
        return;
    case kResonanceScale:
        resonanceScale = linear(n, 0.125, 8.0);
        break;
    case kResonanceStop:
        resonanceStop = 2.0 * kResonanceStopType.toPlain(n) * samplePeriod;
        break;
    case kClipLowPass:
        clipLowPass = 2.0 * kClipLowPassType.toPlain(n) * samplePeriod;
        break;
    case kClipHighPass:
        clipHighPass = 2.0 * kClipHighPassType.toPlain(n) * samplePeriod;
        break;
    case kClipDrive:
        clipDrive = linear(n, 0.0, 40.0);
        break;
    case kClipDC:
        clipDC = linear(n, -1.0, 1.0);
        break;
    case kClipMix1:
        clipMix1 = linear(n, -1.0, 1.0);
        break;
    case kClipMix2:
        clipMix2 = linear(n, -1.0, 1.0);
        break;
    case kClipMix3:
        clipMix3 = linear(n, -1.0, 1.0);
        break;
    case kBassBoost:
        bassBoost = linear(n, -1.0, 1.0);
        break;
    case kClipPosition:
        clipPre = n >= 0.5;
        bump(shapeChangeCount);
        return;
    case kInputGain:
        inputGain = std::pow(10.0, linear(n, -24.0, 24.0) / 20.0);
        return;
    case kOutputGain:
        outputGain = std::pow(10.0, linear(n, -24.0, 24.0) / 20.0);
        return;
    case kNormalizedVelocity:
        normalizedVelocity = n >= 0.5;
        return;
    default:
        return;
    }
    // Ids 12 to 21: the clip stage's settings.
    bump(clipChangeCount);
}

bool Filter::isKernelFilterType(int32_t t) {
    return t >= 0 && t < 64 && ((0x67eull >> t) & 1u) != 0;
}

bool Filter::isDualMode(int32_t m) {
    return m == FilterMode::DualSerial || m == FilterMode::DualParallel;
}

bool Filter::hasDistortion(int32_t t) {
    return t >= FilterType::TubeDrive && t <= FilterType::Zezurad;
}

int32_t Filter::effectiveShape(int32_t t, int32_t shape) {
    using namespace FilterShape;
    if (shape < 0 || shape >= Count) return LP12;
    if (isKernelFilterType(t)) {
        static constexpr int32_t ladder[6] = {LP24, HP24, BP24, BR24, AP, AP};
        return shape < LadderCount ? shape : ladder[shape - LadderCount];
    }
    if (t == FilterType::Ombrix3) {
        static constexpr int32_t map[Count] = {LP24, LP12, LP12, LP12, BP12, BP12, LP12, LP12, HP12, HP12,
                                               HP12, HP12, HP12, HP12, BR12, BR12, BR12, LP12, BR12, BR12,
                                               HP12, BR12, LP12, HP12, LP24, HP12, BP12, BR12, BR12, BR12};
        return map[shape];
    }
    if (t == FilterType::Zezurad) {
        static constexpr int32_t map[Count] = {LP24, LP12, LP12, LP12, BP12, BP24, LP12, LP12, HP12,     HP12,
                                               HP24, HP12, HP12, HP12, BR12, BR24, BR12, LP12, BR12,     BR12,
                                               HP12, BR12, LP12, HP12, LP36, HP36, BP12, BR36, CombPlus, CombMinus};
        return map[shape];
    }
    return LP12;
}

bool Filter::isShapeAvailable(int32_t t, int32_t shape) {
    return t != FilterType::Off && effectiveShape(t, shape) == shape;
}

int32_t Filter::shapeOrder(int32_t shape) {
    return DSP::filterShapePoleCount(shape);
}

DSP::FilterKernelFunc Filter::selectKernelFamily() const {
    return DSP::getFilterKernel(DSP::filterKernelColumn(type, mode), DSP::filterKernelRow(type, mode, shapes));
}

} // namespace Ombrix
