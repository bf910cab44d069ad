#include "ombrix4/engine/voicecore/pitch.h"

#include "ombrix4/engine/moduleparams/moduleparameterlayout.h"
#include "ombrix4/engine/parameters/parametertype.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ombrix {
namespace {

const ModuleParameterDefinition& row(int32 id) {
    const ModuleParameterDefinition* rows = pitchParameterRows();
    for (int32 i = 0; i < kPitchParameterRowCount; ++i)
        if (rows[i].id == static_cast<uint32>(id)) return rows[i];
    ADD_FAILURE() << "no row " << id;
    return rows[0];
}

void setPlain(Pitch& pitch, int32 id, double plain) {
    pitch.setParameter(id, row(id).type->toNormalized(plain));
}

void applyDefaults(Pitch& pitch) {
    const ModuleParameterDefinition* rows = pitchParameterRows();
    for (int32 i = 0; i < kPitchParameterRowCount; ++i)
        pitch.setParameter(static_cast<int32>(rows[i].id), rows[i].defaultValue);
}

TEST(Pitch, DefaultsOfTheRows) {
    Pitch pitch;
    applyDefaults(pitch);
    EXPECT_EQ(pitch.ratio, 1.0);
    EXPECT_EQ(pitch.octave, 0.0);
    EXPECT_EQ(pitch.coarse, 0.0);
    EXPECT_EQ(pitch.fine, 0.0);
    EXPECT_NEAR(pitch.envelopeAmount, 0.0, 1e-12);
    EXPECT_EQ(pitch.keyFollow, 1.0);
    EXPECT_EQ(pitch.centerKey, 60);
    EXPECT_EQ(pitch.bendUp, 2);
    EXPECT_EQ(pitch.bendDown, -2);
    EXPECT_EQ(pitch.randomAmount, 0.0);
    EXPECT_EQ(pitch.changeCount, kPitchParameterRowCount);
    pitch.setParameter(99, 0.3);
    EXPECT_EQ(pitch.changeCount, kPitchParameterRowCount);
    // The envelope amount's type spans -60..60 semitones (-5..5 octaves).
    pitch.setParameter(Pitch::kEnvelopeAmount, 1.0);
    EXPECT_NEAR(pitch.envelopeAmount, 5.0, 1e-9);
    ModuleParameterLayout layout;
    layout.addComponent("Pitch", kPitchComponentId, pitchParameterRows(), kPitchParameterRowCount, "Pitch");
    layout.buildParameterHash();
    for (int32 i = 0; i < kPitchParameterRowCount; ++i)
        EXPECT_EQ(layout.parameterIndex(layout.parameters[static_cast<size_t>(i)].id), i);
}

// The ratios a note plays: transposition, key follow around the centre key, pitch bend and its ranges.
struct RatioCase {
    const char* what;
    double octave, coarse, fine, keyFollowPercent;
    int32 centerKey, key;
    bool keyFollowOff;
    int32 bendUp, bendDown;
    double bend;
    double baseRatio, bendOctaves, finalRatio;
};

const RatioCase kRatioCases[] = {
    {"defaults, key 72", 0, 0, 0, 100, 60, 72, false, 2, -2, 0.0, 1.0, 0.0, 1.0},
    {"octave up, coarse down an octave", 1, -12, 0, 100, 60, 60, false, 2, -2, 0.0, 1.0, 0.0, 1.0},
    {"coarse +7 fine +50", 0, 7, 50, 100, 60, 60, false, 2, -2, 0.0, std::exp2(7.5 / 12), 0.0, std::exp2(7.5 / 12)},
    {"fine -100", 0, 0, -100, 100, 60, 60, false, 2, -2, 0.0, std::exp2(-1.0 / 12), 0.0, std::exp2(-1.0 / 12)},
    {"key follow 0, key 72", 0, 0, 0, 0, 60, 72, false, 2, -2, 0.0, 0.5, 0.0, 0.5},
    {"key follow 200, key 48", 0, 0, 0, 200, 60, 48, false, 2, -2, 0.0, 0.5, 0.0, 0.5},
    {"key follow 50, centre 48, key 72", 0, 0, 0, 50, 48, 72, false, 2, -2, 0.0, 0.5, 0.0, 0.5},
    {"key follow 50, switched off", 0, 0, 0, 50, 60, 84, true, 2, -2, 0.0, 1.0, 0.0, 1.0},
    {"full bend up, default range", 0, 0, 0, 100, 60, 60, false, 2, -2, 1.0, 1.0, 2.0 / 12, std::exp2(2.0 / 12)},
    {"full bend down, default range", 0, 0, 0, 100, 60, 60, false, 2, -2, -1.0, 1.0, -2.0 / 12, std::exp2(-2.0 / 12)},
    {"bend +1, range up +12", 0, 0, 0, 100, 60, 60, false, 12, -2, 1.0, 1.0, 1.0, 2.0},
    {"bend -0.5, range down -24", 0, 0, 0, 100, 60, 60, false, 2, -24, -0.5, 1.0, -1.0, 0.5},
    {"bend down with a positive range raises", 0, 0, 0, 100, 60, 60, false, 2, 12, -1.0, 1.0, 1.0, 2.0},
    {"fifth up, bend up 7", 0, 7, 0, 100, 60, 60, false, 7, -2, 1.0, std::exp2(7.0 / 12), 7.0 / 12,
     std::exp2(14.0 / 12)},
};

TEST(Pitch, RatiosOfTransposeKeyFollowAndBend) {
    for (const RatioCase& c : kRatioCases) {
        SCOPED_TRACE(c.what);
        Pitch pitch;
        applyDefaults(pitch);
        setPlain(pitch, Pitch::kOctave, c.octave);
        setPlain(pitch, Pitch::kCoarse, c.coarse);
        setPlain(pitch, Pitch::kFine, c.fine);
        setPlain(pitch, Pitch::kKeyFollow, c.keyFollowPercent);
        setPlain(pitch, Pitch::kCenterKey, c.centerKey);
        setPlain(pitch, Pitch::kPitchBendUp, c.bendUp);
        setPlain(pitch, Pitch::kPitchBendDown, c.bendDown);
        setPlain(pitch, Pitch::kEnvelopeAmount, 0.0);
        pitch.setKeyFollowOff(c.keyFollowOff);
        VoicePitch voice;
        voice.init(pitch);
        voice.start(c.key);
        voice.setBend(c.bend);
        voice.applyEnvelope(0.0f);
        EXPECT_NEAR(voice.randomFactor, 1.0, 0.0);
        EXPECT_NEAR(voice.baseRatio, c.baseRatio, 2e-6 * c.baseRatio);
        EXPECT_NEAR(voice.bendOctaves, c.bendOctaves, 1e-9);
        EXPECT_NEAR(voice.finalRatio, c.finalRatio, 2e-6 * c.finalRatio);
    }
}

TEST(Pitch, TheEnvelopeOffsetAndItsBypass) {
    Pitch pitch;
    applyDefaults(pitch);
    setPlain(pitch, Pitch::kEnvelopeAmount, 60.0); // five octaves at full envelope
    VoicePitch voice;
    voice.init(pitch);
    voice.start(60);
    voice.applyEnvelope(0.2f);
    EXPECT_NEAR(voice.finalRatio, 2.0, 1e-5);
    voice.applyEnvelope(0.2f);
    EXPECT_NEAR(voice.finalRatio, 2.0, 1e-5);
    setPlain(pitch, Pitch::kBypassEnvelope, 1.0);
    voice.update();
    voice.applyEnvelope(0.2f);
    EXPECT_EQ(voice.finalRatio, 1.0);
}

TEST(Pitch, RandomSpreadStaysWithinHalfAnOctaveAndIsKeptAcrossChanges) {
    Pitch pitch;
    applyDefaults(pitch);
    setPlain(pitch, Pitch::kRandom, 100.0);
    double lowest = 2.0, highest = 0.0;
    for (int i = 0; i < 200; ++i) {
        VoicePitch voice;
        voice.init(pitch);
        voice.start(60);
        lowest = std::min(lowest, voice.randomFactor);
        highest = std::max(highest, voice.randomFactor);
    }
    EXPECT_GE(lowest, std::exp2(-0.5) - 1e-6);
    EXPECT_LE(highest, std::exp2(0.5) + 1e-6);
    EXPECT_LT(lowest, std::exp2(-0.3));
    EXPECT_GT(highest, std::exp2(0.3));

    // A change of "Fine" reaches a sounding voice at its next update; the note keeps its random factor.
    VoicePitch voice;
    voice.init(pitch);
    voice.start(60);
    const double drawn = voice.randomFactor;
    setPlain(pitch, Pitch::kFine, 50.0);
    voice.update();
    EXPECT_EQ(voice.randomFactor, drawn);
    EXPECT_NEAR(voice.baseRatio, drawn * std::exp2(0.5 / 12), 1e-6);
    EXPECT_EQ(voice.seenChangeCount, pitch.changeCount);
}

TEST(Pitch, NoRandomNumberIsDrawnWithoutRandom) {
    Pitch pitch;
    applyDefaults(pitch);
    const uint32_t before = pitch.randomState;
    VoicePitch voice;
    voice.init(pitch);
    voice.start(64);
    EXPECT_EQ(voice.randomFactor, 1.0);
    EXPECT_EQ(pitch.randomState, before);
}

TEST(Pitch, TheSameBendTwiceChangesNothing) {
    Pitch pitch;
    applyDefaults(pitch);
    VoicePitch voice;
    voice.init(pitch);
    voice.start(60);
    voice.setBend(0.5);
    voice.applyEnvelope(0.0f);
    const float cached = voice.cachedEnvelopeOffset;
    voice.setBend(0.5);
    EXPECT_EQ(voice.cachedEnvelopeOffset, cached); // not marked stale
    EXPECT_NEAR(voice.bendOctaves, 1.0 / 12, 1e-12);
}

TEST(Pitch, ExternalRangesAndTransposition) {
    Pitch pitch;
    applyDefaults(pitch);
    pitch.externalTranspose = 12.0f;
    pitch.useExternalTranspose = 1;
    EXPECT_NEAR(pitch.recomputeRatio(), 2.0, 1e-6);
    pitch.externalBendUp = 24.0f;
    pitch.useExternalBendUp = 1;
    VoicePitch voice;
    voice.init(pitch);
    voice.start(60);
    voice.setBend(1.0);
    EXPECT_EQ(voice.bendOctaves, 2.0);
    EXPECT_NEAR(voice.baseRatio, 2.0, 1e-6);
}

TEST(Pitch, KeyRatioTable) {
    EXPECT_TRUE(keyRatioTableReady());
    EXPECT_EQ(keyRatio[60], 1.0);
    EXPECT_EQ(keyRatio[72], 2.0);
    EXPECT_EQ(inverseKeyRatio[48], 2.0);
    EXPECT_EQ(keyRatio[0], std::exp2(-5.0));
    EXPECT_NEAR(keyRatio[67] * inverseKeyRatio[67], 1.0, 1e-15);
}

} // namespace
} // namespace Ombrix
