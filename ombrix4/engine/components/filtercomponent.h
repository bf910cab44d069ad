// The zone's filter settings: type and mode, up to four shapes, cutoff, resonance and their modulation depths,
// fatness, distortion and the clip stage's settings. The component does no audio work: voice filters read its
// fields once per control block and notice shape and clip changes through its two change counters.
#pragma once

#include "base/dsp/filterkernels/filterkernelstate.h"
#include "ombrix4/engine/components/componentbase.h"

#include <cstdint>

namespace Ombrix {

// The fatness amount and the values the voices' fatness stage derives from it.
class FatnessBase {
public:
    // Writes `fatness`; the derived values only when the amount is above 0.001.
    void setFatness(float amount);

    float fatness = 0.0f;
    float fatness025 = 0.0f;
    float fatnessMid = 0.0f;
    float fatnessInverse = 0.0f;
    float fatnessInverseMid = 0.0f;
    float fatnessAmount = 0.0f;
    float fatnessStep = 0.0f;

    static constexpr int32_t kTableSize = 2048;
};

// Fatness curve and blend, filled once when the module loads and read-only afterwards.
extern float fatnessCurve[FatnessBase::kTableSize];
extern float fatnessBlend[FatnessBase::kTableSize];

// Entries of the "Type", "Mode" and shape lists.
namespace FilterType {
constexpr int32_t Off = 0, Classic = 1, TubeDrive = 2, HardClip = 3, BitRed = 4, RateRed = 5, RateRedKF = 6,
                  Ombrix3 = 7, Zezurad = 8, Eco = 9, Sampler = 10, Count = 11;
}
namespace FilterMode {
constexpr int32_t Single = 0, DualSerial = 1, DualParallel = 2, Morph2 = 3, Morph4 = 4, MorphXY = 5, Count = 6;
}
namespace FilterShape {
constexpr int32_t LP24 = 0, LP18 = 1, LP12 = 2, LP6 = 3, BP12 = 4, BP24 = 5, HP6LP18 = 6, HP6LP12 = 7, HP12LP6 = 8,
                  HP18LP6 = 9, HP24 = 10, HP18 = 11, HP12 = 12, HP6 = 13, BR12 = 14, BR24 = 15, BR12LP6 = 16,
                  BR12LP12 = 17, BP12BR12 = 18, HP6BR12 = 19, HP12BR12 = 20, AP = 21, APLP6 = 22, HP6AP = 23, LP36 = 24,
                  HP36 = 25, BP36 = 26, BR36 = 27, CombPlus = 28, CombMinus = 29, Count = 30;
// The shapes the ladder stages can play (ids below this).
constexpr int32_t LadderCount = 24;
} // namespace FilterShape

class Filter : public Component<Filter>, public FatnessBase {
public:
    // Parameter ids of the component's table.
    enum ParamId : int32_t {
        kType = 1,
        kCutoff = 2,
        kResonance = 3,
        kEnvelopeAmount = 4,
        kKeyFollow = 5,
        kCenterKey = 6,
        kFatness = 7,
        kVelocityToCutoff = 8,
        kResonanceScale = 12,
        kResonanceStop = 13,
        kClipLowPass = 14,
        kClipHighPass = 15,
        kClipDrive = 16,
        kClipDC = 17,
        kClipMix1 = 18,
        kClipMix2 = 19,
        kClipMix3 = 20,
        kBassBoost = 21,
        kClipPosition = 22,
        kInputGain = 40,
        kOutputGain = 41,
        kNormalizedVelocity = 42,
        kMode = 49,
        kShapeA = 50,
        kShapeB = 51,
        kShapeC = 52,
        kShapeD = 53,
        kMorphX = 54,
        kMorphY = 55,
        kCutoffOffset = 60,
        kResonanceOffset = 61,
        kDistortion = 63,
        kO3Compatibility = 64,
    };

    Filter();

    void setSampleRate(double rate) override;
    void setParameter(Korvane::int32 id, double normalized) override;

    // Types whose filters run on the kernel table: "Classic" to "Rate Red KF", "Eco" and "Sampler".
    static bool isKernelFilterType(int32_t type);
    static bool isDualMode(int32_t mode);
    // Types whose "Distortion" control acts: "Tube Drive" to "Zezurad".
    static bool hasDistortion(int32_t type);
    // The shape a filter type plays for a requested shape.
    static int32_t effectiveShape(int32_t type, int32_t shape);
    static bool isShapeAvailable(int32_t type, int32_t shape);
    // Ladder sections a shape needs (6 and 8 for the shapes the ladder cannot play; 4 outside the list).
    static int32_t shapeOrder(int32_t shape);

    // The kernel family for the current type, mode and shapes.
    DSP::FilterKernelFunc selectKernelFamily() const;

    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    int32_t type = 0;
    int32_t mode = 0;
    int32_t morphKind = 0;
    double cutoff = 1.0;
    double resonance = 0.0;
    double resonanceOffset = 0.0;
    double cutoffOffset = 0.0;
    double distortion = 0.0;
    double envelopeAmount = 0.0;
    float keyFollow = 0.0f;
    int32_t centerKey = 36;
    double velocityToCutoff = 0.0;
    int32_t shapes[4] = {};
    double morphX = 0.0;
    double morphY = 0.0;
    double resonanceScale = 0.0;
    double resonanceStop = 0.0;
    double clipLowPass = 0.0;
    double clipHighPass = 0.0;
    double clipDrive = 0.0;
    double clipDC = 0.0;
    double clipMix1 = 0.0;
    double clipMix2 = 0.0;
    double clipMix3 = 0.0;
    double bassBoost = 0.0;
    double inputGain = 1.0;
    double outputGain = 1.0;
    int32_t clipChangeCount = 0;
    int32_t shapeChangeCount = 0;
    bool clipPre = false;
    bool normalizedVelocity = false;
    bool o3Compatibility = false;
};

} // namespace Ombrix
