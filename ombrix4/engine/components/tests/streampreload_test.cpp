#include "ombrix4/engine/components/streampreload.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "ombrix4/engine/components/sharedstreams.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/samplestream/samplestream.h"
#include "ombrix4/streaming/samplestream/tests/streamingtesthelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Ombrix {
namespace {

using Korvane::String;
using Korvane::TestSupport::TemporaryFolder;
using Korvane::TestSupport::writeFile;

// A client that counts its steps and finishes after a number of them.
class CountingClient : public StreamPreloadClient {
public:
    explicit CountingClient(int32 stepsNeeded, SampleStream* of = nullptr) : needed(stepsNeeded), mine(of) {}
    bool preloadStep() override { return ++steps >= needed; }
    bool refreshPreload() override {
        ++refreshes;
        return true;
    }
    SampleStream* stream() override { return mine; }
    int32 needed;
    SampleStream* mine;
    int32 steps = 0;
    int32 refreshes = 0;
};

TEST(StreamPreloadClients, PendingClientsGetOneStepPerPassUntilDone) {
    const int32 listed = clientCount();
    CountingClient once(1), thrice(3), idle(1);
    idle.setPending(false);
    addClient(once);
    addClient(thrice);
    addClient(idle);
    addClient(once); // twice is once
    EXPECT_EQ(clientCount(), listed + 3);
    EXPECT_EQ(pendingClientCount(), 2);
    runPreloadPass();
    EXPECT_EQ(once.steps, 1);
    EXPECT_EQ(thrice.steps, 1);
    EXPECT_EQ(idle.steps, 0);
    EXPECT_FALSE(once.isPending());
    EXPECT_TRUE(thrice.isPending());
    runPreloadPass();
    runPreloadPass();
    runPreloadPass();
    EXPECT_EQ(thrice.steps, 3);
    EXPECT_EQ(pendingClientCount(), 0);
    // setPending links once and unlinks only what is linked.
    once.setPending(true);
    once.setPending(true);
    EXPECT_EQ(pendingClientCount(), 1);
    idle.setPending(false);
    EXPECT_EQ(pendingClientCount(), 1);
    removeClient(once);
    EXPECT_EQ(pendingClientCount(), 0);
    EXPECT_EQ(clientCount(), listed + 2);
}

TEST(StreamPreloadClients, RefreshAndRequeueReachTheClientsOfAStreamOrAll) {
    auto* a = reinterpret_cast<SampleStream*>(0x1000);
    auto* b = reinterpret_cast<SampleStream*>(0x2000);
    CountingClient onA(2, a), onB(1, b);
    addClient(onA);
    addClient(onB);
    refreshClients(a);
    EXPECT_EQ(onA.refreshes, 1);
    EXPECT_EQ(onB.refreshes, 0);
    refreshClients(nullptr);
    EXPECT_EQ(onA.refreshes, 2);
    EXPECT_EQ(onB.refreshes, 1);
    requeueUnfinished(b);
    EXPECT_EQ(onB.steps, 1);
    EXPECT_EQ(onA.steps, 0);
    EXPECT_FALSE(onB.isPending());
    requeueUnfinished(nullptr);
    EXPECT_EQ(onA.steps, 1);
    EXPECT_TRUE(onA.isPending());
    removeClient(onA);
    removeClient(onB);
}

TEST(StreamPreloadService, MarginFollowsPreloadAndStreamTime) {
    EXPECT_EQ(StreamPreloadService::getService(false), nullptr);
    StreamPreloadService* service = StreamPreloadService::getService(true);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(StreamPreloadService::getService(false), service);
    EXPECT_EQ(StreamCache::instance()->getHost(), service);
    EXPECT_FALSE(service->isActive());
    TemporaryFolder folder;
    writeFile(folder / "a.wav", "a");
    writeFile(folder / "b.wav", "b");
    DiskStreamManager* a = service->diskManagerFor(String(folder.file("a.wav").c_str()));
    ASSERT_NE(a, nullptr);
    // Files of one device share a scheduler; paths of no device share the one without identity.
    EXPECT_EQ(service->diskManagerFor(String(folder.file("b.wav").c_str())), a);
    EXPECT_EQ(StreamPreloadService::diskIdentity(String(u"qevsound://0123/a.wav")).compare(String("### no id ###")), 0);
    DiskStreamManager* none = service->diskManagerFor(String(u"relative.wav"));
    EXPECT_EQ(service->diskManagerFor(String(u"fendrix://x/y.wav")), none);
    EXPECT_DOUBLE_EQ(a->getMargin(), 0.15);
    ASSERT_TRUE(service->setPreloadTime(4.0));
    EXPECT_DOUBLE_EQ(a->getMargin(), 0.5);
    ASSERT_TRUE(service->setStreamTime(0.4));
    EXPECT_DOUBLE_EQ(none->getMargin(), 0.2);
    service->setPreloadTime(StreamCache::kDefaultPreloadTime);
    service->setStreamTime(StreamCache::kDefaultStreamTime);
    EXPECT_DOUBLE_EQ(StreamPreloadService::preloadLength(), 0.15);
    StreamPreloadService::destroyService();
    EXPECT_EQ(StreamPreloadService::getService(false), nullptr);
    EXPECT_EQ(StreamCache::instance()->getHost(), nullptr);
}

TEST(StreamPreloadService, InactiveThreadPassesWithoutWorkAndStops) {
    StreamPreloadService* service = StreamPreloadService::getService(true);
    StreamPreloadThread* thread = service->getThread();
    ASSERT_NE(thread, nullptr);
    const Korvane::int64 passes = thread->passes.load();
    EXPECT_TRUE(StreamingTest::waitUntil([&] { return thread->passes.load() > passes + 2; }));
    StreamPreloadService::destroyService();
}

class SharedStreams : public ::testing::Test {
protected:
    void SetUp() override {
        Korvane::WaveFileHandler::registerWaveType();
        Korvane::AudioAccessor::createConversionPool();
        using namespace Korvane::WaveTests;
        std::filesystem::create_directories(folder / "Set");
        writeFile(folder / "Set" / "A.wav",
                  riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + chunk("data", std::string(400000, '\x01'))));
    }
    String path(const std::string& relative) { return StreamingTest::text(folder.file(relative)); }
    TemporaryFolder folder;
};

