// The audio thread's side of the pool must not allocate, free or lock; this test unit installs the counting
// hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/voices/tests/voicetree.h"
#include "ombrix4/engine/voices/voicedatapool.h"
#include "ombrix4/engine/voices/voicemanager.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ombrix::VoiceTest {
namespace {

using Korvane::Counting::Counts;

// Plays n notes through the program's manager, keys and start times in order.
std::vector<Voice*> playNotes(Tree& t, TestZone& zone, int32 n, int32 firstNote = 1) {
    std::vector<Voice*> played;
    for (int32 i = 0; i < n; ++i)
        if (Voice* v = t.play(t.program, &zone, 36 + i % 60, firstNote + i, i)) played.push_back(v);
    return played;
}

TEST(VoiceDataPool, ANewPoolHoldsTheCountPlusThirtyTwoFreeVoices) {
    VoiceDataPool pool(128);
    EXPECT_EQ(pool.getVoiceCount(), 128);
    EXPECT_EQ(pool.getCurrentVoiceCount(), 128);
    EXPECT_EQ(pool.getFreeVoiceCount(), 160);
    EXPECT_EQ(pool.getVoicesInUse(), 0);
    EXPECT_EQ(pool.countVoicesInUse(), 0);
}

TEST(VoiceDataPool, TakingEveryVoiceThenNoMore) {
    VoiceDataPool pool(128);
    std::vector<Voice*> taken;
    for (int32 i = 0; i < 160; ++i) {
        Voice* v = pool.takeVoice();
        ASSERT_NE(v, nullptr) << i;
        EXPECT_GE(v->getDataSize(), VoiceDataPool::getVoiceDataSize());
        taken.push_back(v);
    }
    EXPECT_EQ(pool.takeVoice(), nullptr);
    EXPECT_EQ(pool.getPeakInUse(), 160);
    EXPECT_EQ(pool.getVoicesInUse(), 160);
    for (Voice* v : taken)
        pool.returnVoice(v);
    EXPECT_EQ(pool.getFreeVoiceCount(), 160);
    pool.setPeakInUse(0);
    EXPECT_EQ(pool.getPeakInUse(), 0);
}

TEST(VoiceDataPool, TakenVoicesHaveTheirStoppingAndResumedFlagsCleared) {
    VoiceDataPool pool(4);
    Voice* v = pool.takeVoice();
    v->info.stopping = 1;
    v->resumed = 1;
    pool.returnVoice(v);
    Voice* again = pool.takeVoice();
    ASSERT_EQ(again, v);
    EXPECT_EQ(again->info.stopping, 0);
    EXPECT_EQ(again->resumed, 0);
    pool.returnVoice(again);
}

TEST(VoiceDataPool, LoweringTheCountParksFreeVoicesOverSeveralPasses) {
    TestZone zone;
    Tree t(128);
    VoiceDataPool& pool = *t.pool;
    std::vector<Voice*> playing = playNotes(t, zone, 100);
    ASSERT_EQ(playing.size(), 100u);
    ASSERT_TRUE(pool.setVoiceCount(64));
    pool.applyPendingChanges(); // parks the 60 free voices
    EXPECT_EQ(pool.getFreeVoiceCount(), 0);
    EXPECT_EQ(pool.getParkedVoiceCount(), 60);
    for (int32 i = 0; i < 10; ++i)
        playing[static_cast<size_t>(i)]->finish();
    pool.applyPendingChanges(); // parks the 10 returned since
    EXPECT_EQ(pool.getParkedVoiceCount(), 70);
    pool.onIdle(); // a new list without the 70 parked voices, topped up with new ones to 96
    EXPECT_EQ(pool.getParkedVoiceCount(), 0);
    EXPECT_EQ(pool.getVoiceCount(), 64);
    EXPECT_EQ(pool.getCurrentVoiceCount(), 128);
    pool.applyPendingChanges();
    EXPECT_EQ(pool.getCurrentVoiceCount(), 64);
    EXPECT_EQ(pool.getFreeVoiceCount(), 6);
    pool.onIdle(); // frees the old list and the parked voices
    EXPECT_EQ(pool.countVoiceObjects(), 96);
    for (size_t i = 10; i < playing.size(); ++i)
        playing[i]->finish();
    for (int32 pass = 0; pass < 4; ++pass) {
        pool.applyPendingChanges();
        pool.onIdle();
    }
    pool.applyPendingChanges();
    EXPECT_EQ(pool.getCurrentVoiceCount(), 64);
    EXPECT_EQ(pool.getFreeVoiceCount(), 96);
    EXPECT_EQ(pool.getParkedVoiceCount(), 0);
    EXPECT_EQ(pool.countVoicesInUse(), 0);
}

TEST(VoiceDataPool, RaisingTheCountShowsAfterTheIdleAndTheAudioPass) {
    VoiceDataPool pool(16);
    pool.setVoiceCount(32);
    EXPECT_EQ(pool.getVoiceCount(), 16);
    pool.onIdle();
    EXPECT_EQ(pool.getVoiceCount(), 32);
    EXPECT_EQ(pool.getCurrentVoiceCount(), 16);
    EXPECT_EQ(pool.getFreeVoiceCount(), 48);
    pool.applyPendingChanges();
    EXPECT_EQ(pool.getCurrentVoiceCount(), 32);
    EXPECT_EQ(pool.getFreeVoiceCount(), 64);
}

// Lists posted and replaced before the audio thread took them leave no voices behind once it has taken the
// newest; a lowered count alone removes nothing until the audio thread parks free voices.
TEST(VoiceDataPool, CountChangesWithoutAnAudioPassKeepOnlyTheNewestList) {
    VoiceDataPool pool(8);
    for (int32 count : {16, 24, 32, 64}) {
        pool.setVoiceCount(count);
        pool.onIdle();
        EXPECT_EQ(pool.getVoiceCount(), count);
    }
    EXPECT_EQ(pool.countVoiceObjects(), 96); // each list took over the voices of the one it replaced
    pool.setVoiceCount(8);
    pool.onIdle();
    EXPECT_EQ(pool.getVoiceCount(), 64);
    pool.applyPendingChanges(); // parks the 40 free voices before the new list's voices join the free stack
    EXPECT_EQ(pool.getFreeVoiceCount(), 56);
    EXPECT_EQ(pool.getParkedVoiceCount(), 40);
    for (int32 pass = 0; pass < 4; ++pass) {
        pool.onIdle();
        pool.applyPendingChanges();
    }
    pool.onIdle();
    EXPECT_EQ(pool.getVoiceCount(), 8);
    EXPECT_EQ(pool.getCurrentVoiceCount(), 8);
    EXPECT_EQ(pool.getFreeVoiceCount(), 40);
    EXPECT_EQ(pool.getParkedVoiceCount(), 0);
    EXPECT_EQ(pool.countVoiceObjects(), 40);
}

TEST(VoiceDataPool, StoppingVoicesAreCounted) {
    TestZone zone;
    Tree t(8);
    std::vector<Voice*> playing = playNotes(t, zone, 3);
    playing[0]->stop(false);
    playing[1]->stop(true);
    EXPECT_EQ(t.pool->countStoppingVoices(), 2);
    EXPECT_EQ(t.pool->countVoicesInUse(), 3);
    for (Voice* v : playing)
        v->finish();
    EXPECT_EQ(t.pool->countStoppingVoices(), 0);
    EXPECT_EQ(t.pool->countVoicesInUse(), 0);
}

TEST(VoiceDataPool, IdleHooksAndStreamServiceReachActiveVoicesOnly) {
    TestZone zone;
    zone.stream = 1;
    Tree t(8);
    std::vector<Voice*> playing = playNotes(t, zone, 2);
    t.pool->onIdle();
    EXPECT_EQ(zone.log.idleHooks, 2);
    EXPECT_EQ(t.pool->serviceVoices(), 1);
    for (Voice* v : playing)
        v->finish();
    t.pool->onIdle();
    EXPECT_EQ(zone.log.idleHooks, 2);
    EXPECT_EQ(t.pool->serviceVoices(), 0);
}

TEST(VoiceDataPool, StealVoiceTakesTheLowestPriorityAndSkipsHold) {
    TestZone zone;
    Tree t(8);
    VoiceManager* layer = t.addLayer(t.program);
    Voice* own[2] = {t.play(t.program, &zone, 60, 1, 0), t.play(t.program, &zone, 61, 2, 1)};
    Voice* nested[2] = {t.play(layer, &zone, 62, 3, 2), t.play(layer, &zone, 63, 4, 3)};
    own[0]->info.priority = kPriorityHold;
    own[1]->info.priority = kPriorityHigh;
    nested[0]->info.priority = kPriorityNormal;
    nested[1]->info.priority = kPriorityLow;
    EXPECT_EQ(t.pool->stealVoice(), nested[1]);
    nested[1]->info.priority = kPriorityHold;
    nested[0]->info.priority = kPriorityHold;
    EXPECT_EQ(t.pool->stealVoice(), own[1]);
    own[1]->info.priority = kPriorityHold;
    EXPECT_EQ(t.pool->stealVoice(), nullptr);
}

// When protection covers every voice, the second search, without protection, still finds one.
TEST(VoiceDataPool, StealVoiceWithEveryVoiceProtectedSearchesAgain) {
    TestZone zone;
    Tree t(8);
    t.program->setProtectedVoices(128);
    std::vector<Voice*> playing = playNotes(t, zone, 3);
    EXPECT_NE(t.pool->stealVoice(), nullptr);
    for (Voice* v : playing)
        EXPECT_EQ(v->info.protectedMark, 0);
}

TEST(VoiceDataPool, RegisteringASmallerDataSizeChangesNothing) {
    const int32 before = VoiceDataPool::getVoiceDataSize();
    EXPECT_GE(before, 1024);
    VoiceDataPool::registerVoiceDataSize("small", 512);
    EXPECT_EQ(VoiceDataPool::getVoiceDataSize(), before);
    VoiceDataPool::registerVoiceDataSize("large", before + 64);
    EXPECT_EQ(VoiceDataPool::getVoiceDataSize(), before + 64);
    VoiceDataPool pool(2);
    Voice* v = pool.takeVoice();
    EXPECT_EQ(v->getDataSize(), before + 64);
    pool.returnVoice(v);
}

// A thousand voices started in one block through a program limited to 128 notes (so most starts steal), then
// every sounding voice stolen by the pool-wide search; then a block of 600 notes with distinct identifiers
// over 1,200 voice starts. The audio side neither allocates, frees nor locks, nothing hangs, and every voice
// comes back.
TEST(VoiceDataPoolRealTime, AThousandVoicesStartedAndStolenInOneBlock) {
    TestZone zone, other;
    Tree t(1000);
    t.program->setPolyphony(128);
    t.program->setProtectedVoices(4);
    int32 started = 0, stolen = 0, secondBlock = 0;
    Korvane::Counting::begin();
    t.root->beginBlock();
    for (int32 i = 0; i < 1000; ++i) {
        VoiceStartInfo request = makeRequest(&zone, i % 128, i, 1 + i, kVoiceStarted);
        request.priority = i % 3;
        Voice* v = t.program->startVoice(request, false);
        if (v && v->start(request)) ++started;
    }
    for (;;) {
        Voice* victim = t.pool->stealVoice();
        if (!victim) break;
        victim->stop(true);
        ++stolen;
    }
    t.root->finishVoices(true);
    t.root->endOfBlock();
    t.pool->applyPendingChanges();
    t.root->beginBlock();
    for (int32 i = 0; i < 600; ++i)
        for (TestZone* z : {&zone, &other}) {
            VoiceStartInfo request = makeRequest(z, i % 128, 2000 + i, 5000 + i, kVoiceStarted);
            Voice* v = t.program->startVoice(request, false);
            if (v && v->start(request)) ++secondBlock;
        }
    t.root->finishVoices(true);
    t.root->endOfBlock();
    const Counts counts = Korvane::Counting::end();
    EXPECT_EQ(counts, Counts{});
    EXPECT_EQ(started, 1000);
    EXPECT_EQ(stolen, 128);
    EXPECT_EQ(secondBlock, 1024); // the block's budget
    EXPECT_EQ(t.pool->getFreeVoiceCount(), 1032);
    EXPECT_EQ(t.program->getNumVoices(), 0);
    EXPECT_EQ(t.program->getNoteCount(), 0);
}

} // namespace
} // namespace Ombrix::VoiceTest
