#include "ombrix4/streaming/filters/psolastreamfilter.h"
#include "ombrix4/streaming/filters/tests/filtertesthelpers.h"
#include "ombrix4/streaming/filters/voicefilterpool.h"
#include "ombrix4/streaming/timestretch/elastiquefilters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace Ombrix {
namespace {

using namespace FilterTests;

// A cheap filter for the pool mechanics.
struct TokenFilter {
    TokenFilter(int32 channels, float rate, int32 mode) : channels(channels), rate(rate), mode(mode) {}
    int32 channels;
    float rate;
    int32 mode;
    std::atomic<int32> holders{0};
};

TEST(VoiceFilterPool, BucketsFillOnRegistrationAndRefillInTheIdlePass) {
    VoiceStreamFilterPool<TokenFilter> pool;
    const FilterKey key{2, 0, 48000.0f};
    pool.registerKey(key);
    pool.registerKey(key);
    EXPECT_EQ(pool.bucketCount(), 1);
    EXPECT_EQ(pool.readyCount(key), 10);
    std::vector<TokenFilter*> taken;
    for (int32 i = 0; i < 3; ++i)
        taken.push_back(pool.acquire(key));
    EXPECT_EQ(taken[0]->channels, 2);
    EXPECT_EQ(taken[0]->rate, 48000.0f);
    EXPECT_EQ(pool.readyCount(key), 7);
    Korvane::FMessage other("Other");
    EXPECT_FALSE(pool.notify(other));
    EXPECT_EQ(pool.readyCount(key), 7);
    Korvane::FMessage idle("Idle");
    EXPECT_TRUE(pool.notify(idle));
    EXPECT_EQ(pool.readyCount(key), 10);
    for (TokenFilter* f : taken)
        EXPECT_TRUE(pool.release(f, key));
    EXPECT_EQ(pool.readyCount(key), 13); // nothing trims a bucket
    EXPECT_EQ(pool.builtCount(key), 13);
}

TEST(VoiceFilterPool, AnEmptyBucketGivesNoneAndCountsTheShortfall) {
    VoiceStreamFilterPool<TokenFilter> pool;
    const FilterKey key{1, 2, 44100.0f};
    pool.registerKey(key);
    std::vector<TokenFilter*> taken;
    for (int32 i = 0; i < 10; ++i)
        taken.push_back(pool.acquire(key));
    EXPECT_EQ(pool.acquire(key), nullptr); // the eleventh voice plays without a filter
    EXPECT_EQ(pool.shortfallCount(), 1);
    EXPECT_EQ(pool.acquire(FilterKey{1, 2, 44100.5f}), nullptr); // rates compare exactly
    EXPECT_EQ(pool.shortfallCount(), 2);
    // A release into the bucket just emptied is what the next acquire gets.
    EXPECT_TRUE(pool.release(taken.back(), key));
    EXPECT_EQ(pool.acquire(key), taken.back());
    for (TokenFilter* f : taken)
        pool.release(f, key);
    EXPECT_FALSE(pool.release(taken[0], FilterKey{7, 0, 0.0f}));
    EXPECT_EQ(pool.lostCount(), 1);
    EXPECT_EQ(pool.readyCount(key), 10);
}

TEST(VoiceFilterPool, StreamsShareBucketsByKey) {
    TestSample a(tone(220.0, 44100.0, 1024), 2, 44100);
    TestSample b(tone(330.0, 44100.0, 1024), 2, 44100);
    TestSample c(tone(330.0, 48000.0, 1024), 2, 48000);
    ASSERT_TRUE(a.isLoaded() && b.isLoaded() && c.isLoaded());
    auto& psola = VoiceStreamFilterPool<VoicePSOLAStreamFilter>::instance();
    auto& eff = VoiceStreamFilterPool<VoiceElastiqueEffDirectStreamFilter>::instance();
    PSOLAStreamFilter pa(a.get());
    ElastiqueEffDirectStreamFilter ea(a.get());
    const int32 psolaBuckets = psola.bucketCount();
    const int32 effBuckets = eff.bucketCount();
    PSOLAStreamFilter pb(b.get());
    ElastiqueEffDirectStreamFilter eb(b.get());
    EXPECT_EQ(psola.bucketCount(), psolaBuckets);
    EXPECT_EQ(eff.bucketCount(), effBuckets);
    const bool known = eff.builtCount(FilterKey{2, 0, 48000.0f}) >= 0; // made by an earlier run of the test
    PSOLAStreamFilter pc(c.get());
    ElastiqueEffDirectStreamFilter ec(c.get());
    EXPECT_EQ(psola.bucketCount(), psolaBuckets); // PSOLA keys carry the channel count only
    EXPECT_EQ(eff.bucketCount(), effBuckets + (known ? 0 : 1));
    EXPECT_EQ(ec.poolKey(), (FilterKey{2, 0, 48000.0f}));
    runVoiceFilterIdlePass();
    EXPECT_EQ(psola.readyCount(pa.poolKey()), 10);
    EXPECT_EQ(eff.readyCount(ec.poolKey()), 10);
    EXPECT_EQ(eff.readyCount(ea.poolKey()), 10);
}

// Voices on many threads take and give back filters while the idle pass refills: every filter is held by
// one voice at a time and none is lost. (Run under ThreadSanitizer as well.)
TEST(VoiceFilterPool, ManyThreadsTakeAndGiveBackCleanly) {
    VoiceStreamFilterPool<TokenFilter> pool;
    const FilterKey keys[] = {{1, 0, 44100.0f}, {2, 0, 44100.0f}};
    for (const FilterKey& k : keys)
        pool.registerKey(k);
    std::atomic<bool> stop{false};
    std::atomic<int32> doubleHolds{0};
    std::vector<std::thread> voices;
    for (int32 t = 0; t < 6; ++t)
        voices.emplace_back([&, t] {
            const FilterKey& key = keys[t % 2];
            for (int32 i = 0; i < 20000; ++i) {
                TokenFilter* f = pool.acquire(key);
                if (!f) continue;
                if (f->holders.fetch_add(1) != 0) doubleHolds.fetch_add(1);
                f->holders.fetch_sub(1);
                if (!pool.release(f, key)) doubleHolds.fetch_add(1);
            }
        });
    std::thread idle([&] {
        Korvane::FMessage message("Idle");
        while (!stop.load())
            pool.notify(message);
    });
    for (std::thread& v : voices)
        v.join();
    stop = true;
    idle.join();
    EXPECT_EQ(doubleHolds.load(), 0);
    EXPECT_EQ(pool.lostCount(), 0);
    for (const FilterKey& k : keys) {
        std::set<TokenFilter*> distinct;
        int32 n = pool.readyCount(k);
        EXPECT_EQ(n, pool.builtCount(k));
        for (int32 i = 0; i < n; ++i)
            distinct.insert(pool.acquire(k));
        EXPECT_EQ(static_cast<int32>(distinct.size()), n);
        EXPECT_EQ(distinct.count(nullptr), 0u);
        for (TokenFilter* f : distinct)
            pool.release(f, k);
    }
}

} // namespace
} // namespace Ombrix
