// Stream utilities: the window proxy, the byte counter and the imaging-library stream wrapper.
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/fstreamproxy.h"
#include "base/platform/streams/fstreamcounter.h"
#include "base/platform/streams/istreamwrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Korvane {
namespace {

// A memory stream of count bytes 0, 1, 2, ... positioned at 0.
IPtr<FMemoryStream> numberedStream(int32 count) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    for (int32 i = 0; i < count; ++i) {
        const uint8 byte = static_cast<uint8>(i);
        stream->writeRaw(&byte, 1);
    }
    stream->seek(0, FStream::kSeekSet);
    return stream;
}

TEST(StreamUtilProxy, WindowReadsAreCutAtItsEnd) {
    IPtr<FMemoryStream> source = numberedStream(100);
    IPtr<FStreamProxy> proxy(new FStreamProxy(source, 10, 20), false);
    EXPECT_EQ(proxy->tell(), 0);
    uint8 buffer[200] = {};
    EXPECT_EQ(proxy->readRaw(buffer, 50), 20);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[19], 29);
    EXPECT_EQ(buffer[20], 0);
    EXPECT_EQ(proxy->tell(), 20);
    EXPECT_EQ(proxy->readRaw(buffer, 50), 0);

    struct SeekCase {
        int64 offset;
        int32 mode;
        int64 expected;
    };
    const SeekCase cases[] = {
        {5, FStream::kSeekEnd, 20}, // held at the window's end
        {-5, FStream::kSeekSet, 0}, // held at its start
        {-5, FStream::kSeekEnd, 15},      {3, FStream::kSeekCurrent, 18},
        {-100, FStream::kSeekCurrent, 0}, {7, 99, 0}, // unknown modes go to the start
        {12, FStream::kSeekSet, 12},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " mode " << c.mode);
        EXPECT_EQ(proxy->seek(c.offset, c.mode), c.expected);
        EXPECT_EQ(proxy->tell(), c.expected);
    }
    // The source's own position does not disturb the proxy's.
    source->seek(0, FStream::kSeekSet);
    EXPECT_EQ(proxy->readRaw(buffer, 2), 2);
    EXPECT_EQ(buffer[0], 22);
    proxy->reset();
    EXPECT_EQ(proxy->tell(), 0);

    // Writes are cut the same way and land inside the window.
    proxy->seek(18, FStream::kSeekSet);
    const uint8 data[5] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
    EXPECT_EQ(proxy->writeRaw(data, 5), 2);
    EXPECT_EQ(source->getSize(), 100);
    EXPECT_EQ(source->getData()[28], 0xA0);
    EXPECT_EQ(source->getData()[29], 0xA1);
    EXPECT_EQ(source->getData()[30], 30);
    EXPECT_EQ(proxy->writeRaw(data, 5), 0);
}

