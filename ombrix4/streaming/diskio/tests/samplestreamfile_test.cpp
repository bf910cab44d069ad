#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/tests/teststreampages.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"
#include "ombrix4/streaming/diskio/samplestreamfile.h"

#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/io/paths/fnpath.h"
#include "base/os/system/osclock.h"
#include "base/os/tests/temporaryfolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace Ombrix {
namespace {

using Korvane::int32;
using Korvane::int64;
using Korvane::TestSupport::TemporaryFolder;
using TestSupport::TestPageStream;

unsigned char patternAt(int64 position) {
    return static_cast<unsigned char>((position * 31 + 7) & 0xFF);
}

std::string makeFile(const TemporaryFolder& folder, const char* name, int64 size) {
    std::string data(static_cast<size_t>(size), '\0');
    for (int64 i = 0; i < size; ++i)
        data[static_cast<size_t>(i)] = static_cast<char>(patternAt(i));
    Korvane::TestSupport::writeFile(folder / name, data);
    return folder.file(name);
}

TEST(SampleStreamFile, OpensOnceAndReportsTheFileTimes) {
    TemporaryFolder folder;
    const std::string path = makeFile(folder, "one.raw", 12345);
    // 6 April 2021 15:04:05 universal time.
    const int64 written = 1617721445;
    struct utimbuf times = {written, written};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    SampleStreamFileLinux file;
    SampleStreamFileTimes fileTimes;
    EXPECT_FALSE(file.getFileTimes(fileTimes)); // closed
    const Korvane::FNPath nativePath(Korvane::String(path.c_str()), Korvane::FPath::kFile);
    ASSERT_TRUE(file.open(nativePath));
    EXPECT_TRUE(file.isOpen());
    // A second open fails and keeps the file open.
    EXPECT_FALSE(file.openPath(folder.file("other.raw").c_str()));
    EXPECT_FALSE(file.open(nativePath));
    EXPECT_TRUE(file.isOpen());

    ASSERT_TRUE(file.getFileTimes(fileTimes));
    EXPECT_EQ(fileTimes.fileSize, 12345);
    Korvane::Os::CalendarTime local;
    ASSERT_TRUE(Korvane::Os::localTime(written, local));
    const Korvane::CmTime expected(Korvane::CmDate(local.day, local.month, local.year), local.hour, local.minute,
                                   local.second);
    EXPECT_EQ(fileTimes.lastWriteTime, expected.getSeconds());
    EXPECT_NE(fileTimes.creationTime, 0u);
    uint64_t device = 0;
    ASSERT_TRUE(Korvane::Os::deviceOfPath(path.c_str(), device));
    EXPECT_EQ(file.getDevice(), device);

    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.getFileTimes(fileTimes));
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.openPath(folder.file("missing.raw").c_str()));
    std::unique_ptr<ISampleStreamFile> made(createSampleStreamFile());
    EXPECT_NE(made, nullptr);
}

TEST(SampleStreamFile, CountsFragmentsOnlyWhileStreamingIsTraced) {
    TemporaryFolder folder;
    const std::string path = makeFile(folder, "frag.raw", 200000);
    setTraceLogPath(folder.file("trace.log").c_str());
    setTraceMask(0);
    SampleStreamFileLinux quiet;
    ASSERT_TRUE(quiet.openPath(path.c_str()));
    EXPECT_EQ(quiet.getFragmentCount(), 0);
    setTraceMask(1);
    SampleStreamFileLinux traced;
    ASSERT_TRUE(traced.openPath(path.c_str()));
    EXPECT_NE(traced.getFragmentCount(), 0); // counted, or -1 where the file system cannot tell
    setTraceMask(0);
    flushTraceLog();
    const std::string log = Korvane::TestSupport::readFile(folder / "trace.log");
    EXPECT_NE(log.find("SampleStreamFileLinux::open (" + path + "): "), std::string::npos) << log;
    EXPECT_NE(log.find(" fragments\n"), std::string::npos) << log;
    setTraceLogPath(nullptr);
}

class SampleStreamFileRead : public ::testing::TestWithParam<Korvane::Os::DiskReadMethod> {
protected:
    void SetUp() override {
        if (GetParam() == Korvane::Os::DiskReadMethod::ring && !Korvane::Os::DiskReadQueue::isRingAvailable())
            GTEST_SKIP() << "io_uring is not available here";
        setDiskReadMethod(GetParam());
    }
    void TearDown() override {
        setDiskReadMethod(Korvane::Os::DiskReadMethod::automatic);
        setReadWaitTimeout(0);
        SampleStreamFileLinux::setDirectAllowed(true);
    }
    TemporaryFolder folder;
};

