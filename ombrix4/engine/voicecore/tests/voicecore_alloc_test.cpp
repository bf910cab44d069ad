// The per-voice work of panning, dezipping, the amplifier and the pitch runs on the audio thread: it must not
// touch the heap or lock. This test unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/voicecore/amplifier.h"
#include "ombrix4/engine/voicecore/enginerates.h"
#include "ombrix4/engine/voicecore/pangains.h"
#include "ombrix4/engine/voicecore/pitch.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

TEST(VoiceCoreRealTime, VoiceWorkAllocatesAndLocksNothing) {
    Amplifier amp;
    Pitch pitch;
    const ModuleParameterDefinition* ampRows = amplifierParameterRows();
    const ModuleParameterDefinition* pitchRows = pitchParameterRows();
    amp.setParameter(Amplifier::kPanRandom, 0.5);
    amp.setParameter(Amplifier::kPanAlternate, 1.0);
    pitch.setParameter(Pitch::kRandom, 0.5);
    AmplifierVoice ampVoice(&amp);
    VoicePitch voicePitch;
    float sum = 0.0f;

    Korvane::Counting::Scope counting;
    // Parameter changes reach the components on the zone's processing thread.
    for (int32 i = 0; i < kAmplifierParameterRowCount; ++i)
        amp.setParameter(static_cast<int32>(ampRows[i].id), ampRows[i].defaultValue);
    for (int32 i = 0; i < kPitchParameterRowCount; ++i)
        pitch.setParameter(static_cast<int32>(pitchRows[i].id), pitchRows[i].defaultValue);
    for (int note = 0; note < 20; ++note) {
        ampVoice.start(40 + note, 0, 127, 0.7f, 0, 127, 2, 0.0, false, nullptr);
        voicePitch.init(pitch);
        voicePitch.start(40 + note);
        for (int block = 0; block < 16; ++block) {
            voicePitch.update();
            voicePitch.setBend(block / 16.0);
            voicePitch.applyEnvelope(block / 32.0f);
            ampVoice.blockGains(0.5f, 0.01f * block, 0.0f, false);
            ampVoice.advanceBlock();
            sum += ampVoice.channelGain[0] + static_cast<float>(voicePitch.finalRatio) + dezip(0.0f, 1.0f);
        }
    }
    PanGains gains;
    for (int law = 0; law < 6; ++law)
        for (float x = -1.0f; x <= 1.0f; x += 0.25f) {
            gains.set(x, law);
            gains.centerLevelGains(0.5f);
            sum += gains.gain(0);
        }
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_GT(sum, 0.0f);
}

} // namespace
} // namespace Ombrix
