#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/tests/teststreampages.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"

#include "base/os/memory/osvirtualmemory.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::int32;
using Korvane::int64;
using TestSupport::TestPageStream;

// Every test starts and ends with an empty process cache at its defaults.
class StreamCacheTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        StreamCache* c = StreamCache::instance();
        c->setHost(nullptr);
        ASSERT_TRUE(c->setStreamCachePages(0));
        ASSERT_TRUE(c->setStreamPageSize(StreamCache::kDefaultPageSize));
        c->setMaxPreloadMemory(int64(StreamCache::kDefaultPreloadBudget) * 4096);
        c->setMinFreeVirtualMemory(StreamCache::kDefaultMinFreeVirtualMemory);
        c->setPreloadTime(StreamCache::kDefaultPreloadTime);
        c->setStreamTime(StreamCache::kDefaultStreamTime);
        setTraceMask(0);
    }
    StreamCache& cache = *StreamCache::instance();
};

TEST_F(StreamCacheTest, PageSizesRoundToSixteenKilobytesOrAPowerOfTwo) {
    const struct {
        int32 bytes;
        int32 rounded;
    } cases[] = {{0, 16384},     {16385, 16384},     {20000, 16384},       {24576, 32768},
                 {65536, 65536}, {100000, 131072},   {49152, 65536},       {16384, 16384},
                 {-5, 16384},    {1 << 30, 1 << 30}, {0x7FFFFFFF, 1 << 30}};
    for (const auto& c : cases)
        EXPECT_EQ(StreamCache::roundStreamPageSize(c.bytes), c.rounded) << c.bytes;
    for (int32 size : {16384, 32768, 65536, 131072}) {
        EXPECT_TRUE(cache.setStreamPageSize(size)) << size;
        EXPECT_EQ(cache.getPageSize(), size);
    }
    for (int32 size : {20000, 49152}) {
        EXPECT_FALSE(cache.setStreamPageSize(size)) << size;
        EXPECT_EQ(cache.getPageSize(), 131072);
    }
}

TEST_F(StreamCacheTest, SmallBuffersShareAGranuleWhichGoesBackWhenEmpty) {
    ASSERT_EQ(Korvane::Os::allocationGranularity(), size_t(65536));
    ASSERT_EQ(pageMemoryChunkCount(), 0);
    char* a = static_cast<char*>(StreamCache::allocPageMemory(3 * 4096 - 100)); // rounds to 3 units
    char* b = static_cast<char*>(StreamCache::allocPageMemory(3 * 4096));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 65536, 0u);
    EXPECT_EQ(b, a + 3 * 4096);
    EXPECT_EQ(pageMemoryChunkCount(), 1);
    EXPECT_EQ(pageMemoryChunkBytes(), 65536);
    std::memset(a, 1, 3 * 4096);
    std::memset(b, 2, 3 * 4096);
    // A freed gap is filled again first.
    StreamCache::freePageMemory(a, 3 * 4096);
    char* c = static_cast<char*>(StreamCache::allocPageMemory(2 * 4096));
    EXPECT_EQ(c, a);
    StreamCache::freePageMemory(c, 2 * 4096);
    StreamCache::freePageMemory(b, 3 * 4096);
    EXPECT_EQ(pageMemoryChunkCount(), 0);
    EXPECT_EQ(pageMemoryChunkBytes(), 0);

    // Sixteen single units fill one granule, which leaves the map while full and comes back when freed.
    std::vector<void*> units;
    for (int i = 0; i < 16; ++i)
        units.push_back(StreamCache::allocPageMemory(4096));
    EXPECT_EQ(pageMemoryChunkCount(), 1);
    StreamCache::freePageMemory(units[5], 4096);
    EXPECT_EQ(StreamCache::allocPageMemory(4096), units[5]);
    units.push_back(StreamCache::allocPageMemory(4096)); // a second granule
    EXPECT_EQ(pageMemoryChunkCount(), 2);
    for (void* unit : units)
        StreamCache::freePageMemory(unit, 4096);
    EXPECT_EQ(pageMemoryChunkCount(), 0);

    // A buffer of the granularity or more is a region of its own.
    void* whole = StreamCache::allocPageMemory(65536);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(pageMemoryChunkCount(), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(whole) % 4096, 0u);
    StreamCache::freePageMemory(whole, 65536);
    EXPECT_EQ(StreamCache::allocPageMemory(0), nullptr);
}

