#include "base/io/vfs/istreamproxy.h"

#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/isizeablestream.h"
#include "base/io/vfs/fpluginstreamproxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

IPtr<FMemoryStream> memoryWith(const char* text) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    stream->writeRaw(text, static_cast<int64>(std::strlen(text)));
    stream->seek(0, FStream::kSeekSet);
    return stream;
}

TEST(IoStreamProxy, ForwardsRawOperationsToTheProxiedStream) {
    IPtr<FMemoryStream> inner = memoryWith("0123456789");
    IPtr<IStreamProxy> proxy(new IStreamProxy(static_cast<IBStream*>(inner.get())), false);

    char buffer[8] = {};
    EXPECT_EQ(proxy->readRaw(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(proxy->tell(), 4);
    EXPECT_EQ(inner->tell(), 4);

    struct SeekCase {
        int64 offset;
        int32 mode;
        int64 expected;
    };
    const SeekCase cases[] = {
        {2, FStream::kSeekSet, 2},
        {3, FStream::kSeekCurrent, 5},
        {-1, FStream::kSeekEnd, 9},
        {7, 9, 7}, // unknown modes count as from the start
        {1, -1, 1},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(proxy->seek(c.offset, c.mode), c.expected);
        EXPECT_EQ(inner->tell(), c.expected);
    }

    proxy->seek(0, FStream::kSeekEnd);
    EXPECT_EQ(proxy->writeRaw("AB", 2), 2);
    EXPECT_EQ(inner->tell(), 12);
    proxy->reset();
    EXPECT_EQ(inner->tell(), 0);
    // Typed operations of the streamer part run over the forwarded raw ones.
    int32 value = 0;
    EXPECT_TRUE(proxy->readInt32(value));
    EXPECT_EQ(value, 0x33323130);
}

TEST(IoStreamProxy, AnswersMinusOneWhenTheProxiedStreamReportsNothing) {
    IPtr<FMemoryStream> inner = memoryWith("xy");
    IPtr<IStreamProxy> proxy(new IStreamProxy(static_cast<IBStream*>(inner.get())), false);
    char buffer[4];
    inner->seek(0, FStream::kSeekEnd);
    EXPECT_EQ(proxy->readRaw(buffer, 4), -1); // the stream refuses without a count
    EXPECT_EQ(proxy->readRaw(buffer, -3), -1);
    EXPECT_EQ(proxy->seek(-10, FStream::kSeekSet), -10); // the position it reports, even a negative one

    IPtr<IStreamProxy> empty(new IStreamProxy(nullptr), false);
    EXPECT_EQ(empty->readRaw(buffer, 1), -1);
    EXPECT_EQ(empty->writeRaw("a", 1), -1);
    EXPECT_EQ(empty->seek(0, FStream::kSeekSet), -1);
    EXPECT_EQ(empty->tell(), -1);
    void* answer = &answer;
    EXPECT_NE(empty->queryInterface(ISizeableStream::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, nullptr);
}

TEST(IoStreamProxy, PassesUnknownInterfaceQuestionsToTheProxiedStream) {
    IPtr<FMemoryStream> inner = memoryWith("abc");
    IPtr<IStreamProxy> proxy(new IStreamProxy(static_cast<IBStream*>(inner.get())), false);

    void* answer = nullptr;
    ASSERT_EQ(proxy->queryInterface(IBStream::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<IBStream*>(proxy.get()));
    static_cast<IBStream*>(answer)->release();

    answer = nullptr;
    ASSERT_EQ(proxy->queryInterface(ISizeableStream::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<ISizeableStream*>(inner.get()));
    static_cast<ISizeableStream*>(answer)->release();

    EXPECT_TRUE(proxy->isTypeOf("IStreamProxy", false));
    EXPECT_TRUE(proxy->isTypeOf("FStream"));
    EXPECT_STREQ(proxy->getMetaClass()->getClassName(), "IStreamProxy");
}

TEST(IoStreamProxy, CloneSharesTheStreamWithAReferenceOfItsOwn) {
    IPtr<IStreamProxy> clone;
    {
        IPtr<FMemoryStream> inner = memoryWith("shared");
        IPtr<IStreamProxy> proxy(new IStreamProxy(static_cast<IBStream*>(inner.get())), false);
        clone = IPtr<IStreamProxy>(static_cast<IStreamProxy*>(proxy->clone()), false);
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->getStream(), proxy->getStream());
    }
    char buffer[6];
    EXPECT_EQ(clone->readRaw(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "shared");
}

TEST(IoStreamProxy, PluginProxyCountsItselfOpenOnItsOwnerAndKeepsItAlive) {
    IPtr<FRemovableFileSystem> owner(new FRemovableFileSystem, false);
    IPtr<FMemoryStream> inner = memoryWith("data");
    owner->streamOpened(); // as the opener does before answering the proxy
    IPtr<FPluginStreamProxy> proxy(new FPluginStreamProxy(static_cast<IBStream*>(inner.get()), owner), false);
    EXPECT_EQ(owner->getOpenStreamCount(), 1);
    EXPECT_TRUE(proxy->isTypeOf("IStreamProxy"));
    EXPECT_STREQ(proxy->className(), "FPluginStreamProxy");

    IPtr<CmObject> copy(proxy->clone(), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(owner->getOpenStreamCount(), 2);

    FRemovableFileSystem* raw = owner.get();
    owner.reset(); // the proxies hold the file system now
    EXPECT_EQ(raw->getOpenStreamCount(), 2);
    proxy.reset();
    EXPECT_EQ(raw->getOpenStreamCount(), 1);
    EXPECT_TRUE(raw->hasOpenStreams());
    raw->addRef();
    copy.reset();
    EXPECT_EQ(raw->getOpenStreamCount(), 0);
    EXPECT_FALSE(raw->hasOpenStreams());
    raw->release();

    // Without an owner nothing is counted.
    IPtr<FPluginStreamProxy> lone(new FPluginStreamProxy(static_cast<IBStream*>(inner.get()), nullptr), false);
    IPtr<CmObject> loneCopy(lone->clone(), false);
    EXPECT_EQ(static_cast<FPluginStreamProxy*>(loneCopy.get())->getOwner(), nullptr);
}

TEST(IoStreamProxy, StreamsOpenedAndClosedOnManyThreadsLeaveTheCountBalanced) {
    IPtr<FRemovableFileSystem> owner(new FRemovableFileSystem, false);
    IPtr<FMemoryStream> inner = memoryWith("data");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                owner->streamOpened();
                IPtr<FPluginStreamProxy> proxy(new FPluginStreamProxy(static_cast<IBStream*>(inner.get()), owner),
                                               false);
                IPtr<CmObject> copy(proxy->clone(), false);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(owner->getOpenStreamCount(), 0);
}

TEST(IoRemovableFileSystem, CountsStreamsAndCopiesTheCount) {
    FRemovableFileSystem fileSystem;
    EXPECT_EQ(fileSystem.getOpenStreamCount(), 0);
    EXPECT_FALSE(fileSystem.hasOpenStreams());
    fileSystem.streamOpened();
    fileSystem.streamOpened();
    FRemovableFileSystem copy(fileSystem);
    EXPECT_EQ(copy.getOpenStreamCount(), 2);
    fileSystem.streamClosed();
    fileSystem.streamClosed();
    fileSystem.streamClosed();
    EXPECT_EQ(fileSystem.getOpenStreamCount(), -1);
    EXPECT_FALSE(fileSystem.hasOpenStreams()); // 0 or less: nothing open
    EXPECT_TRUE(fileSystem.isTypeOf("FFileSystem"));
    EXPECT_STREQ(fileSystem.getMetaClass()->getClassName(), "FRemovableFileSystem");
    fileSystem.terminate(); // nothing to shut down here
}

} // namespace
} // namespace Korvane
