#include "ombrix4/engine/services/missingsamples.h"

#include <gtest/gtest.h>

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
    first[0] = 7;
    MissingSampleRegistry::Description second{};
    second[0] = 9;
    const Korvane::int32 before = missingSampleCount();
    EXPECT_EQ(registry.addPath(String("/lib/Kick.wav"), first), 1);
    EXPECT_EQ(registry.addPath(String("\\LIB\\kick.WAV"), second), 2);
    EXPECT_EQ(registry.addPath(String("/lib/Snare.wav"), second), 1);
    EXPECT_EQ(missingSampleCount(), before + 2);
    EXPECT_EQ(registry.paths.find(String("/lib/kick.wav"))->second.description[0], 7);
    EXPECT_EQ(registry.removePath(String("/lib/kick.wav")), 1);
    EXPECT_EQ(registry.removePath(String("/lib/kick.wav")), 0);
    EXPECT_EQ(registry.removePath(String("/lib/kick.wav")), -1);
    EXPECT_EQ(registry.removePath(String("/lib/Snare.wav")), 0);
    EXPECT_EQ(missingSampleCount(), before);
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
