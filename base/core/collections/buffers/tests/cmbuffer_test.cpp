#include "base/core/collections/buffers/cmbuffer.h"

#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Korvane::CollectionsTests {
namespace {

std::vector<uint8> contentsOf(const Buffer& buffer) {
    return std::vector<uint8>(buffer.getMemory(), buffer.getMemory() + buffer.getSize());
}

// A buffer of memory size 5 holding 01 02 03 04 05 with fill size 3.
CmBuffer* makeSample() {
    const uint8 bytes[] = {1, 2, 3, 4, 5};
    auto* buffer = new CmBuffer(bytes, 5);
    buffer->setFillSize(3);
    return buffer;
}

// The stored form of the sample: memory size, fill size, the whole memory (little-endian).
const std::vector<uint8> kSampleRecord = {0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};

TEST(CollectionsQueueBuffer, Constructors) {
    CmBuffer empty;
    EXPECT_EQ(empty.getSize(), 0u);
    EXPECT_EQ(empty.getFillSize(), 0u);
    EXPECT_EQ(empty.getMemory(), nullptr);
    EXPECT_EQ(empty.getGrowthStep(), 4096u);

    CmBuffer sized(16);
    EXPECT_EQ(sized.getSize(), 16u);
    EXPECT_EQ(sized.getFillSize(), 0u);

    CmBuffer filled(4, 0xAB);
    EXPECT_EQ(contentsOf(filled), (std::vector<uint8>{0xAB, 0xAB, 0xAB, 0xAB}));
    EXPECT_EQ(filled.getFillSize(), 0u);

    IPtr<CmBuffer> sample(makeSample(), false);
    EXPECT_EQ(contentsOf(*sample), (std::vector<uint8>{1, 2, 3, 4, 5}));
    sample->setGrowthStep(64);
    CmBuffer copy(*sample);
    EXPECT_EQ(contentsOf(copy), contentsOf(*sample));
    EXPECT_NE(copy.getMemory(), sample->getMemory());
    EXPECT_EQ(copy.getFillSize(), 3u);
    EXPECT_EQ(copy.getGrowthStep(), 64u);
    EXPECT_EQ(refCountOf(&copy), 1u);
}

TEST(CollectionsQueueBuffer, EqualityIgnoresTheFillSize) {
    IPtr<CmBuffer> a(makeSample(), false);
    IPtr<CmBuffer> b(makeSample(), false);
    b->setFillSize(5);
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_TRUE(b->equals(a.get()));
    *b->byteAt(4) = 9;
    EXPECT_FALSE(a->equals(b.get()));
    CmBuffer shorter(a->getMemory(), 4);
    EXPECT_FALSE(a->equals(&shorter));
    CmObject plain;
    EXPECT_FALSE(a->equals(&plain));
    EXPECT_FALSE(a->equals(nullptr));
    CmBuffer empty1, empty2;
    EXPECT_TRUE(empty1.equals(&empty2));
    // Order and hash stay those of CmObject: by address.
    EXPECT_EQ(a->compare(a.get()), 0);
    EXPECT_NE(a->compare(b.get()), 0);
    EXPECT_EQ(a->hash(7), static_cast<const CmObject&>(*a).CmObject::hash(7));
}

TEST(CollectionsQueueBuffer, CloneAndFactoryInstance) {
    IPtr<CmBuffer> sample(makeSample(), false);
    CmObject* cloned = sample->clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->equals(sample.get()));
    auto* clonedBuffer = dynamic_cast<CmBuffer*>(cloned);
    ASSERT_NE(clonedBuffer, nullptr);
    EXPECT_NE(clonedBuffer->getMemory(), sample->getMemory());
    EXPECT_EQ(clonedBuffer->getFillSize(), 3u);
    cloned->release();

    FObject* made = ClassFactory::instance()->createInstanceByName("CmBuffer");
    ASSERT_NE(made, nullptr);
    auto* buffer = dynamic_cast<CmBuffer*>(made);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getSize(), 0u);
    made->release();
}

