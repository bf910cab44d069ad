#include "ombrix4/engine/voicecore/pitch.h"

#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"

#include <cmath>

namespace Ombrix {

namespace {

constexpr uint32 kListFlag = 0x2000000;
constexpr double kEnvelopeSteepness = 3.1336;

const ParameterTypeInt kOctaveType(-5, 5, nullptr, u"%.0f");
const ParameterTypeInt kBendType(-48, 24, u"semi", u"%+.0f");
const ParameterTypeSinhFloat kEnvelopeAmountType(-60.0, 60.0, 1.0 / std::sinh(kEnvelopeSteepness), kEnvelopeSteepness,
                                                 nullptr, u"%.2f");

struct Row {
    int32 id;
    const char16* title;
    const char8* key;
    const ParameterType* type;
    double defaultValue; // normalized
    uint32 flags;
};

const Row kRows[kPitchParameterRowCount] = {
    {Pitch::kOctave, u"Octave", "Octave", &kOctaveType, 0.5, 0},
    {Pitch::kCoarse, u"Coarse", "Coarse", &kParamSemitones, 0.5, 0},
    {Pitch::kFine, u"Fine", "Fine", &kParamCents, 0.5, 0},
    {Pitch::kEnvelopeAmount, u"Envelope Amount", "EnvAmount", &kEnvelopeAmountType, 0.5, 0},
    {Pitch::kBypassEnvelope, u"Bypass Envelope", "BypassEnv", &kParamOffOn, 0.0, kListFlag},
    {Pitch::kRandom, u"Random", "Random", &kParamPercent0To100Fine, 0.0, 0},
    {Pitch::kKeyFollow, u"Pitch Key Follow", "KeyFollow", &kParamPercentMinus200To200, 0.75, 0},
    {Pitch::kCenterKey, u"Center Key", "CenterKey", &kParamMidiNote, 60.0 / 127.0, 0},
    {Pitch::kPitchBendUp, u"Pitch Bend Up", "PitchBendUp", &kBendType, 50.0 / 72.0, 0},
    {Pitch::kPitchBendDown, u"Pitch Bend Down", "PitchBendDn", &kBendType, 46.0 / 72.0, 0},
};

struct Rows {
    ModuleParameterDefinition rows[kPitchParameterRowCount];
    Rows() {
        for (int32 i = 0; i < kPitchParameterRowCount; ++i) {
            const Row& r = kRows[i];
            initParameterDefinition(rows[i], static_cast<uint32>(r.id), r.title, r.key, r.type, r.defaultValue, 0.0, 0,
                                    r.flags);
        }
    }
};
const Rows pitchRows;

struct KeyRatioTable {
    double ratio[128];
    double inverse[128];
    bool ready = false;
    KeyRatioTable() {
        for (int k = 0; k < 128; ++k) {
            ratio[k] = std::exp2((k - 60) / 12.0);
            inverse[k] = 1.0 / ratio[k];
        }
        ready = true;
    }
};
const KeyRatioTable keyRatioTable;

const ParameterType* typeOf(int32 id) {
    for (const Row& r : kRows)
        if (r.id == id) return r.type;
    return nullptr;
}

// The f32 power of two of an exponent narrowed to float, widened back.
double pow2f(double exponent) {
    return static_cast<double>(std::exp2(static_cast<float>(exponent)));
}

} // namespace

const double* const keyRatio = keyRatioTable.ratio;
const double* const inverseKeyRatio = keyRatioTable.inverse;

bool keyRatioTableReady() {
    return keyRatioTable.ready;
}

const ModuleParameterDefinition* pitchParameterRows() {
    return pitchRows.rows;
}

void Pitch::setParameter(Korvane::int32 id, double x) {
    const ParameterType* type = typeOf(id);
    if (!type) return;
    const double v = type->toPlain(x);
    switch (id) {
    case kOctave:
        octave = v;
        recomputeRatio();
        break;
    case kCoarse:
        coarse = v;
        recomputeRatio();
        break;
    case kFine:
        fine = v;
        recomputeRatio();
        break;
    case kEnvelopeAmount:
        envelopeAmount = v / 12.0;
        break;
    case kBypassEnvelope:
        bypassEnvelope = v >= 0.5 ? 1 : 0;
        break;
    case kRandom:
        randomAmount = v / 100.0;
        break;
    case kKeyFollow:
        keyFollow = v / 100.0;
        break;
    case kCenterKey:
        centerKey = static_cast<int32>(v);
        break;
    case kPitchBendUp:
        bendUp = static_cast<int32>(v);
        break;
    case kPitchBendDown:
        bendDown = static_cast<int32>(v);
        break;
    default:
        break;
    }
    ++changeCount;
}

void Pitch::setKeyFollowOff(bool off) {
    const uint8_t value = off ? 1 : 0;
    if (value == keyFollowOff) return;
    keyFollowOff = value;
    ++changeCount;
}

double Pitch::recomputeRatio() {
    ratio = pow2f(octave + (coarse + fine * 0.01 + (useExternalTranspose ? externalTranspose : 0.0f)) / 12.0);
    return ratio;
}

int32 Pitch::nextRandom() {
    // xorshift32, one state per zone (only the zone's processing thread draws from it).
    uint32_t s = randomState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    randomState = s;
    return static_cast<int32>(s & 0x7FFF);
}

void VoicePitch::init(Pitch& zonePitch) {
    *this = VoicePitch();
    pitch = &zonePitch;
    transposeSemitones = 12.0 * zonePitch.octave + zonePitch.coarse + 0.01 * zonePitch.fine;
}

void VoicePitch::applyKeyFollow() {
    const Pitch& p = *pitch;
    if (p.keyFollowOff || p.keyFollow == 1.0) return;
    const float octaves = static_cast<float>(key - p.centerKey) / 12.0f;
    baseRatio *= pow2f(static_cast<double>(octaves) * (p.keyFollow - 1.0));
}

void VoicePitch::start(int32 noteKey) {
    Pitch& p = *pitch;
    key = noteKey;
    seenChangeCount = p.changeCount;
    randomFactor = 1.0;
    if (p.randomAmount != 0.0) {
        const double r = p.nextRandom();
        randomFactor = pow2f(p.randomAmount * (r / 32767.0 - 0.5));
    }
    baseRatio = randomFactor * p.ratio;
    applyKeyFollow();
    markStale();
}

void VoicePitch::update() {
    const Pitch& p = *pitch;
    if (p.changeCount == seenChangeCount) return;
    seenChangeCount = p.changeCount;
    baseRatio = p.ratio * randomFactor;
    applyKeyFollow();
    markStale();
}

void VoicePitch::setBend(double x) {
    if (x == lastBend) return;
    const Pitch& p = *pitch;
    if (x >= 0.0)
        bendOctaves = x * (p.useExternalBendUp ? p.externalBendUp : static_cast<float>(p.bendUp)) / 12.0;
    else
        bendOctaves = (-x) * (p.useExternalBendDown ? p.externalBendDown : static_cast<float>(p.bendDown)) / 12.0;
    lastBend = x;
    markStale();
}

void VoicePitch::applyEnvelope(float envelopeValue) {
    const Pitch& p = *pitch;
    const float e = p.bypassEnvelope ? 0.0f : envelopeValue * static_cast<float>(p.envelopeAmount);
    if (e == cachedEnvelopeOffset) return;
    cachedEnvelopeOffset = e;
    finalRatio = std::exp2(static_cast<double>(e) + bendOctaves) * baseRatio;
}

} // namespace Ombrix
