#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/tests/teststreampages.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"
#include "ombrix4/streaming/diskio/samplestreamfile.h"

#include "base/os/tests/temporaryfolder.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::int32;
using Korvane::int64;
using TestSupport::TestPageStream;

unsigned char patternAt(int64 position) {
    return static_cast<unsigned char>((position * 13 + position / 65536) & 0xFF);
}

// What the scheduler put into a batch, seen through the read hook.
struct BatchRecord {
    struct Entry {
        std::vector<int32> pages; // the chain's page indices
        int32 combinedBytes;
    };
    std::vector<std::vector<Entry>> batches;
    static void hook(void* context, DiskStreamManager*, const ReadBatch& batch) {
        auto* record = static_cast<BatchRecord*>(context);
        std::vector<Entry> entries;
        for (int32 i = 0; i < batch.entries; ++i) {
            Entry entry{{}, batch.entry[i]->combinedBytes};
            for (PageReadRequest* r = batch.entry[i]; r; r = r->next)
                entry.pages.push_back(r->descriptor->pageIndex);
            entries.push_back(entry);
        }
        record->batches.push_back(entries);
    }
};

// A sample file in a temporary folder, a page stream over it and a scheduler without its thread (the
// tests run its passes themselves), with every page given a preload buffer.
class DiskReadTest : public ::testing::TestWithParam<Korvane::Os::DiskReadMethod> {
protected:
    void SetUp() override {
        if (GetParam() == Korvane::Os::DiskReadMethod::ring && !Korvane::Os::DiskReadQueue::isRingAvailable())
            GTEST_SKIP() << "io_uring is not available here";
        setDiskReadMethod(GetParam());
        DiskStreamManager::setReadHook(&BatchRecord::hook, &record);
    }
    void TearDown() override {
        DiskStreamManager::setReadHook(nullptr, nullptr);
        setDiskReadMethod(Korvane::Os::DiskReadMethod::automatic);
        StreamCache::instance()->setHost(nullptr);
    }

    // A file of size bytes, and pages of pageSize over it.
    void makeStream(int64 size, int32 pageSize = 65536) {
        std::string data(static_cast<size_t>(size), '\0');
        for (int64 i = 0; i < size; ++i)
            data[static_cast<size_t>(i)] = static_cast<char>(patternAt(i));
        Korvane::TestSupport::writeFile(folder / "sample.raw", data);
        file = std::make_unique<SampleStreamFileLinux>();
        ASSERT_TRUE(file->openPath(folder.file("sample.raw").c_str()));
        stream = std::make_unique<TestPageStream>(size, pageSize);
        stream->file = file.get();
        stream->scheduler = &scheduler;
        for (int32 i = 0; i < stream->pageCount(); ++i)
            ASSERT_NE(stream->page(i).allocatePreloadBuffer(), nullptr);
    }
    StreamPageDescriptor& page(int32 index) { return stream->page(index); }
    void queue(std::initializer_list<int32> pages, int32 kind = kStreamingQueue) {
        for (int32 index : pages)
            ASSERT_TRUE(scheduler.queuePageRead(&page(index), kind, false)) << index;
    }
    // The page holds the file's bytes.
    void expectData(int32 index) {
        const StreamPageDescriptor& d = page(index);
        ASSERT_TRUE(d.isReady()) << index;
        const auto* bytes = static_cast<const unsigned char*>(d.getBuffer());
        for (int32 i = 0; i < d.size; i += 511)
            ASSERT_EQ(bytes[i], patternAt(d.pagePosition() + i)) << index << " " << i;
        ASSERT_EQ(bytes[d.size - 1], patternAt(d.pagePosition() + d.size - 1));
    }

    Korvane::TestSupport::TemporaryFolder folder;
    BatchRecord record;
    DiskStreamManager scheduler{false};
    std::unique_ptr<SampleStreamFileLinux> file;
    std::unique_ptr<TestPageStream> stream; // after the scheduler: its pages go first
};