TEST(StreamUtilProxy, OpenWindowRunsToTheSourceEnd) {
    IPtr<FMemoryStream> source = numberedStream(100);
    IPtr<FStreamProxy> proxy(new FStreamProxy(source, 10, 0), false);
    uint8 buffer[200] = {};
    EXPECT_EQ(proxy->readRaw(buffer, 200), 90);
    EXPECT_EQ(buffer[89], 99);
    EXPECT_EQ(proxy->seek(-10, FStream::kSeekEnd), 80);
    EXPECT_EQ(proxy->seek(-95, FStream::kSeekEnd), 0);   // never before the window start
    EXPECT_EQ(proxy->seek(-200, FStream::kSeekEnd), -1); // the source refuses to go before its start
    // Writing at the end grows the source.
    proxy->seek(0, FStream::kSeekEnd);
    EXPECT_EQ(proxy->writeRaw("xy", 2), 2);
    EXPECT_EQ(source->getSize(), 102);
    EXPECT_EQ(proxy->tell(), 92);

    int64 size = 0;
    EXPECT_EQ(proxy->getSize(&size), kResultOk);
    EXPECT_EQ(size, 92);
    IPtr<FStreamProxy> bounded(new FStreamProxy(source, 10, 20), false);
    EXPECT_EQ(bounded->getSize(&size), kResultOk);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(bounded->setSize(5), E_NOTIMPL);
    void* answer = nullptr;
    ASSERT_EQ(bounded->queryInterface(ISizeableStream::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<ISizeableStream*>(bounded.get()));
    static_cast<ISizeableStream*>(answer)->release();
}

TEST(StreamUtilProxy, MadeByNameHasNoSourceAndCopiesKeepTheWindow) {
    IPtr<FObject> made(ClassFactory::instance()->createInstanceByName("FStreamProxy"), false);
    ASSERT_NE(made.get(), nullptr);
    auto* empty = static_cast<FStreamProxy*>(static_cast<CmObject*>(made.get()));
    ASSERT_TRUE(empty->isTypeOf("FStream"));
    uint8 byte = 0;
    EXPECT_EQ(empty->readRaw(&byte, 1), -1);
    EXPECT_EQ(empty->writeRaw(&byte, 1), -1);
    EXPECT_EQ(empty->seek(0, FStream::kSeekSet), -1);
    EXPECT_EQ(empty->tell(), -1);
    int64 size = 7;
    EXPECT_EQ(empty->getSize(&size), kInternalError);
    EXPECT_EQ(size, 7);

    IPtr<FMemoryStream> source = numberedStream(40);
    source->byteOrder = 1;
    IPtr<FStreamProxy> proxy(new FStreamProxy(source, 4, 8), false);
    EXPECT_EQ(proxy->byteOrder, 1); // taken over from the source
    proxy->seek(3, FStream::kSeekSet);
    IPtr<FStreamProxy> copy(static_cast<FStreamProxy*>(proxy->clone()), false);
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getInner(), source.get());
    EXPECT_EQ(copy->tell(), 3);
    EXPECT_EQ(copy->readRaw(&byte, 1), 1);
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(proxy->tell(), 3);
}

TEST(StreamUtilCounter, CountsWrittenBytesWithoutKeepingThem) {
    IPtr<FStreamCounter> counter(new FStreamCounter, false);
    const char data[16] = "0123456789abcde";
    EXPECT_EQ(counter->writeRaw(data, 3), 3);
    EXPECT_EQ(counter->writeRaw(data, 5), 5);
    EXPECT_EQ(counter->tell(), 8);
    EXPECT_EQ(counter->counterSize(), 8);
    EXPECT_EQ(counter->seek(2, FStream::kSeekSet), 2);
    EXPECT_EQ(counter->counterSize(), 8);
    EXPECT_EQ(counter->writeRaw(data, 10), 10);
    EXPECT_EQ(counter->tell(), 12);
    EXPECT_EQ(counter->counterSize(), 12);

    char buffer[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(counter->readRaw(buffer, 4), 0);
    EXPECT_EQ(std::memcmp(buffer, "keep", 4), 0);

    struct SeekCase {
        int64 offset;
        int32 mode;
        int64 answer;
        int64 position;
        int32 size;
    };
    const SeekCase cases[] = {
        {-3, FStream::kSeekCurrent, 9, 9, 12},
        {-50, FStream::kSeekSet, 0, 0, 12}, // clamped at 0
        {20, FStream::kSeekCurrent, 20, 20, 20},
        {-5, FStream::kSeekEnd, 15, 15, 20},
        {1, 7, -1, 15, 20}, // unknown mode: nothing changes
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " mode " << c.mode);
        EXPECT_EQ(counter->seek(c.offset, c.mode), c.answer);
        EXPECT_EQ(counter->tell(), c.position);
        EXPECT_EQ(counter->counterSize(), c.size);
    }
    EXPECT_EQ(counter->writeRaw(data, -4), 0);
    EXPECT_EQ(counter->tell(), 15);
    // Typed writes of the streamer count too.
    EXPECT_TRUE(counter->writeInt32(5));
    EXPECT_EQ(counter->tell(), 19);
    counter->reset();
    EXPECT_EQ(counter->tell(), 0);
    EXPECT_EQ(counter->counterSize(), 0);
}