TEST_P(SampleStreamFileRead, AShortPageIsReadInWholeUnits) {
    const std::string path = makeFile(folder, "short.raw", 16384 + 10000);
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct);
        SampleStreamFileLinux::setDirectAllowed(direct);
        SampleStreamFileLinux file;
        ASSERT_TRUE(file.openPath(path.c_str()));
        if (!direct) {
            EXPECT_FALSE(file.isDirect());
        }
        TestPageStream stream(16384 + 10000, 16384);
        stream.file = &file;
        StreamPageDescriptor& page = stream.page(1);
        ASSERT_EQ(page.size, 10000);
        ASSERT_NE(page.allocatePreloadBuffer(), nullptr);
        PageReadRequest request;
        request.descriptor = &page;
        request.completer = StreamCache::instance();
        ASSERT_TRUE(file.readAsync(&request));
        EXPECT_EQ(request.overlapped.size, 12288u);
        EXPECT_EQ(request.overlapped.position, 16384);
        PageReadRequest* requests[] = {&request};
        EXPECT_TRUE(waitForReads(requests, 1));
        EXPECT_EQ(request.bytesTransferred, 10000);
        ASSERT_TRUE(page.isReady());
        const auto* bytes = static_cast<const unsigned char*>(page.getBuffer());
        EXPECT_EQ(bytes[0], patternAt(16384));
        EXPECT_EQ(bytes[9999], patternAt(16384 + 9999));
        EXPECT_EQ(page.getRequest(), nullptr);
    }
}

TEST_P(SampleStreamFileRead, ABatchOfReadsCompletesEveryPage) {
    const std::string path = makeFile(folder, "batch.raw", 10 * 16384);
    SampleStreamFileLinux file;
    ASSERT_TRUE(file.openPath(path.c_str()));
    TestPageStream stream(10 * 16384, 16384);
    stream.file = &file;
    PageReadRequest requests[10];
    PageReadRequest* list[10];
    for (int32 i = 0; i < 10; ++i) {
        ASSERT_NE(stream.page(i).allocatePreloadBuffer(), nullptr);
        requests[i].descriptor = &stream.page(9 - i);
        requests[i].completer = i % 2 ? StreamCache::instance() : nullptr; // without one the page is just ready
        stream.page(9 - i).request = &requests[i];
        list[i] = &requests[i];
    }
    EXPECT_EQ(issueReads(list, 10), 10);
    EXPECT_TRUE(waitForReads(list, 10));
    for (int32 i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(stream.page(i).isReady());
        EXPECT_EQ(stream.page(i).getRequest(), nullptr);
        EXPECT_EQ(static_cast<const unsigned char*>(stream.page(i).getBuffer())[777], patternAt(i * 16384 + 777));
    }
    EXPECT_EQ(stream.readsDone, 5);

    // A read that cannot start stops the batch there.
    file.close();
    EXPECT_EQ(issueReads(list, 10), 0);
    EXPECT_TRUE(waitForReads(list, 0));
}

INSTANTIATE_TEST_SUITE_P(Methods, SampleStreamFileRead,
                         ::testing::Values(Korvane::Os::DiskReadMethod::ring, Korvane::Os::DiskReadMethod::threads),
                         [](const auto& info) {
                             return info.param == Korvane::Os::DiskReadMethod::ring ? "Ring" : "Threads";
                         });

// A device that stalls (a pipe without data stands for it) ends the batch with its pages failed.
TEST(SampleStreamFileStall, AStalledBatchEndsWithItsPagesFailed) {
    // Only the ring's reads wait on a pipe; the reading threads' preads refuse it.
    if (!Korvane::Os::DiskReadQueue::isRingAvailable()) GTEST_SKIP() << "io_uring is not available here";
    setDiskReadMethod(Korvane::Os::DiskReadMethod::ring);
    TemporaryFolder folder;
    const std::string fifo = folder.file("stall");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    SampleStreamFileLinux::setDirectAllowed(false);
    SampleStreamFileLinux file;
    ASSERT_TRUE(file.openPath(fifo.c_str()));
    TestPageStream stream(2 * 16384, 16384);
    stream.file = &file;
    PageReadRequest requests[2];
    PageReadRequest* list[2] = {&requests[0], &requests[1]};
    for (int32 i = 0; i < 2; ++i) {
        ASSERT_NE(stream.page(i).allocatePreloadBuffer(), nullptr);
        requests[i].descriptor = &stream.page(i);
        requests[i].completer = StreamCache::instance();
        stream.page(i).request = &requests[i];
    }
    setReadWaitTimeout(200);
    ASSERT_EQ(issueReads(list, 2), 2);
    EXPECT_FALSE(waitForReads(list, 2));
    for (int32 i = 0; i < 2; ++i) {
        EXPECT_EQ(stream.page(i).getState(), kPageFailed);
        EXPECT_EQ(stream.page(i).getRequest(), nullptr);
        EXPECT_EQ(requests[i].bytesTransferred, 0);
    }
    ::close(writer);
    setReadWaitTimeout(0);
    SampleStreamFileLinux::setDirectAllowed(true);
    setDiskReadMethod(Korvane::Os::DiskReadMethod::automatic);
}

} // namespace
} // namespace Ombrix