TEST_P(DiskReadTest, QueuingFollowsTheStatesAndTheQueueRules) {
    makeStream(4 * 65536);
    // Reading or ready pages need nothing.
    page(0).setState(kPageReading);
    EXPECT_TRUE(scheduler.queuePageRead(&page(0), kStreamingQueue, false));
    page(0).setState(kPageReady);
    EXPECT_TRUE(scheduler.queuePageRead(&page(0), kStreamingQueue, false));
    EXPECT_EQ(page(0).getRequest(), nullptr);

    // A streaming request stays where it is when asked for the preload queue, unless forced.
    queue({1});
    EXPECT_EQ(page(1).getState(), kPageQueued);
    PageReadRequest* request = page(1).getRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(scheduler.queuePageRead(&page(1), kPreloadQueue, false));
    EXPECT_EQ(page(1).getRequest(), request);
    EXPECT_EQ(scheduler.queuedCount(kStreamingQueue), 1);
    EXPECT_TRUE(scheduler.queuePageRead(&page(1), kPreloadQueue, true));
    EXPECT_EQ(scheduler.queuedCount(kStreamingQueue), 0);
    EXPECT_EQ(scheduler.queuedCount(kPreloadQueue), 1);
    // A preload request moves up to the streaming queue.
    EXPECT_TRUE(scheduler.queuePageRead(&page(1), kStreamingQueue, false));
    EXPECT_EQ(scheduler.queuedCount(kPreloadQueue), 0);
    EXPECT_EQ(scheduler.queuedCount(kStreamingQueue), 1);
    // Urgent requests stay urgent unless forced.
    ASSERT_TRUE(scheduler.queuePageRead(&page(2), kUrgentQueue, false));
    EXPECT_TRUE(scheduler.queuePageRead(&page(2), kStreamingQueue, false));
    EXPECT_EQ(scheduler.queuedCount(kUrgentQueue), 1);

    // Withdrawing: the state stays; a page without a request is fine; a page being read is not withdrawn.
    EXPECT_TRUE(scheduler.cancelPageRead(&page(1), false));
    EXPECT_EQ(page(1).getRequest(), nullptr);
    EXPECT_EQ(page(1).getState(), kPageQueued);
    EXPECT_TRUE(scheduler.cancelPageRead(&page(1), false));
    page(2).setState(kPageReading);
    EXPECT_FALSE(scheduler.cancelPageRead(&page(2), false));
    page(2).setState(kPageQueued);
    EXPECT_TRUE(scheduler.cancelPageRead(&page(2), false));
    EXPECT_EQ(scheduler.queuedCount(kUrgentQueue), 0);
}

TEST_P(DiskReadTest, ConsecutivePagesAreReadAsOneAndMarkedReady) {
    makeStream(3 * 65536 + 65536 + 1000);
    queue({2, 0, 1}); // no deadlines: served in page order and merged
    EXPECT_FALSE(scheduler.scheduleReads(kStreamingQueue));
    ASSERT_EQ(record.batches.size(), 1u);
    ASSERT_EQ(record.batches[0].size(), 1u);
    EXPECT_EQ(record.batches[0][0].pages, (std::vector<int32>{0, 1, 2}));
    EXPECT_EQ(record.batches[0][0].combinedBytes, 196608);
    for (int32 i : {0, 1, 2}) {
        expectData(i);
        EXPECT_EQ(page(i).getRequest(), nullptr);
    }
    // A full page and the short last page: 65536 + 4096 bytes in one read.
    queue({4, 3});
    scheduler.scheduleReads(kStreamingQueue);
    ASSERT_EQ(record.batches.size(), 2u);
    EXPECT_EQ(record.batches[1][0].pages, (std::vector<int32>{3, 4}));
    EXPECT_EQ(record.batches[1][0].combinedBytes, 69632);
    expectData(3);
    expectData(4);
    EXPECT_EQ(stream->readsDone, 5);
    EXPECT_EQ(scheduler.getBytesRead(), 4 * 65536 + 1000);
}