TEST(StreamUtilWrapper, ReadWriteSeekAndSize) {
    IPtr<FMemoryStream> stream = numberedStream(10);
    auto* wrapper = new IStreamWrapper(stream);
    uint8 buffer[8] = {};
    uint32 done = 99;
    EXPECT_EQ(wrapper->Read(buffer, 4, &done), IStreamWrapper::kOk);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(buffer[3], 3);
    uint64 position = 0;
    EXPECT_EQ(wrapper->Seek(-2, 2, &position), IStreamWrapper::kOk);
    EXPECT_EQ(position, 8u);
    EXPECT_EQ(wrapper->Write("abcd", 4, &done), IStreamWrapper::kOk);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(stream->getSize(), 12);
    EXPECT_EQ(wrapper->Seek(1, 0, nullptr), IStreamWrapper::kOk);
    EXPECT_EQ(stream->tell(), 1);

    // The memory stream offers its size interface.
    EXPECT_EQ(wrapper->SetSize(6), IStreamWrapper::kOk);
    EXPECT_EQ(stream->getSize(), 6);
    StreamStatus status;
    status.size = 1234;
    EXPECT_EQ(wrapper->Stat(&status, 0), IStreamWrapper::kOk);
    EXPECT_EQ(status.type, IStreamWrapper::kStreamStatusType);
    EXPECT_EQ(status.size, 6u);
    EXPECT_EQ(status.name, nullptr);
    EXPECT_EQ(wrapper->Stat(nullptr, 0), IStreamWrapper::kOk);

    EXPECT_EQ(wrapper->CopyTo(nullptr, 1, nullptr, nullptr), IStreamWrapper::kNotImplemented);
    IStreamWrapper* clone = reinterpret_cast<IStreamWrapper*>(&buffer);
    EXPECT_EQ(wrapper->Clone(&clone), IStreamWrapper::kInsufficientMemory);
    EXPECT_EQ(wrapper->Commit(0), IStreamWrapper::kOk);
    EXPECT_EQ(wrapper->Revert(), IStreamWrapper::kOk);
    EXPECT_EQ(wrapper->LockRegion(0, 1, 0), IStreamWrapper::kOk);
    EXPECT_EQ(wrapper->UnlockRegion(0, 1, 0), IStreamWrapper::kOk);

    // The wrapper keeps the stream alive by its own count.
    EXPECT_EQ(wrapper->AddRef(), 2u);
    EXPECT_EQ(wrapper->Release(), 1u);
    FMemoryStream* raw = stream.get();
    raw->addRef();
    stream = nullptr;
    EXPECT_EQ(raw->release(), 1u); // the wrapper's reference
    EXPECT_EQ(wrapper->Release(), 0u);
}

TEST(StreamUtilWrapper, StatWithoutSizeInterfaceSeeksAndRestores) {
    // The counter has no size interface: its size is found at its end.
    IPtr<FStreamCounter> counter(new FStreamCounter, false);
    std::vector<char> data(100, 'x');
    counter->writeRaw(data.data(), 100);
    counter->seek(7, FStream::kSeekSet);
    auto* wrapper = new IStreamWrapper(counter);
    StreamStatus status;
    EXPECT_EQ(wrapper->Stat(&status, 1), IStreamWrapper::kOk);
    EXPECT_EQ(status.size, 100u);
    EXPECT_EQ(counter->tell(), 7);
    EXPECT_EQ(wrapper->SetSize(10), IStreamWrapper::kNotImplemented);
    wrapper->Release();
}

TEST(StreamUtilWrapper, StreamFailuresBecomeFalse) {
    // A proxy without a source fails every transfer.
    IPtr<FStreamProxy> failing(new FStreamProxy(nullptr, 0, 0), false);
    auto* wrapper = new IStreamWrapper(failing);
    uint8 buffer[4];
    uint32 done = 77;
    EXPECT_EQ(wrapper->Read(buffer, 4, &done), IStreamWrapper::kFalse);
    EXPECT_EQ(wrapper->Write(buffer, 4, &done), IStreamWrapper::kFalse);
    EXPECT_EQ(done, 77u);
    uint64 position = 55;
    EXPECT_EQ(wrapper->Seek(0, 0, &position), IStreamWrapper::kFalse);
    EXPECT_EQ(position, 55u);
    EXPECT_EQ(wrapper->SetSize(3), IStreamWrapper::kFalse);
    StreamStatus status;
    EXPECT_EQ(wrapper->Stat(&status, 0), IStreamWrapper::kOk);
    EXPECT_EQ(status.size, 0u);
    wrapper->Release();
}

} // namespace
} // namespace Korvane
