// The wave chunk id: its chunk kind test and the id and size fields it writes.
#include "base/audiofiles/wave/wavechunkid.h"

#include "base/audiofiles/chunks/tests/chunktesthelpers.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using ChunkTest::bytesOf;
using ChunkTest::fourCC;

TEST(AudioFilesChunksWaveChunkID, WritesIdAndSizeInTheStreamsByteOrder) {
    WaveChunkID data(fourCC("data"));
    EXPECT_EQ(fourCC("RIFF"), 0x46464952u);
    EXPECT_EQ(data.idSize(), 4);
    EXPECT_EQ(data.sizeFieldSize(), 4);
    EXPECT_FALSE(data.sizeIncludesHeader(nullptr));

    FMemoryStream little;
    EXPECT_TRUE(data.writeId(&little));
    EXPECT_TRUE(data.writeSize(&little, int64(0x12345678)));
    EXPECT_TRUE(data.writeSize(&little, int64(0x100000000))); // only the low 32 bits
    EXPECT_TRUE(data.writeSize(&little, int64(-1)));
    EXPECT_EQ(bytesOf(little), std::string("data\x78\x56\x34\x12\0\0\0\0\xFF\xFF\xFF\xFF", 16));

    FMemoryStream big;
    big.byteOrder = FStreamer::kBigEndian;
    EXPECT_TRUE(data.writeId(&big));
    EXPECT_TRUE(data.writeSize(&big, int64(0x12345678)));
    EXPECT_EQ(bytesOf(big), std::string("atad\x12\x34\x56\x78", 8));

    EXPECT_FALSE(data.writeId(nullptr));
    EXPECT_FALSE(data.writeSize(nullptr, int64(1)));
    uint8 tiny[2] = {};
    FMemoryStream full(tiny, 2);
    EXPECT_FALSE(data.writeId(&full));
}

TEST(AudioFilesChunksWaveChunkID, SameKindByIdAndClassOfCmObject) {
    WaveChunkID data(fourCC("data"));
    WaveChunkID otherData(fourCC("data"));
    WaveChunkID list(fourCC("LIST"));
    EXPECT_TRUE(data.isSameChunk(&otherData));
    EXPECT_TRUE(data.isSameChunk(&data));
    EXPECT_FALSE(data.isSameChunk(&list));
    EXPECT_FALSE(data.isSameChunk(nullptr));
    EXPECT_EQ(data.getId(), fourCC("data"));
    EXPECT_STREQ(data.className(), "CmObject");
    EXPECT_EQ(data.getMetaClass(), &CmObject::metaClassRecord);
}

} // namespace
} // namespace Korvane