TEST_P(DiskReadTest, ChainsStopAtOneMegabyte) {
    makeStream(20 * 65536);
    scheduler.setEstimates(0, 0); // no time budget limit
    scheduler.setMargin(10);
    for (int32 i = 0; i < 20; ++i)
        queue({i});
    scheduler.scheduleReads(kStreamingQueue);
    ASSERT_EQ(record.batches.size(), 1u);
    const auto& entries = record.batches[0];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].pages.size(), 16u);
    EXPECT_EQ(entries[0].combinedBytes, 0x100000);
    EXPECT_EQ(entries[1].pages.size(), 4u);
    for (int32 i = 0; i < 20; ++i)
        expectData(i);
}

TEST_P(DiskReadTest, ABatchHoldsAtMostSixtyFourReads) {
    makeStream(140 * 16384, 16384);
    scheduler.setEstimates(0, 0);
    scheduler.setMargin(10);
    // Every other page: nothing to merge.
    for (int32 i = 0; i < 140; i += 2)
        queue({i});
    EXPECT_TRUE(scheduler.scheduleReads(kStreamingQueue)); // 6 are left
    ASSERT_EQ(record.batches.size(), 1u);
    EXPECT_EQ(record.batches[0].size(), 64u);
    EXPECT_EQ(record.batches[0][0].pages[0], 0);
    EXPECT_EQ(scheduler.queuedCount(kStreamingQueue), 6);
    EXPECT_FALSE(scheduler.scheduleReads(kStreamingQueue));
    for (int32 i = 0; i < 140; i += 2)
        expectData(i);
}

TEST_P(DiskReadTest, StreamingReadsGoByDeadlineAfterThoseWithout) {
    makeStream(8 * 65536);
    scheduler.setEstimates(0, 0);
    scheduler.setMargin(100);
    StreamCache::instance()->setHost(nullptr);
    const double now = secondsNow();
    page(1).needed = now + 300; // deadlines far off: nothing is dropped, no follow-ons
    page(3).needed = now + 250;
    page(5).needed = now + 280;
    queue({1, 3, 5, 7, 6});
    scheduler.scheduleReads(kStreamingQueue);
    ASSERT_EQ(record.batches.size(), 1u);
    std::vector<int32> order;
    for (const auto& entry : record.batches[0])
        order.push_back(entry.pages[0]);
    // Without a deadline first (6 and 7 merged), then by deadline: 3, 5, 1.
    EXPECT_EQ(order, (std::vector<int32>{6, 3, 5, 1}));
    EXPECT_EQ(record.batches[0][0].pages, (std::vector<int32>{6, 7}));
    for (int32 i : {1, 3, 5, 6, 7})
        expectData(i);
}

// The thread's first batch waits at a gate until both other queues have a request.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    BatchRecord record;
    static void hook(void* context, DiskStreamManager* manager, const ReadBatch& batch) {
        auto* gate = static_cast<Gate*>(context);
        BatchRecord::hook(&gate->record, manager, batch);
        ++gate->entered;
        while (!gate->open.load())
            std::this_thread::yield();
    }
};

TEST_P(DiskReadTest, TheMostUrgentQueueIsServedFirst) {
    makeStream(4 * 65536);
    Gate gate;
    DiskStreamManager::setReadHook(&Gate::hook, &gate);
    DiskStreamManager threaded; // with its thread
    stream->scheduler = &threaded;
    ASSERT_TRUE(threaded.queuePageRead(&page(3), kPreloadQueue, false));
    while (gate.entered.load() == 0)
        std::this_thread::yield();
    // A slow read: the page is being read and not ready for readers until the read is let through.
    EXPECT_EQ(page(3).getState(), kPageReading);
    EXPECT_FALSE(page(3).isReady());
    EXPECT_FALSE(threaded.waitForBatch(20));
    ASSERT_TRUE(threaded.queuePageRead(&page(0), kPreloadQueue, false));
    ASSERT_TRUE(threaded.queuePageRead(&page(2), kStreamingQueue, false));
    gate.open = true;
    for (int round = 0; round < 300 && !(page(0).isReady() && page(2).isReady() && gate.entered.load() == 3); ++round)
        threaded.waitForBatch(100);
    threaded.requestStop();
    ASSERT_TRUE(threaded.getThread()->waitForEnd(5000));
    expectData(0);
    expectData(2);
    expectData(3);
    ASSERT_EQ(gate.record.batches.size(), 3u);
    EXPECT_EQ(gate.record.batches[0][0].pages[0], 3);
    EXPECT_EQ(gate.record.batches[1][0].pages[0], 2);
    EXPECT_EQ(gate.record.batches[2][0].pages[0], 0);
}