TEST_F(StreamCacheTest, PagesAreLentAndTakenBackByKeyOldestFirst) {
    ASSERT_TRUE(cache.setStreamCacheSize(16384, 3));
    EXPECT_EQ(cache.getCachePageCount(), 3);
    EXPECT_EQ(cache.getUnusedPageCount(), 3);
    TestPageStream stream(6 * 16384, 16384);
    stream.triggerTime = 100;
    for (int32 i = 0; i < 3; ++i)
        ASSERT_TRUE(cache.assignStreamPage(&stream.page(i), false));
    EXPECT_DOUBLE_EQ(stream.page(0).cacheKey, 150);
    EXPECT_DOUBLE_EQ(stream.page(1).cacheKey, 150);
    EXPECT_DOUBLE_EQ(stream.page(2).cacheKey, 125);
    EXPECT_EQ(cache.getUnusedPageCount(), 0);
    EXPECT_EQ(cache.getUsedPageCount(), 3);
    // New pages are filled with 0xAA.
    EXPECT_EQ(static_cast<unsigned char*>(stream.page(0).getBuffer())[100], 0xAA);

    // No unused page: without stealing nothing is lent; with it the lowest key goes (page 2).
    stream.page(2).setState(kPageReady);
    stream.page(2).needed = 0.0;
    EXPECT_FALSE(cache.assignStreamPage(&stream.page(3), true));
    void* page2 = stream.page(2).getBuffer();
    ASSERT_TRUE(cache.assignStreamPage(&stream.page(3), false));
    EXPECT_EQ(stream.page(3).getBuffer(), page2);
    EXPECT_EQ(stream.page(2).getBuffer(), nullptr);
    EXPECT_EQ(stream.page(2).getState(), kPageEmpty);

    // Page 3 (key 116.7) is held by a voice; pages 0 and 1 share a key: the one filed first goes.
    stream.page(3).voiceHolds = 1;
    ASSERT_TRUE(cache.assignStreamPage(&stream.page(4), false));
    EXPECT_EQ(stream.page(0).getBuffer(), nullptr);
    EXPECT_NE(stream.page(1).getBuffer(), nullptr);
    EXPECT_NE(stream.page(3).getBuffer(), nullptr);
    stream.page(3).voiceHolds = 0;
}

TEST_F(StreamCacheTest, PagesThatAreNeededHeldOrBeingReadStay) {
    ASSERT_TRUE(cache.setStreamCacheSize(16384, 1));
    TestPageStream stream(2 * 16384, 16384);
    StreamPageDescriptor& d = stream.page(0);
    ASSERT_TRUE(cache.assignStreamPage(&d, false));
    const double now = secondsNow();
    struct Case {
        const char* what;
        double needed;
        int32 voice;
        int32 other;
        Korvane::uint8 state;
        bool taken;
    };
    const Case cases[] = {
        {"needed now", now, 0, 0, kPageReady, false},
        {"needed within PreloadTime", now - 0.2, 0, 0, kPageReady, false},
        {"held by a voice", 0, 1, 0, kPageReady, false},
        {"held otherwise", 0, 0, 1, kPageReady, false},
        {"being read", 0, 0, 0, kPageReading, false},
        {"needed long ago", now - 10, 0, 0, kPageReady, true},
        {"not needed", 0, 0, 0, kPageQueued, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!d.getBuffer()) {
            ASSERT_TRUE(cache.assignStreamPage(&d, false));
        }
        d.needed = c.needed;
        d.voiceHolds = c.voice;
        d.otherHolds = c.other;
        d.setState(c.state);
        cache.lock();
        void* page = cache.unuseOldestPage();
        cache.unlock();
        EXPECT_EQ(page != nullptr, c.taken);
        if (page) {
            EXPECT_EQ(d.getBuffer(), nullptr);
            EXPECT_EQ(d.getState(), kPageEmpty);
            EXPECT_EQ(d.getNeeded(), 0);
            cache.addStreamPage(page);
        }
    }
    d.voiceHolds = 0;
    d.otherHolds = 0;
    d.setState(kPageEmpty);
}

