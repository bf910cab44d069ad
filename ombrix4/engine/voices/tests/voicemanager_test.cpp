#include "ombrix4/engine/voices/tests/voicetree.h"
#include "ombrix4/engine/voices/voicestealer.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ombrix::VoiceTest {
namespace {

TEST(VoiceManager, VoicesOfOneNoteCountAsOneNote) {
    TestZone a, b, c;
    Tree t;
    t.program->setPolyphony(2);
    std::vector<Voice*> first = {t.play(t.program, &a, 60, 1, 0), t.play(t.program, &b, 60, 1, 0)};
    t.endBlock();
    Voice* second = t.play(t.program, &a, 62, 2, 10);
    t.endBlock();
    EXPECT_EQ(t.program->getNoteCount(), 2);
    EXPECT_EQ(t.program->getActiveCount(), 3);
    // The third note: its first voice steals the oldest note (both voices); the others steal nothing.
    Voice* x = t.play(t.program, &a, 64, 3, 20);
    Voice* y = t.play(t.program, &b, 64, 3, 20);
    Voice* z = t.play(t.program, &c, 64, 3, 20);
    ASSERT_TRUE(x && y && z);
    EXPECT_TRUE(isStopped(first[0]));
    EXPECT_TRUE(isStopped(first[1]));
    EXPECT_FALSE(isStopped(second));
    EXPECT_EQ(first[0]->info.stealInfo.noteId, 3);
    EXPECT_EQ(t.program->getNoteCount(), 2);
    EXPECT_EQ(t.program->getKeyCount(64), 1);
    EXPECT_EQ(t.program->getKeyCount(60), 0);
    EXPECT_EQ(t.program->getNumFadingVoices(), 2);
}

TEST(VoiceManager, KeyPolyphonyStopsTheEarlierNoteOfTheKey) {
    TestZone a, b;
    Tree t;
    t.program->setKeyPolyphony(1);
    Voice* v1 = t.play(t.program, &a, 60, 1, 0);
    Voice* v2 = t.play(t.program, &b, 60, 1, 0);
    Voice* other = t.play(t.program, &a, 61, 2, 0);
    t.endBlock();
    Voice* n = t.play(t.program, &a, 60, 3, 10);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(isStopped(v1));
    EXPECT_TRUE(isStopped(v2));
    EXPECT_FALSE(isStopped(other));
    EXPECT_FLOAT_EQ(t.lastRequest.startPitch, -1.0f);
    EXPECT_EQ(t.program->getKeyCount(60), 1);
}

TEST(VoiceManager, APolyphonyStealPassesTheVictimsPitchUnlessReleased) {
    struct Case {
        int32 victimState;
        bool victimRetriggered;
        float expected;
    } cases[] = {{kVoicePlaying, false, 60.5f}, {kVoiceReleased, false, -1.0f}, {kVoiceReleased, true, 60.5f}};
    for (const Case& c : cases) {
        TestZone a;
        Tree t;
        t.program->setPolyphony(1);
        Voice* v = t.play(t.program, &a, 60, 1, 0);
        v->info.isRetriggeredNote = c.victimRetriggered ? 1 : 0;
        if (c.victimState == kVoiceReleased) v->release(0.5f, false);
        t.endBlock();
        ASSERT_NE(t.play(t.program, &a, 64, 2, 10), nullptr);
        EXPECT_TRUE(isStopped(v));
        EXPECT_FLOAT_EQ(t.lastRequest.startPitch, c.expected) << c.victimState << c.victimRetriggered;
    }
}

TEST(VoiceManager, ProtectedLowNotesAreNeverStolen) {
    TestZone a;
    Tree t;
    t.program->setPolyphony(4);
    t.program->setProtectedVoices(2);
    Voice* v[4] = {t.play(t.program, &a, 40, 1, 0), t.play(t.program, &a, 70, 2, 1), t.play(t.program, &a, 45, 3, 2),
                   t.play(t.program, &a, 72, 4, 3)};
    t.endBlock();
    ASSERT_NE(t.play(t.program, &a, 80, 5, 10), nullptr);
    // The oldest voice is protected (one of the two lowest keys): the oldest unprotected one goes.
    EXPECT_FALSE(isStopped(v[0]));
    EXPECT_TRUE(isStopped(v[1]));
    EXPECT_FALSE(isStopped(v[2]));
    EXPECT_EQ(v[0]->info.protectedMark, 0);
    // Mono: nothing is protected.
    TestZone b;
    Tree mono;
    mono.program->setPolyphony(1);
    mono.program->setProtectedVoices(2);
    Voice* low = mono.play(mono.program, &b, 30, 1, 0);
    mono.endBlock();
    ASSERT_NE(mono.play(mono.program, &b, 80, 2, 10), nullptr);
    EXPECT_TRUE(isStopped(low));
}

TEST(VoiceManager, ExclusiveGroupsCutOtherGroupsOfOtherNotes) {
    TestZone a;
    Tree t;
    t.program->setVoiceGroupsOn(true);
    t.program->setTriggerMode(kTriggerResume);
    t.triggerMode = kTriggerResume;
    t.program->setVoiceGroup(1, {0, 128, 3, 0}); // group A
    t.program->setVoiceGroup(2, {0, 128, 3, 0}); // group B, same exclusive group
    t.program->setVoiceGroup(4, {0, 128, -1, 0});
    t.program->setVoiceGroup(6, {0, 128, 0, 0});
    Voice* b = t.play(t.program, &a, 60, 1, 0, 2);
    Voice* none = t.play(t.program, &a, 62, 2, 0, 4);
    Voice* zero = t.play(t.program, &a, 63, 3, 0, 6);
    t.endBlock();
    EXPECT_EQ(t.program->getExclusiveCount(3), 1);
    Voice* a1 = t.play(t.program, &a, 64, 4, 10, 1);
    Voice* a1b = t.play(t.program, &a, 64, 4, 10, 2); // the same note in group B is not cut
    ASSERT_TRUE(a1 && a1b);
    EXPECT_TRUE(isStopped(b));
    EXPECT_EQ(b->info.stealInfo.stolen, 0);
    EXPECT_EQ(b->info.triggerMode, kTriggerNormal);
    EXPECT_FALSE(isStopped(none));
    EXPECT_FALSE(isStopped(zero));
    EXPECT_FALSE(isStopped(a1b));
    t.endBlock();
    // Another note of group A leaves group A alone.
    Voice* a2 = t.play(t.program, &a, 65, 5, 20, 1);
    ASSERT_NE(a2, nullptr);
    EXPECT_FALSE(isStopped(a1));
    // The cut voice is not resumed by a Resume note of its zone.
    Voice* next = t.play(t.program, &a, 66, 6, 30, 4);
    EXPECT_NE(next, b);
}

TEST(VoiceManager, AFullVoiceGroupStealsInsideTheGroup) {
    TestZone a;
    Tree t;
    t.program->setVoiceGroupsOn(true);
    t.program->setVoiceGroup(5, {0, 1, -1, 0});
    Voice* outside = t.play(t.program, &a, 50, 1, 0);
    Voice* inside = t.play(t.program, &a, 60, 2, 5, 5);
    t.endBlock();
    ASSERT_NE(t.play(t.program, &a, 62, 3, 10, 5), nullptr);
    EXPECT_TRUE(isStopped(inside));
    EXPECT_FALSE(isStopped(outside));
    EXPECT_EQ(t.program->getVoiceGroup(5).count, 1);
}

TEST(VoiceManager, IgnoringLimitsStartsAndCountsAboveThem) {
    TestZone a;
    Tree t;
    t.program->setPolyphony(1);
    t.program->setKeyPolyphony(1);
    t.ignoreLimits = true;
    Voice* v1 = t.play(t.program, &a, 60, 1, 0);
    t.endBlock();
    Voice* v2 = t.play(t.program, &a, 60, 2, 10);
    ASSERT_TRUE(v1 && v2);
    EXPECT_FALSE(isStopped(v1));
    EXPECT_EQ(t.program->getNoteCount(), 2);
    EXPECT_EQ(t.program->getKeyCount(60), 2);
}

TEST(VoiceManager, CountsNeverGoBelowZero) {
    TestZone a;
    Tree t;
    Voice* v = t.play(t.program, &a, 60, 1, 0);
    v->finish();
    EXPECT_EQ(t.program->getNoteCount(), 0);
    t.program->voiceFinished(v, false, true, nullptr);
    t.program->voiceStopped(v, false, true, nullptr);
    EXPECT_EQ(t.program->getNoteCount(), 0);
    EXPECT_EQ(t.program->getKeyCount(60), 0);
    EXPECT_EQ(t.program->getActiveCount(), 0);
    EXPECT_GE(t.program->getNumFadingVoices(), 0);
}

TEST(VoiceManager, AFailedStartLeavesTheCountsAsTheyWere) {
    TestZone a;
    Tree t(1); // 33 voices
    for (int32 i = 0; i < 33; ++i)
        ASSERT_NE(t.play(t.program, &a, 40 + i, 100 + i, 0), nullptr);
    EXPECT_EQ(t.play(t.program, &a, 90, 1, 0), nullptr);
    EXPECT_EQ(t.program->getNoteCount(), 33);
    EXPECT_EQ(t.program->getKeyCount(90), 0);
}

TEST(VoiceManager, SustainModesKeepTheChosenVoiceOfTheKey) {
    struct Case {
        int32 mode;
        const char* released; // per voice, oldest first: 1 released
    } cases[] = {{0, "101"}, {1, "110"}, {2, "011"}, {3, "000"}, {4, "111"}, {5, "110"}};
    for (const Case& c : cases) {
        TestZone a;
        Tree t;
        t.program->setSustainMode(c.mode);
        const float amps[3] = {0.2f, 0.9f, 0.5f};
        Voice* v[3];
        for (int32 i = 0; i < 3; ++i) {
            v[i] = t.play(t.program, &a, 60, i + 1, i);
            v[i]->getVoiceProcessor()->amplitude = amps[i];
        }
        Voice* other = t.play(t.program, &a, 61, 9, 0);
        t.program->applySustainMode(60, 0.4f);
        std::string released;
        for (Voice* x : v)
            released += x->info.released ? '1' : '0';
        EXPECT_EQ(released, c.released) << c.mode;
        EXPECT_EQ(other->info.released, 0);
    }
}

TEST(VoiceManager, ReleaseAllReachesLayersWithTheirOwnSustainMode) {
    TestZone a;
    Tree t;
    VoiceManager* layer = t.addLayer(t.program);
    layer->setSustainMode(1);
    Voice* p = t.play(t.program, &a, 60, 1, 0);
    Voice* l = t.play(layer, &a, 62, 2, 0);
    t.program->releaseAll(false);
    EXPECT_EQ(p->info.released, 1);
    EXPECT_EQ(l->info.released, 1);
    EXPECT_EQ(a.log.hardReleases, 0);
    Voice* q = t.play(t.program, &a, 64, 3, 5);
    t.root->releaseAll(true);
    EXPECT_EQ(q->info.released, 1);
    EXPECT_EQ(a.log.hardReleases, 1);
}

TEST(VoiceManager, NotesClimbTheTreeAndCountAtEveryLevel) {
    TestZone a;
    Tree t;
    VoiceManager* layer = t.addLayer(t.program);
    VoiceManager* sub = t.addLayer(layer);
    Voice* v = t.play(sub, &a, 60, 1, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getOwner(), sub);
    for (VoiceManager* m : {sub, layer, t.program})
        EXPECT_EQ(m->getNoteCount(), 1);
    EXPECT_EQ(sub->getRoot(), t.root);
    v->stop(false);
    for (VoiceManager* m : {sub, layer, t.program}) {
        EXPECT_EQ(m->getNoteCount(), 0);
        EXPECT_EQ(m->getNumFadingVoices(), 1);
    }
    EXPECT_TRUE(t.root->isNoteStopped(1));
    v->finish();
    for (VoiceManager* m : {sub, layer, t.program})
        EXPECT_EQ(m->getNumVoices(), 0);
    EXPECT_FALSE(t.root->isNoteStopped(1));
    EXPECT_EQ(t.pool->getFreeVoiceCount(), 160);
}

TEST(VoiceManager, DetachMovesTheChildrenToTheParent) {
    Tree t;
    VoiceManager* existing = t.addLayer(t.program);
    VoiceManager* layer = t.addLayer(t.program);
    VoiceManager* c1 = t.addLayer(layer);
    VoiceManager* c2 = t.addLayer(layer);
    layer->detach();
    ASSERT_EQ(t.program->getChildCount(), 3);
    EXPECT_EQ(t.program->getChild(0), existing);
    EXPECT_EQ(t.program->getChild(1), c1);
    EXPECT_EQ(t.program->getChild(2), c2);
    EXPECT_EQ(c1->getParent(), t.program);
    EXPECT_TRUE(layer->isDetached());
    EXPECT_EQ(layer->getParent(), nullptr);
}

TEST(VoiceManager, MonoAndRetriggerAreAskedUpAndDownTheTree) {
    Tree t;
    VoiceManager* layer = t.addLayer(t.program);
    EXPECT_FALSE(t.program->isMono(true, true));
    layer->setPolyphony(1);
    EXPECT_TRUE(t.program->isMono(false, true));
    EXPECT_FALSE(t.program->isMono(true, false));
    layer->setRetrigger(true);
    EXPECT_TRUE(t.program->isRetrigger(false, true));
    t.program->setRetrigger(true);
    EXPECT_TRUE(layer->isRetrigger(true, false));
}

TEST(VoiceManager, FindVoiceFindsTheNewestEarlierVoiceOfAKey) {
    TestZone a;
    Tree t;
    VoiceManager* layer = t.addLayer(t.program);
    Voice* old = t.play(t.program, &a, 60, 1, 0);
    Voice* newer = t.play(layer, &a, 60, 2, 10);
    Voice* flagged = t.play(t.program, &a, 60, 3, 20);
    flagged->info.eventFlags = 0x4000;
    EXPECT_EQ(t.program->findVoice(60, 0, -1, 0, 0x4000, false, false, nullptr, 0.01f), old);
    EXPECT_EQ(t.program->findVoice(60, 0, -1, 0, 0, false, false, nullptr, 0), flagged);
    EXPECT_EQ(t.program->findVoice(60, 0, 5, 0, 0, false, false, nullptr, 0), old);
    EXPECT_EQ(layer->findVoice(60, 0, -1, 0, 0, false, false, nullptr, 0), newer);
    EXPECT_EQ(layer->findVoice(60, 0, 10, 0, 0x4000, false, true, nullptr, 0), old);
    EXPECT_EQ(t.program->findVoice(61, 0, -1, 0, 0, true, false, nullptr, 0), nullptr);
}

TEST(InstanceVoiceManager, ResumeTakesTheOldestStoppedVoiceOfTheZone) {
    TestZone a, b;
    Tree t;
    t.program->setTriggerMode(kTriggerResume);
    t.triggerMode = kTriggerResume;
    t.program->setPolyphony(1);
    Voice* first = t.play(t.program, &a, 60, 1, 0);
    t.endBlock();
    Voice* second = t.play(t.program, &b, 62, 2, 10); // steals the first
    ASSERT_TRUE(isStopped(first));
    t.endBlock();
    Voice* third = t.play(t.program, &a, 64, 3, 20); // steals the second, resumes the first
    EXPECT_EQ(third, first);
    EXPECT_FLOAT_EQ(t.lastRequest.startPitch, 60.0f);
    EXPECT_EQ(third->resumed, 1);
    EXPECT_TRUE(isStopped(second));
}

TEST(InstanceVoiceManager, LegatoDoesNotResumeAReleasedVoice) {
    TestZone a, b;
    Tree t;
    t.program->setTriggerMode(kTriggerLegato);
    t.triggerMode = kTriggerLegato;
    t.program->setPolyphony(1);
    Voice* first = t.play(t.program, &a, 60, 1, 0);
    first->release(0.5f, false);
    t.endBlock();
    t.play(t.program, &b, 62, 2, 10);
    ASSERT_TRUE(isStopped(first));
    t.endBlock();
    Voice* third = t.play(t.program, &a, 64, 3, 20);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
}

TEST(InstanceVoiceManager, OneBlockStartsAtMost1024Voices) {
    TestZone a;
    Tree t(2000);
    int32 started = 0;
    for (int32 i = 0; i < 1100; ++i)
        if (t.play(t.program, &a, i % 128, i + 1, i)) ++started;
    EXPECT_EQ(started, 1024);
    t.endBlock();
    EXPECT_NE(t.play(t.program, &a, 60, 5000, 5000), nullptr);
}

TEST(InstanceVoiceManager, RecordsUsedUpRefuseTheRestOfTheBlock) {
    TestZone a;
    Tree t;
    for (int32 i = 0; i < AllocDataPool::kRecordCount; ++i)
        ASSERT_NE(t.records->take(), nullptr);
    EXPECT_EQ(t.records->take(), nullptr);
    EXPECT_EQ(t.play(t.program, &a, 60, 1, 0), nullptr);
    t.endBlock();
    EXPECT_EQ(t.records->getHandedOut(), 0);
    EXPECT_NE(t.play(t.program, &a, 60, 1, 10), nullptr);
}

TEST(InstanceVoiceManager, FadingVoicesAreKilledWhenThePoolShrinksBelowThem) {
    TestZone a;
    Tree t(4);
    std::vector<Voice*> v;
    for (int32 i = 0; i < 10; ++i)
        v.push_back(t.play(t.program, &a, 40 + i, i + 1, i));
    for (int32 i = 0; i < 8; ++i)
        v[static_cast<size_t>(i)]->stop(false);
    t.root->finishVoices(false);
    // 10 sounding voices, a pool of 4: the oldest six fading voices are killed.
    for (int32 i = 0; i < 8; ++i)
        EXPECT_EQ(v[static_cast<size_t>(i)]->getState(), i < 6 ? kVoiceKilled : kVoiceFadingOut) << i;
}

TEST(InstanceVoiceManager, AQueuedDetachHappensAtTheNextBlock) {
    Tree t;
    VoiceManager* layer = t.addLayer(t.program);
    releaseVoiceManager(layer);
    EXPECT_FALSE(layer->isDetached());
    t.root->beginBlock();
    EXPECT_TRUE(layer->isDetached());
    EXPECT_EQ(t.program->getChildCount(), 0);
    t.root->purgeDetachList();
}

TEST(VoiceResourceLimiter, TheShedFactorBoundsTheVoicesEndedPerBlock) {
    struct Case {
        float factor;
        int32 ended;
        float factorAfter;
    } cases[] = {{0.0f, 0, 1.0f}, {1.0f, 1, 1.3f}, {1.3f, 1, 1.69f}, {1.69f, 1, 2.197f}, {2.197f, 2, 2.8561f}};
    for (const Case& c : cases) {
        TestZone a;
        Tree t(64);
        t.limiter->setLoadThreshold(0.9f);
        for (int32 i = 0; i < 40; ++i)
            ASSERT_NE(t.play(t.program, &a, 30 + i, i + 1, i), nullptr);
        t.limiter->setShedFactor(c.factor);
        t.limiter->checkLoad(0.95f, 0);
        EXPECT_EQ(t.pool->countStoppingVoices(), c.ended) << c.factor;
        EXPECT_NEAR(t.limiter->getShedFactor(), c.factorAfter, 1e-4) << c.factor;
    }
}

TEST(VoiceResourceLimiter, AtFullLoadAllowanceOrOfflineNothingEnds) {
    TestZone a;
    Tree t(64);
    for (int32 i = 0; i < 40; ++i)
        t.play(t.program, &a, 30 + i, i + 1, i);
    t.limiter->setLoadThreshold(1.0f);
    t.limiter->setShedFactor(10.0f);
    t.limiter->checkLoad(1.5f, 0);
    EXPECT_EQ(t.pool->countStoppingVoices(), 0);
    EXPECT_EQ(t.limiter->getShedFactor(), 0.0f);
    t.limiter->setLoadThreshold(0.5f);
    t.limiter->setShedFactor(10.0f);
    t.limiter->checkLoad(0.9f, 1);
    EXPECT_EQ(t.pool->countStoppingVoices(), 0);
}

} // namespace
} // namespace Ombrix::VoiceTest