// Requests filed and withdrawn while the thread reads: every page ends either read or withdrawn, never
// with a request left behind.
TEST_P(DiskReadTest, QueuingAndWithdrawingGoOnWhileTheThreadReads) {
    makeStream(64 * 16384, 16384);
    DiskStreamManager threaded;
    stream->scheduler = &threaded;
    for (int round = 0; round < 20; ++round) {
        for (int32 i = 0; i < 64; ++i) {
            page(i).setState(kPageEmpty);
            ASSERT_TRUE(threaded.queuePageRead(&page(i), round % 2 ? kStreamingQueue : kPreloadQueue, false));
        }
        for (int32 i = 0; i < 64; i += 3)
            threaded.cancelPageRead(&page(i), round % 4 == 0);
        auto settled = [&] {
            for (int32 i = 0; i < 64; ++i)
                if (page(i).getRequest()) return false;
            return true;
        };
        for (int wait = 0; wait < 300 && !settled(); ++wait)
            threaded.waitForBatch(100);
        ASSERT_TRUE(settled()) << round;
        // Only pages asked to be withdrawn may stay unread (queued, the state a withdrawal leaves).
        for (int32 i = 0; i < 64; ++i) {
            if (page(i).getState() == kPageReady) {
                expectData(i);
            } else {
                EXPECT_EQ(page(i).getState(), kPageQueued) << i;
                EXPECT_EQ(i % 3, 0) << i;
            }
        }
    }
}

TEST_P(DiskReadTest, TheTimeBudgetIsHalfTheLeadOfTheFirstDeadline) {
    makeStream(8 * 65536);
    // 0.1 s per read, deadlines 0.2 s ahead: the budget of 0.1 s takes one read, which is in time.
    scheduler.setEstimates(0.1, 0);
    scheduler.setMargin(0.15);
    const double now = secondsNow();
    for (int32 i = 0; i < 4; ++i) {
        page(2 * i).needed = now + 0.2 + 0.001 * i;
        queue({2 * i});
    }
    EXPECT_TRUE(scheduler.scheduleReads(kStreamingQueue));
    ASSERT_EQ(record.batches.size(), 1u);
    ASSERT_EQ(record.batches[0].size(), 1u);
    EXPECT_EQ(record.batches[0][0].pages[0], 0);
    expectData(0);
    EXPECT_EQ(scheduler.queuedCount(kStreamingQueue), 3);
    EXPECT_GT(scheduler.getMinTimeAhead(), 0.15);
    EXPECT_LE(scheduler.getMinTimeAhead(), 0.2);
}

TEST_P(DiskReadTest, ReadsThatCannotBeDoneInTimeAreThrownAwayLowestPriorityFirst) {
    makeStream(8 * 65536);
    // Three pages without a deadline are collected first, then one due in 0.1 s: four reads of 0.04 s
    // cannot be done in 0.1 s, so the lowest priorities go until one read is left.
    scheduler.setEstimates(0.04, 0);
    scheduler.setMargin(0.15);
    const float priorities[] = {0.9f, 0.1f, 0.5f, 0.95f};
    for (int32 i = 0; i < 4; ++i)
        page(2 * i).vp = priorities[i];
    page(2).preloadHolds = 1;
    page(6).needed = secondsNow() + 0.1;
    queue({0, 2, 4, 6});
    EXPECT_FALSE(scheduler.scheduleReads(kStreamingQueue));
    ASSERT_EQ(record.batches.size(), 1u);
    ASSERT_EQ(record.batches[0].size(), 1u);
    EXPECT_EQ(record.batches[0][0].pages[0], 6);
    expectData(6);
    for (int32 index : {0, 2, 4}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(page(index).getState(), kPageEmpty);
        EXPECT_EQ(page(index).getRequest(), nullptr);
        EXPECT_EQ(page(index).getNeeded(), 0);
    }
    // The thrown page with preload holds makes its stream go over them again.
    EXPECT_EQ(stream->preloadUpdates, 1);
    EXPECT_GT(scheduler.getAvgTimeAhead(), 0);
    EXPECT_LT(scheduler.getAvgTimeAhead(), 0.1);
    page(2).preloadHolds = 0;
}

