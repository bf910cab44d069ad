// Headers written by the AIFF handler, and their update in place.
#include "base/audiofiles/aiff/tests/aifftesthelpers.h"

#include <gtest/gtest.h>

namespace Korvane::AiffTests {
namespace {

// The chunk identifiers of a written file in order, walked by their sizes.
std::vector<std::string> chunkIds(const std::string& bytes) {
    std::vector<std::string> ids;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        ids.push_back(bytes.substr(at, 4));
        const uint32 size = get32(bytes, at + 4);
        at += 8 + size + (size & 1);
    }
    return ids;
}

TEST(AfAiffWrite, LayoutsOfNewHeaders) {
    struct Case {
        const char* name;
        int32 loops;
        bool rootKeyOnly;
        std::vector<std::string> ids;
        int64 dataOffset;
    } const cases[] = {
        {"plain", 0, false, {"COMM", "ANNO", "SSND"}, 64},
        {"one loop", 1, false, {"COMM", "MARK", "INST", "SSND"}, 108},
        {"root key only", 0, true, {"COMM", "MARK", "INST", "SSND"}, 108},
        {"two loops", 2, false, {"COMM", "MARK", "INST", "SSND"}, 124},
        {"float", 0, false, {"COMM", "SSND"}, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAiff aiff;
        const bool isFloat = std::string(c.name) == "float";
        aiff.format(2, isFloat ? 32 : 16, 44100, isFloat ? 2 : 1);
        aiff.file.setLoopCapacity(2);
        for (int32 i = 0; i < c.loops; ++i)
            aiff.file.addLoop(100 * i + 10, 100 * i + 50);
        if (c.rootKeyOnly) aiff.set().setInt(AiffKeys::kRootKey, 60, 0);
        ASSERT_TRUE(aiff.handler->writeHeader(&aiff.stream));
        const std::string bytes = aiff.bytes();
        EXPECT_EQ(bytes.substr(0, 4), "FORM");
        EXPECT_EQ(bytes.substr(8, 4), isFloat ? "AIFC" : "AIFF");
        EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(chunkIds(bytes), c.ids);
        EXPECT_EQ(aiff.handler->getDataOffset(), c.dataOffset);
        EXPECT_EQ(static_cast<int64>(bytes.size()), c.dataOffset);
        EXPECT_EQ(aiff.handler->getDataOffset() % 4, 0);
        MemoryAiff back(bytes);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.loops(), aiff.loops());
        if (c.rootKeyOnly) {
            EXPECT_EQ(back.intValue(AiffKeys::kRootKey), 60);
            // Two markers at 0 and an instrument without loops.
            const size_t mark = bytes.find("MARK");
            EXPECT_EQ(get32(bytes, mark + 8) >> 16, 2u);
            const size_t inst = bytes.find("INST");
            EXPECT_EQ(bytes.substr(inst + 16, 12), std::string(12, '\0'));
        }
    }
}

TEST(AfAiffWrite, FloatFilesAreAifcFl32) {
    MemoryAiff aiff;
    aiff.format(1, 32, 96000, 2);
    const std::string bytes = aiff.write(std::string(40, '\0'), 10);
    EXPECT_EQ(bytes.substr(8, 4), "AIFC");
    EXPECT_EQ(get32(bytes, 16), 18u + 5 + 21);
    EXPECT_EQ(bytes.substr(38, 4), "fl32");
    EXPECT_EQ(bytes.substr(43, 21), "32-bit Floating Point");
    MemoryAiff back(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.intValue(Keys::kSampleFormat), 2);
    EXPECT_EQ(back.intValue(Keys::kSampleSize), 32);
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 10);
    EXPECT_EQ(back.floatValue(Keys::kSampleRate), 96000.0);
    // 32-bit integers stay plain AIFF integers.
    MemoryAiff ints;
    ints.format(1, 32, 96000, 1);
    const std::string intBytes = ints.write(std::string(40, '\0'), 10);
    EXPECT_EQ(intBytes.substr(8, 4), "AIFF");
    EXPECT_EQ(MemoryAiff(intBytes).intValue(Keys::kSampleFormat), 1);
}

TEST(AfAiffWrite, UpdateInPlaceFollowsFramesAndLoops) {
    MemoryAiff aiff;
    aiff.format(1, 16, 44100, 1);
    aiff.file.setLoopCapacity(2);
    aiff.file.addLoop(1, 5);
    aiff.file.addLoop(6, 9);
    std::string bytes = aiff.write(std::string(20, '\x01'), 10);
    MemoryAiff back(bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 10);
    EXPECT_EQ((std::vector<int64>{1, 5, 6, 9}), back.loops());
    // More frames and a moved loop: the same header, sizes and markers rewritten.
    aiff.stream.seek(0, FStreamer::kSeekEnd);
    aiff.stream.writeRaw(std::string(11, '\x02').data(), 11); // 5 frames and one odd byte: 25 frames of 2 bytes
    aiff.set().setInt(Keys::kFrameCount, 15, 2);
    aiff.file.setLoop(1, 7, 14);
    ASSERT_TRUE(aiff.handler->rewriteHeader(&aiff.stream));
    bytes = aiff.bytes();
    MemoryAiff again(bytes);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.intValue(Keys::kFrameCount), 15);
    EXPECT_EQ((std::vector<int64>{1, 5, 7, 14}), again.loops());
    // The form ends with the 15 frames; the odd byte behind them is no part of it.
    EXPECT_EQ(get32(bytes, 4), static_cast<uint32>(again.handler->getDataOffset() + 30 - 8));
}