TEST_F(StreamCacheTest, AQueuedPageIsWithdrawnFromItsSchedulerBeforeItIsTaken) {
    ASSERT_TRUE(cache.setStreamCacheSize(16384, 1));
    DiskStreamManager scheduler(false);
    TestPageStream stream(2 * 16384, 16384);
    stream.scheduler = &scheduler;
    StreamPageDescriptor& d = stream.page(0);
    ASSERT_TRUE(cache.assignStreamPage(&d, false));
    ASSERT_TRUE(scheduler.queuePageRead(&d, kStreamingQueue, false));
    EXPECT_EQ(scheduler.queuedCount(kStreamingQueue), 1);
    ASSERT_TRUE(cache.assignStreamPage(&stream.page(1), false));
    EXPECT_EQ(d.getBuffer(), nullptr);
    EXPECT_EQ(d.getRequest(), nullptr);
    EXPECT_EQ(scheduler.queuedCount(kStreamingQueue), 0);
}

TEST_F(StreamCacheTest, ReleasedPagesGoBackToTheFrontOfTheUnusedPages) {
    ASSERT_TRUE(cache.setStreamCacheSize(16384, 2));
    TestPageStream stream(2 * 16384, 16384);
    ASSERT_TRUE(cache.assignStreamPage(&stream.page(0), false));
    void* page = stream.page(0).getBuffer();
    stream.page(0).setState(kPageReady);
    EXPECT_TRUE(cache.unuseStreamPage(&stream.page(0)));
    EXPECT_EQ(stream.page(0).getBuffer(), nullptr);
    EXPECT_EQ(stream.page(0).getState(), kPageReady); // the state stays
    EXPECT_EQ(cache.getUsedPageCount(), 0);
    ASSERT_TRUE(cache.assignStreamPage(&stream.page(1), false));
    EXPECT_EQ(stream.page(1).getBuffer(), page);
    stream.page(1).releaseBuffer(); // a cache page goes back to the cache
    EXPECT_EQ(cache.getUnusedPageCount(), 2);
    EXPECT_FALSE(cache.removeFromUsed(&stream.page(1)));
}

TEST_F(StreamCacheTest, PreloadBuffersArePaidFromTheBudget) {
    ASSERT_TRUE(cache.setMaxPreloadMemory(3 * 4096 + 1)); // 4 units
    EXPECT_EQ(cache.getPreloadBudget(), 4);
    const int32 inUse = cache.getPreloadInUse();
    cache.peakPreloadMemory(true); // the peak starts from what is in use
    TestPageStream stream(3 * 16384, 16384);
    for (int32 i = 0; i < 3; ++i)
        stream.page(i).bufferSize = 10000; // 3 units each
    ASSERT_NE(stream.page(0).allocatePreloadBuffer(), nullptr);
    EXPECT_TRUE(stream.page(0).hasPreloadBuffer());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.page(0).getBuffer()) % 4096, 0u);
    EXPECT_EQ(cache.getPreloadInUse(), inUse + 3);
    // The budget is checked against what is in use before the allocation.
    ASSERT_NE(stream.page(1).allocatePreloadBuffer(), nullptr);
    EXPECT_EQ(cache.getPreloadInUse(), inUse + 6);
    EXPECT_EQ(stream.page(2).allocatePreloadBuffer(), nullptr);
    EXPECT_FALSE(stream.page(2).hasPreloadBuffer());
    EXPECT_EQ(cache.peakPreloadMemory(false), int64(inUse + 6) * 4096);

    stream.page(1).setState(kPageReady);
    stream.page(1).releaseBuffer();
    EXPECT_EQ(stream.page(1).getBuffer(), nullptr);
    EXPECT_EQ(stream.page(1).getState(), kPageEmpty);
    EXPECT_EQ(cache.getPreloadInUse(), inUse + 3);
    EXPECT_EQ(cache.peakPreloadMemory(true), int64(inUse + 6) * 4096);
    EXPECT_EQ(cache.peakPreloadMemory(false), int64(inUse + 3) * 4096);
    stream.page(0).releaseBuffer();
    EXPECT_EQ(cache.getPreloadInUse(), inUse);
}