TEST_F(SharedStreams, PathsThatDifferInCaseAndSlashesShareOneStreamUntilItsLastUser) {
    SharedStreamRegistry& registry = SharedStreamRegistry::instance();
    const int32 before = registry.streamCount();
    SampleFileFacts facts;
    SampleStream* first = registry.getSharedStream(path("Set/A.wav"), &facts);
    ASSERT_NE(first, nullptr);
    // The second request does not touch the disk (the spelling names no file) and gets the facts.
    String other = path("Set/A.wav");
    other.toUpper();
    other.replaceChars16(u"/", u'\\');
    SampleFileFacts second;
    EXPECT_EQ(registry.getSharedStream(other, &second), first);
    EXPECT_EQ(second.frameCount, 100000);
    EXPECT_EQ(registry.userCount(path("Set/A.wav")), 2);
    EXPECT_EQ(registry.streamCount(), before + 1);
    first->addRef();
    EXPECT_TRUE(registry.releaseSharedStream(first));
    EXPECT_EQ(registry.userCount(path("Set/A.wav")), 1);
    EXPECT_TRUE(registry.releaseSharedStream(first));
    EXPECT_EQ(registry.streamCount(), before);
    EXPECT_EQ(first->release(), 0u); // the registry's reference was gone: this was the last
    EXPECT_TRUE(registry.releaseSharedStream(nullptr));
    EXPECT_EQ(registry.getSharedStream(path("Set/missing.wav"), nullptr), nullptr);
    EXPECT_EQ(registry.streamCount(), before);
}

TEST_F(SharedStreams, ANewCachePageSizeReLaysTheOpenStreams) {
    StreamingTest::StreamingServices services(64);
    SharedStreamRegistry& registry = SharedStreamRegistry::instance();
    SampleStream* stream = registry.getSharedStream(path("Set/A.wav"), nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getPageStream()->getPageCount(), (400044 + 65535) / 65536);
    ASSERT_TRUE(StreamCache::instance()->setStreamPageSize(32768));
    EXPECT_EQ(stream->getPageStream()->getPageSize(), 32768);
    EXPECT_EQ(stream->getPageStream()->getPageCount(), (400044 + 32767) / 32768);
    EXPECT_EQ(StreamCache::instance()->getCachePageCount(), 64);
    ASSERT_TRUE(StreamCache::instance()->setStreamPageSize(65536));
    EXPECT_EQ(stream->getPageStream()->getPageSize(), 65536);
    registry.releaseSharedStream(stream);
}

TEST_F(SharedStreams, AShutDownWithStreamsOpenLeavesThemWithoutAScheduler) {
    StreamPreloadService::getService(true)->setActive(true);
    SharedStreamRegistry& registry = SharedStreamRegistry::instance();
    SampleStream* stream = registry.getSharedStream(path("Set/A.wav"), nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->getPageStream()->getScheduler(), nullptr);
    PageRange range;
    stream->setPlayRange(range, 0, 50000, secondsNow(), 1.0, 1.0f);
    stream->updatePlayRequests();
    StreamPreloadService::destroyService();
    // The stream goes on without reads; nothing refers to the scheduler that went.
    EXPECT_EQ(stream->getPageStream()->getScheduler(), nullptr);
    stream->setPlayRange(range, 1000, 50000, secondsNow(), 1.0, 1.0f);
    EXPECT_EQ(stream->updatePlayRequests(), 0);
    stream->setPlayRange(range, 0, 0, 0, 1.0, 0.0f);
    processPostedStreams();
    EXPECT_TRUE(registry.releaseSharedStream(stream));
}

TEST_F(SharedStreams, ADetachedStreamIsClosedForItsUsersAndFoundAgainAfterReattaching) {
    SharedStreamRegistry& registry = SharedStreamRegistry::instance();
    const int32 before = registry.streamCount();
    SampleStream* stream = registry.getSharedStream(path("Set/A.wav"), nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(registry.getSharedStream(path("Set/A.wav"), nullptr), stream);
    int32 count = -1;
    EXPECT_EQ(registry.detachSharedStream(path("Set/B.wav"), count), nullptr);
    EXPECT_EQ(count, -1);
    ASSERT_EQ(registry.detachSharedStream(path("set/a.WAV"), count), stream);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(registry.streamCount(), before);
    EXPECT_EQ(registry.userCount(path("Set/A.wav")), 0);
    EXPECT_EQ(stream->getPageStream(), nullptr); // closed: its file is free for the edit

    ASSERT_TRUE(registry.reattachSharedStream(stream, path("Set/A.wav"), count));
    EXPECT_EQ(registry.streamCount(), before + 1);
    EXPECT_EQ(registry.userCount(path("Set/A.wav")), 2);
    ASSERT_NE(stream->getPageStream(), nullptr);
    EXPECT_EQ(stream->getFrameCount(), 100000);
    EXPECT_EQ(registry.getSharedStream(path("Set/A.wav"), nullptr), stream);
    for (int32 i = 0; i < 3; ++i)
        EXPECT_TRUE(registry.releaseSharedStream(stream));
    EXPECT_EQ(registry.streamCount(), before);
}

} // namespace
} // namespace Ombrix
