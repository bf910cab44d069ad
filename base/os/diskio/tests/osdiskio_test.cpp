#include "base/os/diskio/osdiskio.h"
#include "base/os/tests/temporaryfolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Korvane::Os {
namespace {

using TestSupport::TemporaryFolder;

// A byte pattern that differs at every position of a file.
unsigned char patternAt(int64_t position) {
    return static_cast<unsigned char>((position * 7 + position / 4096) & 0xFF);
}

std::string makeFile(const TemporaryFolder& folder, const char* name, int64_t size) {
    std::string data(static_cast<size_t>(size), '\0');
    for (int64_t i = 0; i < size; ++i)
        data[static_cast<size_t>(i)] = static_cast<char>(patternAt(i));
    TestSupport::writeFile(folder / name, data);
    return folder.file(name);
}

struct AlignedBuffer {
    explicit AlignedBuffer(size_t bytes) : size(bytes) {
        void* p = nullptr;
        EXPECT_EQ(posix_memalign(&p, kDiskReadAlignment, bytes), 0);
        memory.reset(static_cast<unsigned char*>(p));
        std::memset(p, 0xEE, bytes);
    }
    unsigned char* get() const { return memory.get(); }
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> memory;
    size_t size;
};

struct FileCloser {
    void operator()(DiskFileRecord* file) const { closeDiskFile(file); }
};
using File = std::unique_ptr<DiskFileRecord, FileCloser>;

// Starts a read and waits until it has finished.
void readAndWait(DiskReadQueue& queue, DiskRead& read) {
    ASSERT_TRUE(queue.start(read)) << read.result;
    for (int round = 0; round < 100 && !queue.poll(read); ++round)
        queue.wait(100);
    ASSERT_EQ(read.status.load(), kDiskReadDone);
}

TEST(OsDiskFile, OpensFilesAndRefusesWhatCannotBeRead) {
    TemporaryFolder folder;
    const std::string path = makeFile(folder, "a.raw", 10000);
    int32_t error = 0;
    File direct(openDiskFile(path.c_str(), true, &error));
    ASSERT_TRUE(direct) << error;
    File buffered(openDiskFile(path.c_str(), false, &error));
    ASSERT_TRUE(buffered);
    EXPECT_FALSE(isDiskFileDirect(buffered.get()));

    DiskFileInfo info;
    ASSERT_TRUE(queryDiskFileInfo(direct.get(), info));
    EXPECT_EQ(info.size, 10000);
    EXPECT_GT(info.lastWriteTime, 1600000000);
    EXPECT_GT(info.creationTime, 1600000000);
    uint64_t device = 0;
    ASSERT_TRUE(deviceOfPath(path.c_str(), device));
    EXPECT_EQ(info.device, device);
    EXPECT_FALSE(queryDiskFileInfo(nullptr, info));
    EXPECT_EQ(countDiskFileExtents(nullptr), -1);

    EXPECT_EQ(openDiskFile(folder.file("missing").c_str(), true, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(openDiskFile(folder.text().c_str(), true, &error), nullptr);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(openDiskFile("", true, &error), nullptr);
    EXPECT_FALSE(deviceOfPath(folder.file("missing").c_str(), device));
}

class OsDiskRead : public ::testing::TestWithParam<DiskReadMethod> {
protected:
    void SetUp() override {
        if (GetParam() == DiskReadMethod::ring && !DiskReadQueue::isRingAvailable())
            GTEST_SKIP() << "io_uring is not available here";
        queue.reset(DiskReadQueue::create(GetParam(), 8));
        ASSERT_TRUE(queue);
        EXPECT_EQ(queue->method(), GetParam());
    }
    std::unique_ptr<DiskReadQueue> queue;
    TemporaryFolder folder;
};

// Aligned reads of a real file bring its bytes, on files opened with and without the system's cache; the
// last block of the file comes back short.
TEST_P(OsDiskRead, ReadsAlignedBlocksAndTheShortEndOfTheFile) {
    const int64_t size = 3 * 65536 + 1000;
    const std::string path = makeFile(folder, "b.raw", size);
    for (bool allowDirect : {true, false}) {
        SCOPED_TRACE(allowDirect);
        File file(openDiskFile(path.c_str(), allowDirect));
        ASSERT_TRUE(file);
        struct Case {
            int64_t position;
            uint32_t size;
            int32_t expected;
        };
        for (const Case& c : {Case{0, 65536, 65536}, Case{65536, 131072, 131072}, Case{196608, 4096, 1000},
                              Case{131072, 69632, 66536}, Case{262144, 4096, 0}}) {
            SCOPED_TRACE(c.position);
            AlignedBuffer buffer(c.size);
            DiskRead read;
            read.file = file.get();
            read.position = c.position;
            read.buffer = buffer.get();
            read.size = c.size;
            readAndWait(*queue, read);
            ASSERT_EQ(read.result, c.expected);
            for (int32_t i = 0; i < c.expected; i += 997)
                ASSERT_EQ(buffer.get()[i], patternAt(c.position + i)) << i;
            EXPECT_EQ(queue->inFlight(), 0);
        }
    }
}

// Several reads in flight at once, collected in any order.
TEST_P(OsDiskRead, CarriesSeveralReadsAtOnce) {
    const std::string path = makeFile(folder, "c.raw", 8 * 16384);
    File file(openDiskFile(path.c_str()));
    ASSERT_TRUE(file);
    AlignedBuffer buffer(8 * 16384);
    std::vector<DiskRead> reads(8);
    for (int i = 0; i < 8; ++i) {
        reads[i].file = file.get();
        reads[i].position = (7 - i) * 16384;
        reads[i].buffer = buffer.get() + i * 16384;
        reads[i].size = 16384;
        ASSERT_TRUE(queue->start(reads[i]));
    }
    // The queue holds 8: a ninth is refused without being started. The reading threads may have finished
    // some of the eight already (the ring keeps them in flight until they are collected), and then the
    // ninth is taken like any other.
    AlignedBuffer extraBuffer(4096);
    DiskRead extra;
    extra.file = file.get();
    extra.buffer = extraBuffer.get();
    extra.size = 4096;
    const bool extraStarted = queue->start(extra);
    if (queue->method() == DiskReadMethod::ring) EXPECT_FALSE(extraStarted);
    if (!extraStarted) EXPECT_EQ(extra.status.load(), kDiskReadIdle);

    int finished = 0;
    const int expected = extraStarted ? 9 : 8;
    for (int round = 0; round < 200 && finished < expected; ++round) {
        if (queue->wait(100) < 0) break;
        finished = 0;
        for (DiskRead& read : reads)
            finished += queue->poll(read) ? 1 : 0;
        if (extraStarted) finished += queue->poll(extra) ? 1 : 0;
    }
    ASSERT_EQ(finished, expected);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(reads[i].result, 16384);
        EXPECT_EQ(buffer.get()[i * 16384 + 5], patternAt((7 - i) * 16384 + 5));
    }
    // Nothing more in flight: once the finishes not yet collected by a wait are taken, a wait times out.
    EXPECT_EQ(queue->inFlight(), 0);
    EXPECT_GE(queue->wait(0), 0);
    EXPECT_EQ(queue->wait(10), 0);
}

// Unbuffered reads need aligned buffers and positions: an unaligned one fails on a direct file and
// succeeds through the cache.
TEST_P(OsDiskRead, UnbufferedReadsNeedTheAlignment) {
    const std::string path = makeFile(folder, "d.raw", 65536);
    File direct(openDiskFile(path.c_str(), true));
    ASSERT_TRUE(direct);
    if (!isDiskFileDirect(direct.get())) GTEST_SKIP() << "the file system takes no unbuffered reads";
    File buffered(openDiskFile(path.c_str(), false));
    AlignedBuffer buffer(3 * 4096);
    for (DiskFileRecord* file : {direct.get(), buffered.get()}) {
        DiskRead read;
        read.file = file;
        read.position = 100; // not aligned
        read.buffer = buffer.get() + 4096;
        read.size = 4096;
        readAndWait(*queue, read);
        if (file == direct.get()) {
            EXPECT_EQ(read.result, -EINVAL);
        } else {
            EXPECT_EQ(read.result, 4096);
            EXPECT_EQ(buffer.get()[4096], patternAt(100));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, OsDiskRead, ::testing::Values(DiskReadMethod::ring, DiskReadMethod::threads),
                         [](const auto& info) { return info.param == DiskReadMethod::ring ? "Ring" : "Threads"; });

// A read that does not come (a pipe without data stands for a stalled device) ends when cancelled.
TEST(OsDiskReadRing, ACancelledStalledReadFinishes) {
    if (!DiskReadQueue::isRingAvailable()) GTEST_SKIP() << "io_uring is not available here";
    TemporaryFolder folder;
    const std::string fifo = folder.file("stall");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR); // keeps the pipe open without writing
    ASSERT_GE(writer, 0);
    File file(openDiskFile(fifo.c_str(), false));
    ASSERT_TRUE(file);
    std::unique_ptr<DiskReadQueue> queue(DiskReadQueue::create(DiskReadMethod::ring, 4));
    ASSERT_TRUE(queue);
    AlignedBuffer buffer(4096);
    DiskRead read;
    read.file = file.get();
    read.buffer = buffer.get();
    read.size = 4096;
    ASSERT_TRUE(queue->start(read));
    EXPECT_EQ(queue->wait(50), 0);
    EXPECT_FALSE(queue->poll(read));
    queue->cancel(read);
    for (int round = 0; round < 50 && !queue->poll(read); ++round)
        queue->wait(100);
    ASSERT_EQ(read.status.load(), kDiskReadDone);
    EXPECT_LT(read.result, 0);
    ::close(writer);
}

// The automatic choice takes io_uring where the kernel has it.
TEST(OsDiskReadQueue, AutomaticTakesTheRingWhenAvailable) {
    std::unique_ptr<DiskReadQueue> queue(DiskReadQueue::create());
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->method(), DiskReadQueue::isRingAvailable() ? DiskReadMethod::ring : DiskReadMethod::threads);
}

} // namespace
} // namespace Korvane::Os