TEST(AfAiffWrite, UpdateNeedsTheFormatAttributesAndAnAiffFile) {
    MemoryAiff aiff;
    aiff.format(1, 16, 44100, 1);
    aiff.handler->writeHeader(&aiff.stream);
    aiff.set().remove(Keys::kFrameSize);
    EXPECT_FALSE(aiff.handler->rewriteHeader(&aiff.stream));
    MemoryAiff other;
    other.format(1, 16, 44100, 1);
    std::string wave = "RIFF" + std::string(40, '\0');
    other.stream.writeRaw(wave.data(), static_cast<int64>(wave.size()));
    EXPECT_FALSE(other.handler->rewriteHeader(&other.stream));
    EXPECT_EQ(other.bytes(), wave);
}

TEST(AfAiffWrite, LimitsAndCopiedAttributes) {
    MemoryAiff aiff;
    aiff.format(2, 16, 44100, 1);
    EXPECT_EQ(aiff.handler->getMaxFrameCount(), 536870911);
    aiff.set().remove(Keys::kFrameSize);
    EXPECT_EQ(aiff.handler->getMaxFrameCount(), 0);
    KrMedia::PAttributes source;
    source.setFloat(AiffKeys::kTempo, 98.5, 0);
    source.setInt(AiffKeys::kRootKey, 61, 0);
    aiff.handler->copyAttributes(source);
    EXPECT_DOUBLE_EQ(aiff.floatValue(AiffKeys::kTempo), 98.5);
    EXPECT_EQ(aiff.intValue(AiffKeys::kRootKey), 61);
}

TEST(AfAiffType, DetectorAndRegistration) {
    const std::string aiff = form(comm(1, 0, 16, 44100) + ssnd(""));
    const std::string aifc = form(comm(1, 0, 16, 44100, "NONE" + std::string(2, '\0')) + ssnd(""), "AIFC");
    auto bytesOf = [](const std::string& text) { return reinterpret_cast<const uint8*>(text.data()); };
    EXPECT_EQ(detectAiffFileType(bytesOf(aiff), static_cast<int32>(aiff.size())), aiffFileType(0));
    EXPECT_EQ(detectAiffFileType(bytesOf(aifc), static_cast<int32>(aifc.size())), aiffFileType(1));
    EXPECT_EQ(detectAiffFileType(bytesOf(aiff), 11), nullptr);
    EXPECT_EQ(detectAiffFileType(bytesOf(std::string("RIFF0000WAVEfmt ")), 16), nullptr);
    EXPECT_TRUE(AIFFFileHandler::registerAiffTypes());
    int32 found = 0;
    for (int32 i = 0; i < AudioFileHandler::getHandlerCount(); ++i)
        for (int32 t = 0; t < 3; ++t)
            if (AudioFileHandler::getHandlerFileType(i) == aiffFileType(t)) ++found;
    EXPECT_EQ(found, 3);
    EXPECT_EQ(aiffFileType(3), nullptr);
}

} // namespace
} // namespace Korvane::AiffTests

namespace Korvane::AiffTests {
namespace {

TEST(AfAiffIXml, ChunkIsPlacedBehindTheDataAndDroppedAgain) {
    MemoryAiff aiff;
    aiff.format(2, 16, 44100, 1);
    std::string bytes = aiff.write(std::string(400, '\x09'), 100);
    const size_t end = bytes.size();
    aiff.set().setInt(Keys::kChunkIXML, 1, 9);
    aiff.set().setString16("AudioScene", u"Scene 7", 0);
    ASSERT_TRUE(aiff.handler->rewriteHeader(&aiff.stream));
    bytes = aiff.bytes();
    ASSERT_GT(bytes.size(), end + 8);
    EXPECT_EQ(bytes.substr(end, 4), "iXML");
    EXPECT_EQ(get32(bytes, 4) + 8, bytes.size() + (bytes.size() & 1));
    EXPECT_NE(bytes.find("Scene 7", end), std::string::npos);
    MemoryAiff back(bytes);
    ASSERT_TRUE(back.ok);
    const char16* scene = back.set().getString16("AudioScene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(std::u16string(scene), u"Scene 7");
    EXPECT_EQ(back.intValue(Keys::kFrameCount), 100);
    // Without the key the chunk becomes filler and its document is gone.
    aiff.set().remove(Keys::kChunkIXML);
    ASSERT_TRUE(aiff.handler->rewriteHeader(&aiff.stream));
    bytes = aiff.bytes();
    EXPECT_EQ(bytes.substr(end, 4), "Fake");
    EXPECT_EQ(bytes.find("Scene 7", end), std::string::npos);
    MemoryAiff dropped(bytes);
    ASSERT_TRUE(dropped.ok);
    EXPECT_EQ(dropped.set().getString16("AudioScene"), nullptr);
    EXPECT_EQ(dropped.intValue(Keys::kFrameCount), 100);
}

} // namespace
} // namespace Korvane::AiffTests
