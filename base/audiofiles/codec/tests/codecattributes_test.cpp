// Codec attributes and wave chunk ids: the copies of encoded format fields and the chunk kind the chunk
// directory writes headers with.
#include "base/audiofiles/codec/codecattributes.h"

#include "base/audiofiles/chunks/fchunklist.h"
#include "base/audiofiles/wave/wavechunkid.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Korvane {
namespace {

std::string bytesOf(const CodecAttributes& codec) {
    return codec.getExtension()
               ? std::string(reinterpret_cast<const char*>(codec.getExtension()), codec.getExtensionSize())
               : std::string();
}

TEST(AfCodec, DefaultsAndClass) {
    CodecAttributes codec;
    EXPECT_EQ(codec.getFormatTag(), 0);
    EXPECT_EQ(codec.getBlockAlign(), 1);
    EXPECT_EQ(codec.getAverageBytesPerSecond(), 0);
    EXPECT_EQ(codec.getExtensionSize(), 0u);
    EXPECT_EQ(codec.getExtension(), nullptr);
    EXPECT_STREQ(codec.className(), "CodecAttributes");
    EXPECT_TRUE(codec.isTypeOf("CmObject"));
    EXPECT_TRUE(codec.isTypeOf("FObject"));
    EXPECT_FALSE(codec.isTypeOf("CmObject", false));
    EXPECT_EQ(codec.getMetaClass(), &CmObject::metaClassRecord);
}

TEST(AfCodec, CopiesOwnTheirExtensionBytes) {
    CodecAttributes codec;
    codec.setFormatTag(0x11); // IMA ADPCM
    codec.setBlockAlign(1024);
    codec.setAverageBytesPerSecond(22311);
    ASSERT_TRUE(codec.setExtension("\xF9\x07", 2));

    CmObject* cloned = codec.clone();
    ASSERT_NE(cloned, nullptr);
    auto* copy = static_cast<CodecAttributes*>(cloned);
    EXPECT_EQ(copy->getFormatTag(), 0x11);
    EXPECT_EQ(copy->getBlockAlign(), 1024);
    EXPECT_EQ(copy->getAverageBytesPerSecond(), 22311);
    EXPECT_EQ(bytesOf(*copy), std::string("\xF9\x07", 2));
    EXPECT_NE(copy->getExtension(), codec.getExtension());
    copy->getExtension()[0] = 0;
    EXPECT_EQ(bytesOf(codec), std::string("\xF9\x07", 2));
    copy->release();

    // A size without bytes is not copied.
    CodecAttributes claimed;
    claimed.setExtensionSize(2);
    EXPECT_EQ(claimed.getExtensionSize(), 2u);
    EXPECT_EQ(claimed.storedExtensionSize(), 0u);
    CodecAttributes claimedCopy(claimed);
    EXPECT_EQ(claimedCopy.getExtensionSize(), 0u);
    EXPECT_EQ(claimedCopy.getExtension(), nullptr);
}

TEST(AfCodec, ExtensionResizing) {
    CodecAttributes codec;
    ASSERT_TRUE(codec.resizeExtension(4));
    ASSERT_NE(codec.getExtension(), nullptr);
    EXPECT_EQ(bytesOf(codec), std::string(4, '\0'));
    std::memcpy(codec.getExtension(), "abcd", 4);
    uint8* before = codec.getExtension();
    EXPECT_TRUE(codec.resizeExtension(4)) << "the same size keeps the buffer and its bytes";
    EXPECT_EQ(codec.getExtension(), before);
    EXPECT_EQ(bytesOf(codec), "abcd");

    EXPECT_TRUE(codec.resizeExtension(6));
    EXPECT_EQ(bytesOf(codec), std::string(6, '\0'));
    codec.setExtensionSize(3); // with a buffer the size never outgrows it
    EXPECT_EQ(codec.getExtensionSize(), 3u);
    EXPECT_EQ(codec.storedExtensionSize(), 3u);
    EXPECT_TRUE(codec.resizeExtension(0));
    EXPECT_EQ(codec.getExtension(), nullptr);
    EXPECT_EQ(codec.getExtensionSize(), 0u);

    EXPECT_TRUE(codec.setExtension(nullptr, 2));
    EXPECT_EQ(bytesOf(codec), std::string(2, '\0'));
    EXPECT_TRUE(codec.setExtension("xyz", 3));
    EXPECT_EQ(bytesOf(codec), "xyz");
}

TEST(AfCodec, WaveChunkIdsKindTheChunkDirectory) {
    auto fourCC = [](const char* text) {
        return uint32(uint8(text[0])) | uint32(uint8(text[1])) << 8 | uint32(uint8(text[2])) << 16 |
               uint32(uint8(text[3])) << 24;
    };
    WaveChunkID junk(fourCC("JUNK")), fmt(fourCC("fmt ")), data(fourCC("data")), otherData(fourCC("data"));
    FChunkList chunks(&junk, 2);
    FChunkInfo* fmtChunk = chunks.add(&fmt, 12, 16);
    FChunkInfo* dataChunk = chunks.add(&data, 36, 0x100000000LL);
    ASSERT_NE(fmtChunk, nullptr);
    EXPECT_EQ(chunks.find(&otherData), dataChunk) << "chunks are found by their id, not their object";
    EXPECT_EQ(chunks.payloadPosition(dataChunk), 44);
    EXPECT_EQ(chunks.payloadSize(fmtChunk), 16);

    FMemoryStream stream;
    EXPECT_TRUE(data.writeId(&stream));
    EXPECT_TRUE(data.writeSize(&stream, dataChunk->getSize())); // only the low 32 bits fit the field
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize())),
              std::string("data\0\0\0\0", 8));
}

} // namespace
} // namespace Korvane
