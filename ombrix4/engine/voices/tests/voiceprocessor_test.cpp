#include "ombrix4/engine/core/engineprocessdata.h"
#include "ombrix4/engine/voices/tests/voicetestsupport.h"
#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voiceprocessor.h"

#include <gtest/gtest.h>

namespace Ombrix::VoiceTest {
namespace {

// A voice and a zone, with a processor built directly from a start record (not through the voice).
struct Bare {
    TestZone zone;
    Voice* voice = new Voice(1024);
    ~Bare() { voice->release(); }
    VoiceStartInfo record(bool withZone, bool withVoice) {
        VoiceStartInfo info = makeRequest(withZone ? &zone : nullptr, 64, 500);
        info.voice = withVoice ? voice : nullptr;
        return info;
    }
};

TEST(VoiceProcessor, BaseDefaultsAndReports) {
    Bare b;
    VoiceProcessor p(b.record(true, true));
    EXPECT_EQ(p.getVoice(), b.voice);
    EXPECT_EQ(p.getZone(), &b.zone);
    EXPECT_EQ(p.intValue, 0);
    for (float v : p.values)
        EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(p.amplitude, -1.0f);
    EXPECT_EQ(p.level, 1.0f);
    EXPECT_EQ(p.extraValue, 0.0f);
    for (int32 state = 0; state <= 7; ++state)
        EXPECT_TRUE(p.setState(state)) << state;
    EXPECT_EQ(p.dataSize(), static_cast<int32>(sizeof(VoiceProcessor)));
    for (int32 kind = 0; kind < 4; ++kind)
        EXPECT_EQ(p.envelope(kind), nullptr);
    EXPECT_EQ(p.serviceStream(), 0);
    EXPECT_EQ(p.getPitchOffset(), 0.0f);
    EXPECT_EQ(p.convertValue1(2.0f), 0.25f);
    EXPECT_EQ(p.convertValue2(2.0f), 1.0f);
    p.spareHook();
    p.idleHook();
    EXPECT_EQ(p.amplitude, -1.0f);
}

TEST(VoiceProcessor, LinksItsVoiceIntoTheZoneForItsLifetime) {
    Bare b;
    {
        VoiceProcessor p(b.record(true, true));
        EXPECT_EQ(b.zone.getVoiceList().size(), 1);
        EXPECT_TRUE(b.voice->zoneLink.isLinked());
        // Restarting the only member keeps it the only member.
        VoiceStartInfo again = b.record(true, true);
        again.key = 70;
        p.restart(again);
        EXPECT_EQ(b.zone.getVoiceList().size(), 1);
        EXPECT_TRUE(b.voice->zoneLink.isLinked());
        EXPECT_EQ(b.voice->getKey(), 70);
    }
    EXPECT_EQ(b.zone.getVoiceList().size(), 0);
    EXPECT_FALSE(b.voice->zoneLink.isLinked());
}

TEST(VoiceProcessor, WithoutZoneOrVoiceItIsLinkedNowhere) {
    for (bool withZone : {false, true}) {
        for (bool withVoice : {false, true}) {
            if (withZone && withVoice) continue;
            Bare b;
            {
                VoiceProcessor p(b.record(withZone, withVoice));
                EXPECT_EQ(b.zone.getVoiceList().size(), 0);
                EXPECT_FALSE(b.voice->zoneLink.isLinked());
                p.restart(b.record(withZone, withVoice));
                p.setKey(3);
                p.setVelocity(0.25);
                p.setStartTime(9);
                EXPECT_EQ(b.zone.getVoiceList().size(), 0);
            }
            EXPECT_EQ(b.zone.getVoiceList().size(), 0);
        }
    }
}

TEST(VoiceProcessor, SettersWriteTheVoicesStartRecord) {
    Bare b;
    VoiceProcessor p(b.record(true, true));
    p.setVelocity(0.625);
    p.setKey(41);
    p.setStartTime(123456789012LL);
    EXPECT_EQ(b.voice->info.velocity, 0.625f);
    EXPECT_EQ(b.voice->info.releaseVelocity, 0.625f);
    EXPECT_EQ(b.voice->getKey(), 41);
    EXPECT_EQ(b.voice->getStartTime(), 123456789012LL);
}

TEST(SilentVoiceProcessor, RendersNothingAndGivesItsOwnSize) {
    Bare b;
    SilentVoiceProcessor p(b.record(true, true));
    EXPECT_EQ(p.dataSize(), static_cast<int32>(sizeof(SilentVoiceProcessor)));
    EXPECT_EQ(b.zone.getVoiceList().size(), 1);
    EngineProcessData data{};
    p.process(data, 0, 32, b.voice);
    EXPECT_EQ(p.intValue, 0);
    EXPECT_EQ(p.amplitude, -1.0f);
    EXPECT_TRUE(p.setState(kVoiceKilled));
}

} // namespace
} // namespace Ombrix::VoiceTest