TEST_F(StreamCacheTest, LowVirtualMemoryRefusesPreloadAtTheNextCheck) {
    cache.setMinFreeVirtualMemory(0);
    EXPECT_FALSE(cache.isVirtualMemoryLow());
    cache.setMinFreeVirtualMemory(1);
    EXPECT_FALSE(cache.isVirtualMemoryLow());
    cache.setMinFreeVirtualMemory(int64(1) << 62);
    EXPECT_TRUE(cache.isVirtualMemoryLow());

    cache.setMinFreeVirtualMemory(0);
    TestPageStream stream(3 * 1048576, 1048576);
    ASSERT_NE(stream.page(0).allocatePreloadBuffer(), nullptr); // 1 MiB since the last check
    cache.setMinFreeVirtualMemory(int64(1) << 62);
    EXPECT_EQ(stream.page(1).allocatePreloadBuffer(), nullptr);
    cache.setMinFreeVirtualMemory(0);
    EXPECT_NE(stream.page(1).allocatePreloadBuffer(), nullptr);
}

TEST_F(StreamCacheTest, ConvertingAFullPageKeepsItsDataInPlace) {
    ASSERT_TRUE(cache.setStreamCacheSize(16384, 2));
    TestPageStream stream(16384 + 1000, 16384);
    StreamPageDescriptor& full = stream.page(0);
    ASSERT_TRUE(cache.assignStreamPage(&full, false));
    void* page = full.getBuffer();
    std::memset(page, 0x31, 16384);
    full.setState(kPageReady);
    const int32 inUse = cache.getPreloadInUse();
    const int32 loaded = cache.getPreloadLoaded();
    ASSERT_TRUE(full.convertToPreloadBuffer());
    EXPECT_EQ(full.getBuffer(), page);
    EXPECT_TRUE(full.hasPreloadBuffer());
    EXPECT_EQ(cache.getUsedPageCount(), 0);
    EXPECT_EQ(cache.getUnusedPageCount(), 2); // a fresh page in its place
    EXPECT_EQ(cache.getCachePageCount(), 2);
    EXPECT_EQ(cache.getPreloadInUse(), inUse + 4);
    EXPECT_EQ(cache.getPreloadLoaded(), loaded + 4);
    EXPECT_FALSE(full.convertToPreloadBuffer()); // already one
    full.releaseBuffer();
    EXPECT_EQ(cache.getPreloadInUse(), inUse);
    EXPECT_EQ(cache.getPreloadLoaded(), loaded);
}

TEST_F(StreamCacheTest, ConvertingAShortPageCopiesItAndGivesTheCachePageBack) {
    ASSERT_TRUE(cache.setStreamCacheSize(16384, 2));
    TestPageStream stream(16384 + 1000, 16384);
    StreamPageDescriptor& last = stream.page(1);
    ASSERT_EQ(last.size, 1000);
    ASSERT_TRUE(cache.assignStreamPage(&last, false));
    void* page = last.getBuffer();
    std::memset(page, 0x42, 1000);
    // Not while its read is under way.
    last.setState(kPageReading);
    EXPECT_FALSE(last.convertToPreloadBuffer());
    last.setState(kPageQueued);
    last.needed = 5.0;
    last.voiceHolds = 1;
    const int32 inUse = cache.getPreloadInUse();
    const int32 loaded = cache.getPreloadLoaded();
    ASSERT_TRUE(last.convertToPreloadBuffer());
    EXPECT_NE(last.getBuffer(), page);
    EXPECT_EQ(static_cast<unsigned char*>(last.getBuffer())[999], 0x42);
    EXPECT_EQ(cache.getUnusedPageCount(), 2);
    EXPECT_EQ(cache.getPreloadInUse(), inUse + 1);
    EXPECT_EQ(cache.getPreloadLoaded(), loaded); // not ready yet
    EXPECT_EQ(last.getNeeded(), 5.0);            // held by a voice and not ready: needed stays
    last.voiceHolds = 0;
}

