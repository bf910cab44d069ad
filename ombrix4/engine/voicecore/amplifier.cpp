#include "ombrix4/engine/voicecore/amplifier.h"

#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"
#include "ombrix4/engine/voicecore/enginerates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ombrix {

namespace {

constexpr uint32 kListFlag = 0x2000000;
constexpr uint32 kResetFlag = 0x3000000;

const ParameterTypeFloat kCurveType(-1.0, 1.0, nullptr, u"%4.2f", 2, 0.f);
const ParameterTypeStringList kPanLawType(0, u"0dB", u"-3dB", u"-6dB", u"Off", nullptr);
const ParameterTypeStringList kHeadroomType(0, u"12dB", u"6dB", u"0dB", nullptr);

struct Row {
    int32 id;
    const char16* title;
    const char8* key;
    const ParameterType* type;
    double plainDefault;
    uint32 flags;
};

const Row kRows[kAmplifierParameterRowCount] = {
    {Amplifier::kLevel, u"Level", "Level", &kParamGainDb12, 0.0, 0},
    {Amplifier::kBypassEnvelope, u"Bypass Envelope", "BypassEnv", &kParamOffOn, 0.0, kListFlag},
    {Amplifier::kLevelKeyFollow, u"Level Key Follow", "LevelKeyFollow", &kParamPercentMinus200To200, 0.0, 0},
    {Amplifier::kLevelCenterKey, u"Level Center Key", "LevelCenterKey", &kParamMidiNote, 60.0, 0},
    {Amplifier::kCrossfadePitch, u"Crossfade Pitch", "CrossfadePitch", &kParamOffOn, 0.0, 0},
    {Amplifier::kCrossfadeVelocity, u"Crossfade Velocity", "CrossfadeVelocity", &kParamOffOn, 0.0, 0},
    {Amplifier::kCrossfadeKeyLow, u"Crossfade LoKey", "CrossfadeKeyLo", &kParamMidi7Bit, 0.0, 0},
    {Amplifier::kCrossfadeKeyHigh, u"Crossfade HiKey", "CrossfadeKeyHi", &kParamMidi7Bit, 0.0, 0},
    {Amplifier::kCrossfadeVelocityLow, u"Crossfade LoVel", "CrossfadeVelLo", &kParamMidi7Bit, 0.0, 0},
    {Amplifier::kCrossfadeVelocityHigh, u"Crossfade HiVel", "CrossfadeVelHi", &kParamMidi7Bit, 0.0, 0},
    {Amplifier::kCrossfadeCurveKeyLow, u"Crossfade Curve LoKey", "CrossfadeCurveKeyLo", &kCurveType, -1.0, 0},
    {Amplifier::kCrossfadeCurveKeyHigh, u"Crossfade Curve HiKey", "CrossfadeCurveKeyHi", &kCurveType, -1.0, 0},
    {Amplifier::kCrossfadeCurveVelocityLow, u"Crossfade Curve LoVel", "CrossfadeCurveVelLo", &kCurveType, -1.0, 0},
    {Amplifier::kCrossfadeCurveVelocityHigh, u"Crossfade Curve HiVel", "CrossfadeCurveVelHi", &kCurveType, -1.0, 0},
    {Amplifier::kCrossfadeVelocityLowOuter, u"Crossfade LoVel Outer", "CrossfadeVelLoOut", &kParamMidi7Bit, 0.0, 0},
    {Amplifier::kCrossfadeVelocityHighOuter, u"Crossfade HiVel Outer", "CrossfadeVelHiOut", &kParamMidi7Bit, 0.0, 0},
    {Amplifier::kPan, u"Pan", "Pan", &kParamPanLeftRight, 0.0, 0},
    {Amplifier::kPanRandom, u"Pan Random", "PanRandom", &kParamPercent0To100, 0.0, 0},
    {Amplifier::kPanAlternate, u"Pan Alternate", "PanAlternate", &kParamPercentMinus100To100, 0.0, 0},
    {Amplifier::kPanAlternateReset, u"Pan Alternate Reset", "PanAltReset", &kParamOffOn, 0.0, kResetFlag},
    {Amplifier::kPanLaw, u"Pan Law 0dB/-3dB/-6dB/Off", "PanLaw", &kPanLawType, 1.0, kListFlag},
    {Amplifier::kPanKeyFollow, u"Pan Key Follow", "PanKeyFollow", &kParamPercentMinus200To200, 0.0, 0},
    {Amplifier::kPanCenterKey, u"Pan Center Key", "PanCenterKey", &kParamMidiNote, 60.0, 0},
    {Amplifier::kNormalizedVelocity, u"Use Normalized Velocity", "NormalizedVelocity", &kParamOffOn, 0.0, kListFlag},
    {Amplifier::kHeadroom, u"Headroom", "Headroom", &kHeadroomType, 0.0, 0},
    {Amplifier::kExpression, u"Expression", "Expression", &kParamOffOn, 1.0, kListFlag},
};

struct Rows {
    ModuleParameterDefinition rows[kAmplifierParameterRowCount];
    Rows() {
        for (int32 i = 0; i < kAmplifierParameterRowCount; ++i) {
            const Row& r = kRows[i];
            // "Level" defaults to the middle of its range (unity gain), not to a plain value.
            const double normalized = r.id == Amplifier::kLevel ? 0.5 : r.type->toNormalized(r.plainDefault);
            initParameterDefinition(rows[i], static_cast<uint32>(r.id), r.title, r.key, r.type, normalized, 0.0, 0,
                                    r.flags);
        }
    }
};
const Rows amplifierRows;

const ParameterType* typeOf(int32 id) {
    for (const Row& r : kRows)
        if (r.id == id) return r.type;
    return nullptr;
}

// The pan law of each "Pan Law" choice.
constexpr int32 kPanLawOfChoice[4] = {0, 1, 2, 5};

} // namespace