TEST_P(DiskReadTest, WithTheDropSwitchOffNothingIsThrownAway) {
    struct NoDrop : IStreamCacheHost {
        void releaseAllPreloadHolds() override {}
        void renewAllPreloadHolds() override {}
        bool setOpenStreamsPageSize(int32) override { return true; }
        bool isDropEnabled() const override { return false; }
        void shutDown() override {}
    } host;
    StreamCache::instance()->setHost(&host);
    makeStream(8 * 65536);
    scheduler.setEstimates(0.04, 0);
    scheduler.setMargin(0.15);
    page(6).needed = secondsNow() + 0.1;
    queue({0, 2, 4, 6});
    while (scheduler.scheduleReads(kStreamingQueue)) {
    }
    for (int32 i = 0; i < 4; ++i)
        expectData(2 * i);
}

INSTANTIATE_TEST_SUITE_P(Methods, DiskReadTest,
                         ::testing::Values(Korvane::Os::DiskReadMethod::ring, Korvane::Os::DiskReadMethod::threads),
                         [](const auto& info) {
                             return info.param == Korvane::Os::DiskReadMethod::ring ? "Ring" : "Threads";
                         });

TEST(DiskStreamManagerEstimates, AMeasuredTimeEqualToTheEstimateChangesNothing) {
    DiskStreamManager scheduler(false);
    const double perRead = scheduler.getSecondsPerRead();
    const double perByte = scheduler.getSecondsPerByte();
    EXPECT_EQ(perRead, 0.01);
    EXPECT_EQ(perByte, 1.0 / 30000000.0);
    const int64 bytes = 6 * 65536;
    const double estimate = bytes * perByte + 6 * perRead;
    scheduler.updateEstimates(6, 6, bytes, estimate);
    EXPECT_DOUBLE_EQ(scheduler.getSecondsPerRead(), perRead);
    EXPECT_DOUBLE_EQ(scheduler.getSecondsPerByte(), perByte);
    // Four entries or fewer: no change whatever it took.
    scheduler.updateEstimates(4, 4, bytes, 10 * estimate);
    EXPECT_EQ(scheduler.getSecondsPerRead(), perRead);
    // Slower than estimated: each coefficient takes 5 % of its share of the error.
    scheduler.updateEstimates(6, 6, bytes, 2 * estimate);
    const double readShare = 6 * perRead / estimate;
    EXPECT_DOUBLE_EQ(scheduler.getSecondsPerRead(), perRead + 0.05 * readShare * estimate / 6);
    EXPECT_GT(scheduler.getSecondsPerByte(), perByte);
    EXPECT_TRUE(scheduler.hasCombineBuffer());
    EXPECT_EQ(scheduler.getMargin(), 0.5);
}

TEST(DiskStreamManagerPool, RequestsComeFromAPoolOfBlocksOfAThousand) {
    std::vector<PageReadRequest*> taken;
    for (int i = 0; i < 1500; ++i) {
        taken.push_back(PageReadRequestPool::take());
        ASSERT_NE(taken.back(), nullptr);
    }
    EXPECT_GE(PageReadRequestPool::capacity(), 2000);
    EXPECT_EQ(PageReadRequestPool::capacity() % 1000, 0);
    for (PageReadRequest* request : taken)
        PageReadRequestPool::give(request);
}

} // namespace
} // namespace Ombrix
