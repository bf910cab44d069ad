#include "ombrix4/engine/services/missingsamples.h"

#include "ombrix4/engine/zoneops/samplefilefacts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <vector>

using namespace Ombrix;
using Korvane::String;

namespace {

int sign(Korvane::int32 v) {
    return (v > 0) - (v < 0);
}

} // namespace

// Runs first in its own program: the registry does not exist yet.
TEST(MissingSamples, CountIsZeroBeforeAnySampleWentMissing) {
    EXPECT_EQ(missingSampleCount(), 0);
}

TEST(MissingSamples, PathOrder) {
    struct Case {
        String a, b;
        int order;
    } cases[] = {
        {String("/s/a.wav"), String("/s/a.wav.bak"), -1},
        {String("/s/Piano.wav"), String("/S/PIANO.WAV"), 0},
        {String("C:\\s\\a.wav"), String("c:/s/a.wav"), 0},
        {String("/s/a"), String("/s/b"), -1},
        {String("/s/b"), String("/s/A"), 1},
        {String(u"/s/\u00C9t\u00E9.wav"), String(u"/s/\u00E9T\u00C9.wav"), 0},
        {String(u"/s/\u00C9\\x"), String(u"/s/\u00E9/x"), 0},
        {String(u"/s/\u00E9a"), String("/s/b"), 1},
        {String(""), String("/s"), -1},
        {String(""), String(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(comparePaths(c.a, c.b)), c.order) << c.a.text8() << " " << c.b.text8();
        EXPECT_EQ(sign(comparePaths(c.b, c.a)), -c.order) << c.a.text8() << " " << c.b.text8();
    }
}

TEST(MissingSamples, PathsAreCountedAsOneEntryPerPath) {
    MissingSampleRegistry& registry = missingSampleRegistry();
    EXPECT_EQ(&registry, &missingSampleRegistry());
    MissingSampleRegistry::Description first{};
    first.fileSize = 7;
    MissingSampleRegistry::Description second{};
    second.fileSize = 9;
    const Korvane::int32 before = missingSampleCount();
    EXPECT_EQ(registry.addPath(String("/lib/Kick.wav"), first), 1);
    EXPECT_EQ(registry.addPath(String("\\LIB\\kick.WAV"), second), 2);
    EXPECT_EQ(registry.addPath(String("/lib/Snare.wav"), second), 1);
    EXPECT_EQ(missingSampleCount(), before + 2);
    EXPECT_EQ(registry.paths.find(String("/lib/kick.wav"))->second.description.fileSize, 7u);
    EXPECT_EQ(registry.removePath(String("/lib/kick.wav")), 1);
    EXPECT_EQ(registry.removePath(String("/lib/kick.wav")), 0);
    EXPECT_EQ(registry.removePath(String("/lib/kick.wav")), -1);
    EXPECT_EQ(registry.removePath(String("/lib/Snare.wav")), 0);
    EXPECT_EQ(missingSampleCount(), before);
}

TEST(MissingSamples, ThreeReportsStayUntilTheThirdReleaseAndKeepTheFirstFacts) {
    MissingSampleRegistry& registry = missingSampleRegistry();
    SampleFileFacts cached;
    cached.fileSize = 1044;
    cached.frameCount = 500;
    cached.modificationTime = 77;
    cached.sampleFormat = 1;
    cached.channelCount = 2;
    cached.bytesPerSample = 3;
    cached.sampleRate = 48000.0f;
    cached.dataOffset = 44;
    const MissingSampleFacts facts = missingFactsOf(cached);
    EXPECT_EQ(facts.fileSize, 1044u);
    EXPECT_EQ(facts.frameCount, 500u);
    EXPECT_EQ(facts.modificationTime, 77u);
    EXPECT_EQ(facts.channelCount, 2u);
    EXPECT_EQ(facts.bytesPerSample, 3u);
    EXPECT_EQ(facts.sampleRate, 48000.0f);
    const String path("/lib/Three Reports.wav");
    EXPECT_EQ(registry.addPath(path, facts), 1);
    EXPECT_EQ(registry.addPath(String("\\LIB\\three reports.wav"), MissingSampleFacts{}), 2);
    EXPECT_EQ(registry.addPath(path, MissingSampleFacts{}), 3);
    EXPECT_EQ(registry.removePath(path), 2);
    EXPECT_EQ(registry.removePath(path), 1);
    ASSERT_NE(registry.findMissing(path), registry.paths.end());
    EXPECT_EQ(registry.findMissing(path)->second.description.frameCount, 500u);
    EXPECT_EQ(registry.removePath(path), 0);
    EXPECT_EQ(registry.findMissing(path), registry.paths.end());
    EXPECT_EQ(registry.removePath(path), -1);
}

TEST(MissingSamples, EntriesOfTheSearchAreMadeFoundAndRemovedWithoutTheirLock) {
    MissingSampleRegistry& registry = missingSampleRegistry();
    Korvane::LockGuard guard(registry.lock);
    const String path("/search/Made.wav");
    MissingSampleRegistry::Entry& made = registry.missingEntry(path);
    EXPECT_EQ(made.count, 0);
    EXPECT_EQ(made.description.fileSize, 0u);
    made.count = 4;
    EXPECT_EQ(registry.missingEntry(String("/SEARCH/made.wav")).count, 4);
    auto position = registry.findMissing(String("\\search\\MADE.wav"));
    ASSERT_NE(position, registry.paths.end());
    auto next = std::next(position);
    EXPECT_EQ(registry.removeMissing(position), next);
    EXPECT_EQ(registry.findMissing(path), registry.paths.end());
}

TEST(MissingSamples, TheRegistryIsMadeOnceForManyThreads) {
    std::vector<std::thread> threads;
    std::vector<MissingSampleRegistry*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &missingSampleRegistry(); });
    for (auto& t : threads)
        t.join();
    for (MissingSampleRegistry* r : seen)
        EXPECT_EQ(r, &missingSampleRegistry());
}