TEST_F(StreamCacheTest, CompletedReadsMarkPagesReadyOrFailed) {
    TestPageStream stream(3 * 16384, 16384);
    for (int32 i = 0; i < 3; ++i)
        ASSERT_NE(stream.page(i).allocatePreloadBuffer(), nullptr);
    const int32 loaded = cache.getPreloadLoaded();
    const int32 unitsRead = cache.getUnitsRead();
    PageReadRequest request;
    request.descriptor = &stream.page(0);
    request.bytesTransferred = 16384;
    stream.page(0).setState(kPageReading);
    EXPECT_TRUE(cache.readCompleted(&request));
    EXPECT_EQ(stream.page(0).getState(), kPageReady);
    EXPECT_TRUE(stream.page(0).isReady());
    request.descriptor = &stream.page(1);
    request.bytesTransferred = 16383;
    EXPECT_FALSE(cache.readCompleted(&request));
    EXPECT_EQ(stream.page(1).getState(), kPageFailed);
    stream.acceptData = false;
    request.descriptor = &stream.page(2);
    request.bytesTransferred = 16384;
    EXPECT_FALSE(cache.readCompleted(&request));
    EXPECT_EQ(stream.page(2).getState(), kPageFailed);
    EXPECT_EQ(cache.getUnitsRead(), unitsRead + 12);
    // Failed preload reads count as loaded too, and releasing them takes them off again.
    EXPECT_EQ(cache.getPreloadLoaded(), loaded + 12);
    for (int32 i = 0; i < 3; ++i)
        stream.page(i).releaseBuffer();
    EXPECT_EQ(cache.getPreloadLoaded(), loaded);
}

TEST_F(StreamCacheTest, AChainedReadIsSplitOverItsPages) {
    TestPageStream stream(16384 + 1000, 16384);
    ASSERT_NE(stream.page(0).allocatePreloadBuffer(), nullptr);
    ASSERT_NE(stream.page(1).allocatePreloadBuffer(), nullptr);
    std::vector<unsigned char> combined(16384 + 4096);
    for (size_t i = 0; i < combined.size(); ++i)
        combined[i] = static_cast<unsigned char>(i % 251);
    for (int32 transferred : {16384 + 1000, 16384 + 999}) {
        SCOPED_TRACE(transferred);
        PageReadRequest head;
        PageReadRequest tail;
        head.descriptor = &stream.page(0);
        head.next = &tail;
        head.buffer = combined.data();
        head.combinedBytes = 16384 + 4096;
        head.bytesTransferred = transferred;
        tail.descriptor = &stream.page(1);
        const bool complete = transferred >= 16384 + 1000;
        EXPECT_EQ(cache.readCompleted(&head), complete);
        EXPECT_EQ(stream.page(0).getState(), kPageReady);
        EXPECT_EQ(stream.page(1).getState(), complete ? kPageReady : kPageFailed);
        EXPECT_EQ(static_cast<unsigned char*>(stream.page(0).getBuffer())[16383], combined[16383]);
        if (complete) {
            EXPECT_EQ(static_cast<unsigned char*>(stream.page(1).getBuffer())[999], combined[16384 + 999]);
        }
    }
}

TEST_F(StreamCacheTest, PageStatesCombineByTheTable) {
    const int32 table[5][5] = {
        {0, 1, 2, 3, 4}, {1, 1, 2, 1, 4}, {1, 2, 2, 2, 4}, {3, 1, 2, 3, 4}, {4, 4, 4, 4, 4},
    };
    for (int32 summary = 0; summary < 5; ++summary)
        for (int32 state = 0; state < 5; ++state)
            EXPECT_EQ(combinePageStates(summary, state), table[summary][state]) << summary << " " << state;
    EXPECT_EQ(combinePageStates(3, 9), 4);
    EXPECT_EQ(combinePageStates(9, 0), 4);
}

TEST_F(StreamCacheTest, SettersStoreTheirValues) {
    EXPECT_TRUE(cache.setPreloadTime(0.75));
    EXPECT_TRUE(cache.setStreamTime(3.5));
    EXPECT_TRUE(cache.setMaxPreloadMemory(1));
    EXPECT_TRUE(cache.setMinFreeVirtualMemory(12345));
    EXPECT_EQ(cache.getPreloadTime(), 0.75);
    EXPECT_EQ(cache.getStreamTime(), 3.5);
    EXPECT_EQ(cache.getPreloadBudget(), 1);
    EXPECT_EQ(cache.getMinFreeVirtualMemory(), 12345u);
    EXPECT_LE(cache.getCreationTime(), secondsNow());
    // A fresh cache has the documented defaults.
    StreamCache fresh;
    EXPECT_EQ(fresh.getPageSize(), 65536);
    EXPECT_EQ(fresh.getCachePageCount(), 0);
    EXPECT_EQ(fresh.getPreloadBudget(), 307200);
    EXPECT_EQ(fresh.getMinFreeVirtualMemory(), 314572800u);
    EXPECT_EQ(fresh.getPreloadTime(), 0.3);
    EXPECT_EQ(fresh.getStreamTime(), 2.0);
}

