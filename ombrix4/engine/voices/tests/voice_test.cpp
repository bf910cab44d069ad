#include "ombrix4/engine/voices/tests/voicetree.h"
#include "ombrix4/engine/voices/voice.h"

#include <gtest/gtest.h>

namespace Ombrix::VoiceTest {
namespace {

struct Started {
    TestZone zone;
    Voice* voice = new Voice(1024);
    explicit Started(int32 state = kVoiceStarted) {
        VoiceStartInfo info = makeRequest(&zone, 60, 100, 7, state);
        EXPECT_TRUE(voice->start(info));
    }
    ~Started() {
        voice->finish();
        voice->release();
    }
};

TEST(Voice, StartRecordHasItsInitialValues) {
    VoiceStartInfo info;
    EXPECT_EQ(info.hostNoteId, -1);
    EXPECT_EQ(info.state, kVoiceFinished);
    EXPECT_FLOAT_EQ(info.tuneRatio, 1.0f);
    EXPECT_FLOAT_EQ(info.startPitch, -1.0f);
    EXPECT_FLOAT_EQ(info.glideStartKey, -1.0f);
    EXPECT_EQ(info.stealInfo.noteId, -1);
    EXPECT_EQ(info.stealInfo.key, -1);
    EXPECT_EQ(info.stealInfo.stolen, 1);
    EXPECT_EQ(info.voiceGroup, -1);
    EXPECT_EQ(info.fadeOutTime, 100);
    EXPECT_EQ(info.rootValue, 10);
}

TEST(Voice, StartCopiesTheRecordAndBuildsTheProcessorInItsBlock) {
    TestZone zone(256, 36, 72);
    zone.setVelocityRange(10, 100);
    Voice* voice = new Voice(1024);
    VoiceStartInfo info = makeRequest(&zone, 60, 500, 9);
    Voice predecessor(64);
    info.predecessor = &predecessor;
    info.stopping = info.finished = 1;
    ASSERT_TRUE(voice->start(info));
    EXPECT_EQ(zone.log.built, 1);
    ASSERT_NE(voice->getVoiceProcessor(), nullptr);
    EXPECT_EQ(static_cast<const void*>(voice->getVoiceProcessor()), static_cast<const void*>(voice->getDataBlock()));
    EXPECT_EQ(voice->info.zoneLowKey, 36);
    EXPECT_EQ(voice->info.zoneHighKey, 72);
    EXPECT_EQ(voice->info.zoneLowVelocity, 10);
    EXPECT_EQ(voice->info.zoneHighVelocity, 100);
    EXPECT_EQ(voice->info.voice, voice);
    EXPECT_EQ(voice->info.predecessor, nullptr);
    EXPECT_EQ(info.predecessor, &predecessor); // only the voice's copy is cleared
    EXPECT_EQ(voice->info.stopping, 0);
    EXPECT_EQ(voice->getStartTime(), 500);
    EXPECT_EQ(voice->getState(), kVoiceStarted);
    EXPECT_TRUE(voice->isActive());
    EXPECT_EQ(zone.getVoiceList().size(), 1);
    EXPECT_FLOAT_EQ(voice->getPitch(), 60.5f);
    voice->finish();
    EXPECT_EQ(zone.log.destroyed, 1);
    EXPECT_EQ(zone.getVoiceList().size(), 0);
    EXPECT_EQ(voice->getState(), kVoiceFinished);
    EXPECT_EQ(voice->info.finished, 1);
    voice->release();
}

TEST(Voice, WithoutAZoneNothingStarts) {
    Voice voice(1024);
    VoiceStartInfo info;
    EXPECT_FALSE(voice.start(info));
    EXPECT_EQ(voice.getState(), kVoiceFinished);
    EXPECT_EQ(voice.getVoiceProcessor(), nullptr);
}

// The block is never replaced on the audio thread: a zone that needs more than the voice has gets no voice.
TEST(Voice, AZoneNeedingALargerBlockIsRefusedAndTheBlockKept) {
    TestZone zone(4096);
    Voice voice(1024);
    const uint8_t* block = voice.getDataBlock();
    VoiceStartInfo info = makeRequest(&zone, 60, 0);
    EXPECT_FALSE(voice.start(info));
    EXPECT_EQ(voice.getDataBlock(), block);
    EXPECT_EQ(voice.getDataSize(), 1024);
    EXPECT_EQ(zone.log.built, 0);
    EXPECT_EQ(voice.getState(), kVoiceFinished);
}

TEST(Voice, ARestartReusesTheProcessorOfTheSameZone) {
    TestZone other; // outlives the voice that ends up in it
    Started s;
    VoiceStartInfo again = makeRequest(&s.zone, 64, 200, 8);
    ASSERT_TRUE(s.voice->start(again));
    EXPECT_EQ(s.zone.log.built, 1);
    EXPECT_EQ(s.zone.log.restarts, 1);
    EXPECT_EQ(s.voice->getKey(), 64);
    VoiceStartInfo elsewhere = makeRequest(&other, 50, 300, 9);
    ASSERT_TRUE(s.voice->start(elsewhere));
    EXPECT_EQ(s.zone.log.destroyed, 1);
    EXPECT_EQ(other.log.built, 1);
    EXPECT_EQ(s.zone.getVoiceList().size(), 0);
    EXPECT_EQ(other.getVoiceList().size(), 1);
}

TEST(Voice, ReleaseBeforeTheStartGivesStateSevenElseTwo) {
    struct Case {
        int32 from;
        int32 expected;
    } cases[] = {{kVoiceStarted, kVoiceReleasedBeforeStart}, {kVoicePlaying, kVoiceReleased}};
    for (const Case& c : cases) {
        Started s(c.from);
        s.voice->release(0.25f, false);
        EXPECT_EQ(s.voice->getState(), c.expected) << c.from;
        EXPECT_EQ(s.voice->info.released, 1);
        EXPECT_FLOAT_EQ(s.voice->getReleaseVelocity(), 0.25f);
        EXPECT_EQ(s.zone.log.hardReleases, 0);
        s.voice->release(0.5f, true);
        EXPECT_EQ(s.zone.log.hardReleases, 1);
    }
}

TEST(Voice, AReleasedVoiceSetPlayingIsRePressed) {
    Started s(kVoicePlaying);
    ASSERT_NE(s.voice->setState(kVoiceReleased), 0);
    EXPECT_EQ(s.voice->info.released, 1);
    ASSERT_NE(s.voice->setState(kVoicePlaying), 0);
    EXPECT_EQ(s.voice->info.released, 0);
    EXPECT_EQ(s.voice->info.rePressed, 1);
    EXPECT_EQ(s.voice->getState(), kVoicePlaying);
}

TEST(Voice, ARefusedStateLeavesTheStateUnchanged) {
    Started s(kVoicePlaying);
    s.zone.refuseStates = true;
    EXPECT_EQ(s.voice->setState(kVoiceKilled), 0);
    EXPECT_EQ(s.voice->getState(), kVoicePlaying);
    EXPECT_EQ(s.zone.log.lastOffered, kVoiceKilled);
    s.zone.refuseStates = false;
}

TEST(Voice, StopFadesOutPlaysTheReleaseOrKills) {
    {
        Started s(kVoicePlaying);
        s.voice->stop(false);
        EXPECT_EQ(s.voice->getState(), kVoiceFadingOut);
        EXPECT_EQ(s.voice->info.stopping, 1);
        s.zone.log.lastOffered = -1;
        s.voice->stop(false);
        EXPECT_EQ(s.voice->getState(), kVoiceFadingOut);
        EXPECT_EQ(s.zone.log.lastOffered, -1); // nothing offered the second time
        s.voice->stop(true);
        EXPECT_EQ(s.voice->getState(), kVoiceKilled);
    }
    {
        Started s(kVoicePlaying);
        s.voice->info.playRelease = 1;
        s.voice->stop(false);
        EXPECT_EQ(s.voice->getState(), kVoiceReleased);
        EXPECT_EQ(s.voice->info.released, 1);
    }
}

TEST(Voice, StopAndFinishTellTheOwner) {
    TestZone zone;
    Tree t;
    Voice* v = t.play(t.program, &zone, 60, 1, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getOwner(), t.program);
    EXPECT_EQ(t.program->getActiveCount(), 1);
    v->stop(false);
    EXPECT_EQ(t.program->getActiveCount(), 0);
    EXPECT_EQ(t.program->getNumFadingVoices(), 1);
    v->finish();
    EXPECT_EQ(t.program->getNumVoices(), 0);
    EXPECT_EQ(v->getOwner(), nullptr);
    EXPECT_TRUE(t.program->getVoices().isEmpty());
    EXPECT_EQ(t.pool->getFreeVoiceCount(), 160);
}

TEST(Voice, ReadersAnswerZeroWithoutAProcessor) {
    Voice voice(1024);
    voice.setKey(62);
    EXPECT_FLOAT_EQ(voice.getPitch(), 62.0f);
    EXPECT_EQ(voice.getAmplitude(), 0.0f);
    EXPECT_EQ(voice.getLevel(), 0.0f);
    EXPECT_EQ(voice.getPublishedInt(), 0);
    EXPECT_EQ(voice.getPublishedValue(0), 0.0f);
    EXPECT_EQ(voice.convertValue1(3.0f), 0.0f);
    EXPECT_EQ(voice.serviceStream(), 0);
    Started s;
    EXPECT_FLOAT_EQ(s.voice->getAmplitude(), -1.0f);
    EXPECT_FLOAT_EQ(s.voice->getLevel(), 1.0f);
    EXPECT_FLOAT_EQ(s.voice->getPublishedValue(1), 1.0f);
    EXPECT_FLOAT_EQ(s.voice->convertValue1(3.0f), 0.25f);
    EXPECT_FLOAT_EQ(s.voice->convertValue2(3.0f), 1.0f);
    s.voice->setVelocity(0.75f);
    EXPECT_FLOAT_EQ(s.voice->getReleaseVelocity(), 0.75f);
}

} // namespace
} // namespace Ombrix::VoiceTest