const ModuleParameterDefinition* amplifierParameterRows() {
    return amplifierRows.rows;
}

Amplifier::Amplifier() {
    panGains.setLaw(2);
    setHeadroom(0);
}

void Amplifier::setHeadroom(int32 index) {
    static constexpr float kFactors[3] = {0.25f, 0.5f, 1.0f};
    static const float kGains[3] = {static_cast<float>(std::pow(10.0, -0.6)), static_cast<float>(std::pow(10.0, -0.3)),
                                    1.0f};
    index = std::clamp(index, 0, 2);
    headroomIndex = index;
    headroomFactor = kFactors[index];
    headroomGain = kGains[index];
    scaledHeadroomGain = static_cast<float>(std::pow(10.0, 1.2)) * headroomGain;
    levelExponent = 3.9863138f;
}

void Amplifier::setParameter(Korvane::int32 id, double x) {
    ++changeCounter;
    const ParameterType* type = typeOf(id);
    if (!type) return;
    const double plain = type->toPlain(x);
    const auto whole = [plain] { return static_cast<int32>(std::lround(plain)); };
    const uint8_t on = plain >= 0.5 ? 1 : 0;
    switch (id) {
    case kLevel:
        level = x;
        break;
    case kBypassEnvelope:
        bypassEnvelope = on;
        break;
    case kLevelKeyFollow:
        levelKeyFollow = plain / 100.0;
        break;
    case kLevelCenterKey:
        levelCenterKey = whole();
        break;
    case kPan:
        panGains.setPan(static_cast<float>(plain / 100.0));
        break;
    case kPanRandom:
        panRandom = plain / 100.0;
        break;
    case kPanAlternate:
        panAlternate = plain / 100.0;
        break;
    case kPanAlternateReset:
        panAlternateReset = on;
        alternateSide = 0;
        break;
    case kPanLaw:
        panGains.setLaw(kPanLawOfChoice[std::clamp(whole(), 0, 3)]);
        break;
    case kPanKeyFollow:
        panKeyFollow = plain / 100.0;
        break;
    case kPanCenterKey:
        panCenterKey = whole();
        break;
    case kNormalizedVelocity:
        useNormalizedVelocity = x >= 0.5 ? 1 : 0;
        break;
    case kHeadroom:
        setHeadroom(whole());
        break;
    case kExpression:
        expression = x >= 0.5 ? 1 : 0;
        break;
    case kCrossfadePitch:
        crossfadeByPitch = on;
        break;
    case kCrossfadeVelocity:
        crossfadeByVelocity = on;
        break;
    case kCrossfadeKeyLow:
        crossfadeKeyLow = whole();
        break;
    case kCrossfadeKeyHigh:
        crossfadeKeyHigh = whole();
        break;
    case kCrossfadeVelocityLow:
        crossfadeVelocityLow = whole();
        break;
    case kCrossfadeVelocityHigh:
        crossfadeVelocityHigh = whole();
        break;
    case kCrossfadeCurveKeyLow:
        crossfadeCurveKeyLow = static_cast<float>(plain);
        break;
    case kCrossfadeCurveKeyHigh:
        crossfadeCurveKeyHigh = static_cast<float>(plain);
        break;
    case kCrossfadeCurveVelocityLow:
        crossfadeCurveVelocityLow = static_cast<float>(plain);
        break;
    case kCrossfadeCurveVelocityHigh:
        crossfadeCurveVelocityHigh = static_cast<float>(plain);
        break;
    case kCrossfadeVelocityLowOuter:
        crossfadeVelocityLowOuter = whole();
        break;
    case kCrossfadeVelocityHighOuter:
        crossfadeVelocityHighOuter = whole();
        break;
    default:
        break;
    }
}

