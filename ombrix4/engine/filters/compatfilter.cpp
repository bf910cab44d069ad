#include "ombrix4/engine/filters/compatfilter.h"

#include "ombrix4/engine/components/filtercomponent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ombrix {

namespace {

constexpr int32_t kExponentEntries = 65536;

// 2^(3i / 16384) and the reciprocals, filled once when the module loads.
struct ExponentTables {
    float up[kExponentEntries];
    float down[kExponentEntries];
    ExponentTables() {
        for (int32_t i = 0; i < kExponentEntries; ++i) {
            const double v = std::exp2(3.0 * i / 16384.0);
            up[i] = static_cast<float>(v);
            down[i] = static_cast<float>(1.0 / v);
        }
    }
};
const ExponentTables exponentTables;

enum SvfState { kNotch = 0, kHigh = 1, kBand = 2, kLow = 3 };
enum PoleState { kInput = 0, kY1 = 1, kY4 = 4, kFeedback = 5 };

inline float svfStep(CompatFilter& f, int32_t c, float x) {
    float& notch = f.stateA[kNotch][c];
    float& high = f.stateA[kHigh][c];
    float& band = f.stateA[kBand][c];
    float& low = f.stateA[kLow][c];
    notch = x - band;
    high = f.damping * (x - band) - low;
    band = band + f.frequency * high;
    low = low + f.frequency * band;
    return *f.outputOf[c] * f.outputLevel;
}

inline float fourPoleStep(CompatFilter& f, int32_t c, float x) {
    const float lastY4 = f.stateB[kY4][c];
    float u = x - f.feedbackAmount * f.stateB[kFeedback][c];
    f.stateB[kInput][c] = u;
    for (int32_t n = 0; n < 4; ++n) {
        float& y = f.stateB[kY1 + n][c];
        y = f.pole * y + f.gain * (u + 0.3f * f.stateA[n][c]);
        f.stateA[n][c] = u;
        u = y;
    }
    f.stateB[kFeedback][c] = std::clamp(lastY4, -1.0f, 1.0f);
    return f.stateB[kY4][c] * f.outputLevel;
}

template <float (*Step)(CompatFilter&, int32_t, float)> struct Functions {
    static void channelSample(CompatFilter& f, int32_t c, float* s) { *s = Step(f, c, *s); }
    static void stereoSample(CompatFilter& f, float* l, float* r) {
        *l = Step(f, 0, *l);
        *r = Step(f, 1, *r);
    }
    static void frame(CompatFilter& f, float* x, int32_t channels) {
        for (int32_t c = 0; c < channels; ++c)
            x[c] = Step(f, c, x[c]);
    }
    static void channelBlock(CompatFilter& f, int32_t c, float* s, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            s[i] = Step(f, c, s[i]);
    }
    static void stereoBlock(CompatFilter& f, float* l, float* r, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            l[i] = Step(f, 0, l[i]);
            r[i] = Step(f, 1, r[i]);
        }
    }
    static void interleavedBlock(CompatFilter& f, float* s, int32_t frameCount, int32_t channels) {
        for (int32_t i = 0; i < frameCount; ++i, s += channels)
            frame(f, s, channels);
    }
    static void install(CompatFilter& f) {
        f.channelSample = channelSample;
        f.stereoSample = stereoSample;
        f.frame = frame;
        f.channelBlock = channelBlock;
        f.stereoBlock = stereoBlock;
        f.interleavedBlock = interleavedBlock;
    }
};

} // namespace

float exponentTable(float t) {
    const float a = std::fabs(t) * (16384.0f / 3.0f);
    const int32_t index =
        a >= static_cast<float>(kExponentEntries - 1) ? kExponentEntries - 1 : static_cast<int32_t>(a);
    return t >= 0.0f ? exponentTables.up[index] : exponentTables.down[index];
}

CompatFilter::CompatFilter(double sampleRate) {
    setSampleRate(sampleRate);
}

void CompatFilter::setSampleRate(double sampleRate) {
    frequencyScale = static_cast<float>(std::numbers::pi / (2.0 * sampleRate));
}

bool CompatFilter::selectShape(int32_t shape) {
    int32_t next = kind;
    SvfState output = kLow;
    switch (shape) {
    case FilterShape::LP24:
        next = kLP24;
        break;
    case FilterShape::LP12:
        next = kLP12, output = kLow;
        break;
    case FilterShape::BP12:
        next = kBP12, output = kBand;
        break;
    case FilterShape::HP12:
        next = kHP12, output = kHigh;
        break;
    case FilterShape::BR12:
        next = kBR12, output = kNotch;
        break;
    default:
        return false;
    }
    if (next == kLP24) {
        Functions<fourPoleStep>::install(*this);
    } else {
        Functions<svfStep>::install(*this);
        for (int32_t c = 0; c < kMaxChannels; ++c)
            outputOf[c] = &stateA[output][c];
    }
    const bool changed = next != kind;
    kind = next;
    return changed;
}

} // namespace Ombrix