TEST(CollectionsQueueBuffer, StoredFormIsSizesThenTheWholeMemory) {
    IPtr<CmBuffer> sample(makeSample(), false);
    ByteStreamer little;
    EXPECT_TRUE(writeBuffer(*sample, little));
    EXPECT_EQ(little.bytes, kSampleRecord);

    ByteStreamer big;
    big.byteOrder = FStreamer::kBigEndian;
    EXPECT_TRUE(writeBuffer(*sample, big));
    EXPECT_EQ(big.bytes, (std::vector<uint8>{0, 0, 0, 5, 0, 0, 0, 3, 1, 2, 3, 4, 5}));

    // Through an archive: the same bytes.
    TestArchive writer;
    EXPECT_TRUE(sample->write(writer));
    EXPECT_EQ(writer.bytes(), kSampleRecord);

    CmBuffer empty;
    ByteStreamer emptyOut;
    EXPECT_TRUE(writeBuffer(empty, emptyOut));
    EXPECT_EQ(emptyOut.bytes, (std::vector<uint8>{0, 0, 0, 0, 0, 0, 0, 0}));

    ByteStreamer failing;
    failing.failWritesAfter = 10;
    EXPECT_FALSE(writeBuffer(*sample, failing));
}

TEST(CollectionsQueueBuffer, ReadingTheFixtureGivesSizesAndBytesBack) {
    CmBuffer buffer(2, 0xEE);
    TestArchive reader(kSampleRecord, false);
    EXPECT_TRUE(buffer.read(reader));
    EXPECT_EQ(buffer.getSize(), 5u);
    EXPECT_EQ(buffer.getFillSize(), 3u);
    EXPECT_EQ(contentsOf(buffer), (std::vector<uint8>{1, 2, 3, 4, 5}));
    EXPECT_EQ(reader.streamer.position, static_cast<int64>(kSampleRecord.size()));
    TestArchive writer;
    EXPECT_TRUE(buffer.write(writer));
    EXPECT_EQ(writer.bytes(), kSampleRecord);

    ByteStreamer big({0, 0, 0, 2, 0, 0, 0, 1, 0xAA, 0xBB});
    big.byteOrder = FStreamer::kBigEndian;
    Buffer plain;
    EXPECT_TRUE(readBuffer(plain, big));
    EXPECT_EQ(contentsOf(plain), (std::vector<uint8>{0xAA, 0xBB}));
    EXPECT_EQ(plain.getFillSize(), 1u);

    // An empty record empties the buffer.
    ByteStreamer zero({0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(readBuffer(buffer, zero));
    EXPECT_EQ(buffer.getSize(), 0u);
    EXPECT_EQ(buffer.getMemory(), nullptr);
}

TEST(CollectionsQueueBuffer, CorruptRecordsFailAndLeaveTheBufferAsItWas) {
    std::vector<std::pair<const char*, std::vector<uint8>>> cases = {
        {"no bytes", {}},
        {"short memory size", {0x05, 0x00}},
        {"no fill size", {0x05, 0x00, 0x00, 0x00}},
        {"short data", {0x05, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02}},
        {"fill beyond the memory", {0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02}},
        {"negative fill", {0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02}},
        {"huge size, few bytes", {0xF0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03}},
    };
    for (auto& [name, bytes] : cases) {
        CmBuffer buffer(3, 0x77);
        buffer.setFillSize(2);
        TestArchive reader(bytes, false);
        EXPECT_FALSE(buffer.read(reader)) << name;
        EXPECT_EQ(contentsOf(buffer), (std::vector<uint8>{0x77, 0x77, 0x77})) << name;
        EXPECT_EQ(buffer.getFillSize(), 2u) << name;
    }
}

TEST(CollectionsQueueBuffer, LargeBuffersRoundTrip) {
    const uint32 size = 300 * 1024 + 17;
    CmBuffer large(size);
    for (uint32 i = 0; i < size; ++i)
        *large.byteAt(i) = static_cast<uint8>(i * 31 + 7);
    large.setFillSize(size - 5);
    ByteStreamer stream;
    ASSERT_TRUE(writeBuffer(large, stream));
    EXPECT_EQ(stream.bytes.size(), size + 8u);
    stream.position = 0;
    CmBuffer back;
    ASSERT_TRUE(readBuffer(back, stream));
    EXPECT_TRUE(back.equals(&large));
    EXPECT_EQ(back.getFillSize(), size - 5);
    // One byte short: fails.
    stream.bytes.pop_back();
    stream.position = 0;
    CmBuffer shortBack;
    EXPECT_FALSE(readBuffer(shortBack, stream));
    EXPECT_EQ(shortBack.getSize(), 0u);
}

} // namespace
} // namespace Korvane::CollectionsTests