float Amplifier::levelGain(float a) const {
    if (a >= 0.5f) return static_cast<float>(std::pow(10.0, (a - 0.5) * 24.0 / 20.0)) * headroomGain;
    return std::pow(a, levelExponent) * scaledHeadroomGain;
}

float Amplifier::nextRandom() {
    // xorshift32: real-time safe, one state per amplifier.
    uint32_t s = randomState;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    randomState = s;
    return static_cast<float>(s & 0x7FFF) / 32767.0f;
}

float crossfadeShape(float x, float curve) {
    x = std::clamp(x, 0.0f, 1.0f);
    const float quarter = x * std::numbers::pi_v<float> * 0.5f;
    const float shaped = curve < 0.0f ? std::sin(quarter) : curve > 0.0f ? 1.0f - std::cos(quarter) : 0.0f;
    const float c = std::fabs(curve);
    return x * (1.0f - c) + shaped * c;
}

namespace {

// A fade over `length` steps; a length below 1 means no fade (position 1).
float fadeOver(float distance, float length, float curve) {
    return crossfadeShape(length < 1.0f ? 1.0f : distance / length, curve);
}

} // namespace

AmplifierVoice::AmplifierVoice(Amplifier* amplifier)
    : amplifier(amplifier), lastLevelGain(amplifier->headroomGain), mixGainStep(rate288.load()),
      mixPanStep(rate288.load()) {}

void AmplifierVoice::setVelocity(float velocity, int32 zoneVelocityLow, int32 zoneVelocityHigh) {
    const Amplifier& a = *amplifier;
    const float rounded = 127.0f * velocity + 0.5f;
    const int32 vr = static_cast<int32>(rounded);
    if (ignoreVelocityCrossfade || !a.crossfadeByVelocity) {
        const float inside = (vr >= zoneVelocityLow && vr <= zoneVelocityHigh) ? 1.0f : 0.0f;
        velocityGainLow = velocityGainHigh = inside;
        return;
    }
    velocityGainLow = vr < zoneVelocityLow
                          ? 0.0f
                          : fadeOver(rounded - static_cast<float>(zoneVelocityLow),
                                     static_cast<float>(a.crossfadeVelocityLow + a.crossfadeVelocityLowOuter),
                                     a.crossfadeCurveVelocityLow);
    velocityGainHigh = vr > zoneVelocityHigh
                           ? 0.0f
                           : fadeOver(static_cast<float>(zoneVelocityHigh) + 0.5f - 127.0f * velocity,
                                      static_cast<float>(a.crossfadeVelocityHigh + a.crossfadeVelocityHighOuter),
                                      a.crossfadeCurveVelocityHigh);
}