TEST_F(StreamCacheTest, ShrinkingWaitsForHeldPages) {
    ASSERT_TRUE(cache.setStreamCacheSize(16384, 2));
    TestPageStream stream(2 * 16384, 16384);
    ASSERT_TRUE(cache.assignStreamPage(&stream.page(0), false));
    stream.page(0).voiceHolds = 1;
    std::atomic<bool> sawShrinking{false};
    std::thread holder([&] {
        while (!isShrinking.load())
            std::this_thread::yield();
        sawShrinking = true;
        stream.page(0).voiceHolds = 0; // the voice lets go
    });
    EXPECT_TRUE(cache.setStreamCachePages(0));
    holder.join();
    EXPECT_TRUE(sawShrinking.load());
    EXPECT_FALSE(isShrinking.load());
    EXPECT_EQ(cache.getCachePageCount(), 0);
    EXPECT_EQ(stream.page(0).getBuffer(), nullptr);
}

// The registry's part in a page size change.
class TestHost : public IStreamCacheHost {
public:
    void releaseAllPreloadHolds() override { calls += "release;"; }
    void renewAllPreloadHolds() override { calls += "renew;"; }
    bool setOpenStreamsPageSize(int32 size) override {
        calls += "size " + std::to_string(size) + ";";
        return size != refused;
    }
    bool isDropEnabled() const override { return drop; }
    void shutDown() override { calls += "shutdown;"; }
    std::string calls;
    int32 refused = 0;
    bool drop = true;
};

TEST_F(StreamCacheTest, APageSizeChangeGoesThroughTheOpenStreams) {
    TestHost host;
    cache.setHost(&host);
    ASSERT_TRUE(cache.setStreamCachePages(4));
    EXPECT_TRUE(cache.setStreamPageSize(32768));
    EXPECT_EQ(host.calls, "release;size 32768;renew;");
    EXPECT_EQ(cache.getCachePageCount(), 4);
    host.calls.clear();
    host.refused = 16384;
    EXPECT_FALSE(cache.setStreamPageSize(16384));
    EXPECT_EQ(host.calls, "release;size 16384;size 32768;renew;");
    EXPECT_EQ(cache.getPageSize(), 32768);
    EXPECT_EQ(cache.getCachePageCount(), 4);
    host.calls.clear();
    EXPECT_FALSE(cache.setStreamCacheSize(20000, 2)); // invalid: the cache is emptied first
    EXPECT_EQ(cache.getCachePageCount(), 0);
    EXPECT_EQ(host.calls, "");
    host.drop = false;
    EXPECT_FALSE(cache.isDropEnabled());
    cache.setHost(nullptr);
    EXPECT_TRUE(cache.isDropEnabled());
}

TEST_F(StreamCacheTest, DescriptionsAreEmptyWhileTracingIsOff) {
    TestPageStream stream(2 * 16384, 16384);
    StreamPageDescriptor& d = stream.page(1);
    d.setState(kPageReady);
    setTraceMask(0);
    EXPECT_STREQ(d.describe(0), "");
    setTraceMask(0x10000 | 0x8000); // tracing on, streaming lines not written
    const std::string text = d.describe(1);
    EXPECT_NE(text.find("(strm="), std::string::npos);
    EXPECT_NE(text.find(",pos=4000,sz=4000,"), std::string::npos) << text;
    EXPECT_NE(text.find("state=3"), std::string::npos);
    EXPECT_NE(text.find("needed=0.000,vp=0.00)"), std::string::npos);
    // Four slots: a fifth description reuses the first.
    EXPECT_EQ(d.describe(5), d.describe(1));
    EXPECT_NE(d.describe(2), d.describe(3));
    EXPECT_EQ(d.pagePosition(), 16384);
}

} // namespace
} // namespace Ombrix
