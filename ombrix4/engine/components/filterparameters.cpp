#include "ombrix4/engine/components/filterparameters.h"

#include "ombrix4/engine/components/filtercomponent.h"
#include "ombrix4/engine/components/filtershape.h"
#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"

#include <cmath>

namespace Ombrix {

namespace {

constexpr uint32 kListFlag = 0x2000000;

const ParameterTypeFloatExp kCutoffType(10.0, 22000.0, u"Hz", u"%.0f", 0, 1.0);
const ParameterTypeFloat kResonanceType(0.0, 100.0, kParamTextEmpty, u"%.0f", 0, 0.f);
const ParameterTypeFloat kResonanceScaleType(0.125, 8.0, kParamTextEmpty, u"%.3f", 3, 0.f);
const ParameterTypeFloatExp kResonanceStopType(20.0, 1000.0, kParamTextEmpty, u"%.1f", 2, 0.0);
const ParameterTypeFloatExp kClipLowPassType(100.0, 10000.0, kParamTextEmpty, u"%.1f", 2, 0.0);
const ParameterTypeFloatExp kClipHighPassType(20.0, 4000.0, kParamTextEmpty, u"%.1f", 2, 0.0);
const ParameterTypeFloat kClipDriveType(0.0, 40.0, kParamTextEmpty, u"%.3f", 3, 0.f);
const ParameterTypeFloat kGainType(-24.0, 24.0, u"dB", u"%.1f", 1, 0.f);
const ParameterTypeSinhFloat kEnvelopeAmountType(-100.0, 100.0, 1.0 / std::sinh(std::log(4.0)),
                                                 static_cast<float>(std::log(4.0)), kParamTextEmpty, u"%.0f", 0, 0.0);
const ParameterTypeStringList kPostPreType(0, u"Post", u"Pre", nullptr);
const ParameterTypeMenuStringList kTypeListType(0, u"Off", u"Classic", u"Tube Drive", u"Hard Clip", u"Bit Red",
                                                u"Rate Red", u"Rate Red KF", u"Ombrix 3", u"Zezurad", u"Eco",
                                                u"Sampler", nullptr);
const ParameterTypeMenuStringList kModeListType(0, u"Single", u"Dual Serial", u"Dual Parallel", u"Morph 2", u"Morph 4",
                                                u"Morph XY", nullptr);
const ParameterTypeFilterShape kShapeType;

struct Row {
    int32 id;
    const char16* title;
    const char8* key;
    const ParameterType* type;
    double defaultValue;
    uint32 flags;
};

const Row kRows[kFilterParameterRowCount] = {
    {Filter::kType, u"Type", "Type", &kTypeListType, 0.0, kListFlag},
    {Filter::kCutoff, u"Cutoff", "Cutoff", &kCutoffType, 1.0, 0},
    {Filter::kResonance, u"Resonance", "Resonance", &kResonanceType, 0.0, 0},
    {Filter::kEnvelopeAmount, u"Envelope Amount", "EnvAmount", &kEnvelopeAmountType, 0.5, 0},
    {Filter::kKeyFollow, u"Cutoff Key Follow", "Keytrack", &kParamPercentMinus200To200, 0.5, 0},
    {Filter::kCenterKey, u"Center Key", "CenterKey", &kParamMidiNote, static_cast<float>(60.0 / 127.0), 0},
    {Filter::kFatness, u"Fatness", "Fatness", &kParamPercent0To100Whole, 0.0, 0},
    {Filter::kVelocityToCutoff, u"Cutoff Velocity", "VelocityToCutoff", &kParamPercentMinus200To200, 0.5, 0},
    {Filter::kMode, u"Mode", "Mode", &kModeListType, 0.0, kListFlag},
    {Filter::kShapeA, u"Shape A", "ShapeA", &kShapeType, 0.0, kListFlag},
    {Filter::kShapeB, u"Shape B", "ShapeB", &kShapeType, 0.0, kListFlag},
    {Filter::kShapeC, u"Shape C", "ShapeC", &kShapeType, 0.0, kListFlag},
    {Filter::kShapeD, u"Shape D", "ShapeD", &kShapeType, 0.0, kListFlag},
    {Filter::kMorphX, u"Morph X", "MorphX", &kParamPercent0To100Whole, 0.0, 0},
    {Filter::kMorphY, u"Morph Y", "MorphY", &kParamPercent0To100Whole, 0.0, 0},
    {Filter::kCutoffOffset, u"Cutoff Offset", "CutoffOffset", &kParamPercentMinus100To100Whole, 0.5, 0},
    {Filter::kResonanceOffset, u"Resonance Offset", "ResoOffset", &kParamPercentMinus100To100Whole, 0.5, 0},
    {Filter::kDistortion, u"Distortion", "Distortion", &kParamPercent0To100Whole, 0.0, 0},
    {Filter::kO3Compatibility, u"O3 Filter Compatibility", "O3Compatibility", &kParamOffOn, 0.0, kListFlag},
    {Filter::kResonanceScale, u"Resonance Scale", "ResoScale", &kResonanceScaleType, 0.111111, 0},
    {Filter::kResonanceStop, u"Resonance Stop Frequency", "ResoStop", &kResonanceStopType, 0.5, 0},
    {Filter::kClipLowPass, u"Clip Low Pass Frequency", "ClipLPFreq", &kClipLowPassType, 0.650515, 0},
    {Filter::kClipHighPass, u"Clip High Pass Frequency", "ClipHPFreq", &kClipHighPassType, 0.4114, 0},
    {Filter::kClipDrive, u"Clip Drive", "ClipDrive", &kClipDriveType, 0.0, 0},
    {Filter::kClipDC, u"Clip DC", "ClipDC", &kParamPercentMinus1To1, 0.5, 0},
    {Filter::kClipMix1, u"Clip Clip Mix 1", "ClipMix1", &kParamPercentMinus1To1, 1.0, 0},
    {Filter::kClipMix2, u"Clip Clip Mix 2", "ClipMix2", &kParamPercentMinus1To1, 0.5, 0},
    {Filter::kClipMix3, u"Clip Clip Mix 3", "ClipMix3", &kParamPercentMinus1To1, 0.5, 0},
    {Filter::kBassBoost, u"Bass Boost", "BassBoost", &kParamPercentMinus1To1, 0.5, 0},
    {Filter::kClipPosition, u"Clip Position Select", "ClipPosSel", &kPostPreType, 0.0, 0},
    {Filter::kInputGain, u"Input Gain", "InGain", &kGainType, 0.5, 0},
    {Filter::kOutputGain, u"Output Gain", "OutGain", &kGainType, 0.5, 0},
    {Filter::kNormalizedVelocity, u"Use Normalized Velocity", "NormalizedVelocity", &kParamOffOn, 0.0, kListFlag},
};

struct Rows {
    ModuleParameterDefinition rows[kFilterParameterRowCount];
    Rows() {
        for (int32 i = 0; i < kFilterParameterRowCount; ++i) {
            const Row& r = kRows[i];
            initParameterDefinition(rows[i], (kFilterComponentId << 16) | static_cast<uint32>(r.id), r.title, r.key,
                                    r.type, r.defaultValue, 0.0, 0, r.flags);
        }
    }
};
const Rows filterRows;

} // namespace

const ModuleParameterDefinition* filterParameterRows() {
    return filterRows.rows;
}

} // namespace Ombrix