void AmplifierVoice::start(int32 newKey, int32 zoneKeyLow, int32 zoneKeyHigh, float velocity, int32 zoneVelocityLow,
                           int32 zoneVelocityHigh, int32 channels, double newPitchOffset, bool ignoreVelocity,
                           const AmplifierContext* context) {
    const Amplifier& a = *amplifier;
    ignoreVelocityCrossfade = ignoreVelocity ? 1 : 0;
    key = newKey;
    pitchOffset = newPitchOffset;
    setVelocity(velocity, zoneVelocityLow, zoneVelocityHigh);
    keyGainLow =
        fadeOver(static_cast<float>(key - zoneKeyLow), static_cast<float>(a.crossfadeKeyLow), a.crossfadeCurveKeyLow);
    keyGainHigh = fadeOver(static_cast<float>(zoneKeyHigh - key), static_cast<float>(a.crossfadeKeyHigh),
                           a.crossfadeCurveKeyHigh);

    requestedChannels = channels;
    usedChannels = std::clamp(channels <= 1 ? 2 : channels, 2, kMaxChannels);
    for (int32 c = 0; c < kMaxChannels; ++c)
        channelGain[c] = channelIncrement[c] = channelAux1[c] = channelAux2[c] = 0.0f;

    mixGainTarget = mixGain = (context && context->mixGain) ? *context->mixGain : 1.0f;
    mixPanTarget = mixPan = (context && context->mixPan) ? *context->mixPan : 0.0f;
    expressionValue = (a.expression && context && context->expression) ? *context->expression : 1.0f;
    update(true);
}

float AmplifierVoice::update(bool newNote) {
    Amplifier& a = *amplifier;
    changeCounterSeen = a.changeCounter;
    crossfadeGain = (a.crossfadeByPitch ? keyGainLow * keyGainHigh : 1.0f) * velocityGainLow * velocityGainHigh;
    const double played = static_cast<double>(key) + pitchOffset;
    targetGain = crossfadeGain;
    if (a.levelKeyFollow != 0.0)
        targetGain *= static_cast<float>(std::exp2(a.levelKeyFollow * (played - a.levelCenterKey) / 12.0));
    if (newNote) {
        panOffset = static_cast<float>(a.panRandom * (2.0 * a.nextRandom() - 1.0));
        if (a.panAlternate != 0.0) {
            panOffset += static_cast<float>(a.alternateSide ? a.panAlternate : -a.panAlternate);
            a.alternateSide ^= 1;
        }
    }
    targetPan = panOffset + a.panGains.pan;
    if (a.panKeyFollow != 0.0) targetPan += static_cast<float>(a.panKeyFollow * 0.5 * (played - a.panCenterKey) / 12.0);
    if (newNote) {
        gain = targetGain;
        pan = targetPan;
    }
    return targetPan;
}

void AmplifierVoice::blockGains(float amplitude, float levelModulation, float panModulation, bool mono) {
    const Amplifier& amp = *amplifier;
    const float level = std::clamp(static_cast<float>(amp.level) + levelModulation, 0.0f, 1.0f);
    if (level != lastLevel) {
        lastLevel = level;
        lastLevelGain = amp.levelGain(level);
    }
    gain = dezip(gain, targetGain);
    pan = dezip(pan, targetPan);
    const float a =
        amplitude * expressionValue * gain * ownerFactor1 * ownerFactor2 * static_cast<float>(mixGain) * lastLevelGain;
    constexpr float kPerSample = 1.0f / kBlock;
    if (mono) {
        channelIncrement[0] = (a - channelGain[0]) * kPerSample;
    } else {
        const float p = std::clamp(panModulation + pan + static_cast<float>(mixPan), -1.0f, 1.0f);
        panGains.setLaw(amp.panGains.law);
        panGains.setPan(p);
        channelIncrement[0] = (panGains.leftGain * a - channelGain[0]) * kPerSample;
        channelIncrement[1] = (panGains.rightGain * a - channelGain[1]) * kPerSample;
        for (int32 c = 2; c < usedChannels; ++c)
            channelIncrement[c] = (a - channelGain[c]) * kPerSample;
    }
    mixGain += std::clamp(mixGainTarget - mixGain, -mixGainStep, mixGainStep);
    mixPan += std::clamp(mixPanTarget - mixPan, -mixPanStep, mixPanStep);
}

void AmplifierVoice::advanceBlock() {
    for (int32 c = 0; c < kMaxChannels; ++c) {
        channelGain[c] += channelIncrement[c] * kBlock;
        channelIncrement[c] = 0.0f;
        channelAux1[c] = 0.0f;
        channelAux2[c] = 0.0f;
    }
}

} // namespace Ombrix
