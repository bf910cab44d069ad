// The chunk directory: entries, cutting, freeing, best-fit allocation, merging and compaction, on
// hand-made layouts and on a wave file made by sox.
#include "base/audiofiles/chunks/fchunklist.h"

#include "base/audiofiles/chunks/tests/chunktesthelpers.h"
#include "base/core/object/cmobject.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace Korvane {
namespace {

using namespace ChunkTest;

// A chunk kind of a 64-bit format: 16-byte id, 8-byte size field that counts the 24-byte header.
class WideHeader : public IChunkHeader {
public:
    explicit WideHeader(char tag) : tag(tag) {}
    bool isSameChunk(const IChunkHeader* other) const override {
        const auto* wide = dynamic_cast<const WideHeader*>(other);
        return wide && wide->tag == tag;
    }
    uint16 idSize() const override { return 16; }
    bool writeId(FStream* stream) const override {
        const std::string id(16, tag);
        return stream->writeRaw(id.data(), 16) == 16;
    }
    uint16 sizeFieldSize() const override { return 8; }
    bool writeSize(FStream* stream, const int64& size) const override { return stream->writeInt64(size); }
    bool sizeIncludesHeader(const FChunkInfo*) const override { return true; }

private:
    char tag;
};

// A memory stream whose seeks from the start fail beyond a limit.
class SeekLimitedStream : public FMemoryStream {
public:
    using FMemoryStream::seek;
    explicit SeekLimitedStream(int64 limit) : limit(limit) {}
    int64 seek(int64 offset, int32 mode) override {
        if (mode == kSeekSet && offset > limit) return -1;
        return FMemoryStream::seek(offset, mode);
    }

private:
    int64 limit;
};

// Stands in for the file stream: the directory tells file streams by class name and cuts them through
// their size interface.
class FileStreamStandIn : public FMemoryStream {
public:
    const char8* className() const override { return "FFileStream"; }
    bool isTypeOf(const char8* name, bool askBaseClass = true) const override {
        return classNameEquals(name, "FFileStream") || (askBaseClass && FMemoryStream::isTypeOf(name, true));
    }
};

class AudioFilesChunksList : public ::testing::Test {
protected:
    Headers headers;
    WaveChunkID* fake = headers.get("Fake");
    FChunkList list{fake, 2};
    FMemoryStream stream;

    std::vector<Found> directory() const { return directoryOf(list); }
    // The directory must describe the chunks actually in the stream.
    void expectDirectoryIsTheFile() {
        EXPECT_EQ(directory(), walk(stream, list.count() ? list.getOffset(static_cast<FChunkInfo*>(list.at(0))) : 0,
                                    list.getAlignment()));
    }
    FChunkInfo* entry(int32 index) const { return static_cast<FChunkInfo*>(list.at(index)); }
};

TEST(AudioFilesChunksInfo, IdentityDefaultsAndClone) {
    WaveChunkID data(fourCC("data"));
    const FChunkInfo empty;
    EXPECT_EQ(empty.getHeader(), nullptr);
    EXPECT_EQ(empty.getOffset(), 0);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_FALSE(empty.isFixed());

    FChunkInfo info(&data, 44, 1000);
    info.setFixed(true);
    EXPECT_STREQ(info.className(), "FChunkInfo");
    EXPECT_TRUE(info.isTypeOf("CmObject", true));
    EXPECT_TRUE(info.isTypeOf("FObject", true));
    EXPECT_FALSE(info.isTypeOf("CmObject", false));
    EXPECT_EQ(info.getMetaClass(), &CmObject::metaClassRecord);

    CmObject* copy = info.clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = dynamic_cast<FChunkInfo*>(copy);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getHeader(), &data);
    EXPECT_EQ(clone->getOffset(), 44);
    EXPECT_EQ(clone->getSize(), 1000);
    EXPECT_TRUE(clone->isFixed());
    EXPECT_FALSE(clone->equals(&info));
    copy->release();
}

TEST_F(AudioFilesChunksList, AddFindAndAccessors) {
    EXPECT_EQ(list.getOwnership(), CmContainer::kOwnOwning);
    EXPECT_EQ(list.usedEnd(), 0);
    EXPECT_EQ(list.add(nullptr, 0, 0), nullptr);

    FChunkInfo* fmt = list.add(headers.get("fmt "), 12, 16, true);
    FChunkInfo* note = list.add(headers.get("note"), 36, 5);
    list.add(headers.get("note"), 50, 2);
    ASSERT_NE(fmt, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(fmt->isFixed());
    EXPECT_FALSE(note->isFixed());
    EXPECT_EQ(note->getHeader(), headers.get("note"));

    WaveChunkID otherNote(fourCC("note"));
    EXPECT_EQ(list.find(&otherNote), note);
    EXPECT_EQ(list.find(headers.get("data")), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);

    EXPECT_EQ(list.headerLength(), 8);
    EXPECT_EQ(list.payloadPosition(note), 44);
    EXPECT_EQ(list.payloadSize(note), 5);
    EXPECT_EQ(list.chunkEnd(note), 49);
    EXPECT_EQ(list.alignedEnd(note), 50);
    EXPECT_EQ(list.alignedLength(note), 14);
    EXPECT_EQ(list.room(note), 6);
    EXPECT_EQ(list.getOffset(note), 36);
    EXPECT_EQ(list.alignUp(49), 50);
    EXPECT_EQ(list.alignUp(50), 50);
    EXPECT_EQ(list.usedEnd(), 60);
    EXPECT_FALSE(list.isFree(note));

    FChunkList unaligned(fake, 0);
    EXPECT_EQ(unaligned.getAlignment(), 1);
    EXPECT_EQ(unaligned.alignUp(49), 49);
    FChunkList fourAligned(fake, 4);
    EXPECT_EQ(fourAligned.alignUp(49), 52);
}

TEST_F(AudioFilesChunksList, HeaderThatCountsItselfInTheSize) {
    WideHeader filler('F');
    WideHeader data('D');
    FChunkList wide(&filler, 8);
    FChunkInfo* chunk = wide.add(&data, 40, 100);
    EXPECT_EQ(wide.headerLength(), 24);
    EXPECT_EQ(wide.payloadSize(chunk), 76);
    EXPECT_EQ(wide.payloadPosition(chunk), 64);
    EXPECT_EQ(wide.chunkEnd(chunk), 140);
    EXPECT_EQ(wide.alignedEnd(chunk), 144);
    // Cutting inside the content leaves a size field that still counts the header.
    wide.truncate(100);
    EXPECT_EQ(chunk->getSize(), 60);
    EXPECT_EQ(wide.payloadSize(chunk), 36);
    EXPECT_EQ(wide.usedEnd(), 100);
    // A size no file can hold stays within range and is cut to the file.
    chunk->setSize(std::numeric_limits<int64>::max());
    EXPECT_EQ(wide.usedEnd(), std::numeric_limits<int64>::max());
    wide.truncate(1000);
    EXPECT_EQ(chunk->getSize(), 960);
    EXPECT_EQ(wide.usedEnd(), 1000);
}

TEST_F(AudioFilesChunksList, TruncateShortensOrRemovesAtThePosition) {
    struct Case {
        int64 position;
        std::vector<Found> expected;
    };
    const std::vector<Found> all = {{"aaaa", 0, 10}, {"bbbb", 18, 20}, {"cccc", 46, 4}};
    const Case cases[] = {
        {58, all},
        {500, all},
        {54, {{"aaaa", 0, 10}, {"bbbb", 18, 20}, {"cccc", 46, 0}}},
        {50, {{"aaaa", 0, 10}, {"bbbb", 18, 20}}}, // inside the last header
        {40, {{"aaaa", 0, 10}, {"bbbb", 18, 14}}}, // inside the content
        {20, {{"aaaa", 0, 10}}},
        {0, {}},
    };
    for (const auto& c : cases) {
        FChunkList cut(fake, 2);
        fill(cut, headers, all);
        cut.truncate(c.position);
        EXPECT_EQ(directoryOf(cut), c.expected) << "at " << c.position;
    }
}

TEST_F(AudioFilesChunksList, FreeChunksBlanksEveryChunkOfTheKind) {
    const std::string before = build(stream, list, headers, {{"aaaa", 4}, {"bbbb", 3}, {"aaaa", 5}});
    list.freeChunks(&stream, headers.get("aaaa"));

    EXPECT_EQ(directory(), (std::vector<Found>{{"Fake", 0, 4}, {"bbbb", 12, 3}, {"Fake", 24, 5}}));
    std::string expected = before;
    expected.replace(0, 12, "Fake" + le32(4) + "    ");
    expected.replace(24, 13, "Fake" + le32(5) + "     ");
    EXPECT_EQ(bytesOf(stream), expected); // the pad byte behind the odd chunk stays zero
    EXPECT_EQ(list.find(headers.get("aaaa")), nullptr);
    EXPECT_EQ(list.find(fake), entry(0));
}

TEST_F(AudioFilesChunksList, FreeChunksSkipsAChunkItCannotReach) {
    SeekLimitedStream limited(10);
    setBytes(limited, build(stream, list, headers, {{"aaaa", 4}, {"aaaa", 4}}));
    const std::string before = bytesOf(limited);
    list.freeChunks(&limited, headers.get("aaaa"));
    EXPECT_EQ(directory(), (std::vector<Found>{{"Fake", 0, 4}, {"aaaa", 12, 4}}));
    EXPECT_EQ(bytesOf(limited).substr(12), before.substr(12));
}

TEST_F(AudioFilesChunksList, AllocateSplitsAFreeChunkWhenAHeaderFitsBehind) {
    // A free chunk of size 30 at offset 100: aligned end 138, room 30.
    const std::string before = build(stream, list, headers, {{"Fake", 30}}, 100);
    FMemoryStream data;
    data.writeRaw("0123456789", 10);

    FChunkInfo* chunk = list.allocate(&stream, headers.get("new "), &data);
    ASSERT_EQ(chunk, entry(0));
    EXPECT_EQ(directory(), (std::vector<Found>{{"new ", 100, 10}, {"Fake", 118, 12}}));
    EXPECT_TRUE(list.isFree(entry(1)));
    const std::string expected =
        before.substr(0, 100) + "new " + le32(10) + "0123456789" + "Fake" + le32(12) + std::string(12, ' ');
    EXPECT_EQ(bytesOf(stream), expected);
}

TEST_F(AudioFilesChunksList, AllocateKeepsTheWholeRoomWhenNoHeaderFitsBehind) {
    const std::string before = build(stream, list, headers, {{"Fake", 30}}, 100);
    FMemoryStream data;
    data.writeRaw("abcdefghijklmnopqrstuvwxy", 25);

    FChunkInfo* chunk = list.allocate(&stream, headers.get("new "), &data);
    ASSERT_EQ(chunk, entry(0));
    // The data ends at 133, padded to 134; the 4 bytes left are zeros and the chunk keeps size 30.
    EXPECT_EQ(directory(), (std::vector<Found>{{"new ", 100, 30}}));
    const std::string expected =
        before.substr(0, 100) + "new " + le32(30) + "abcdefghijklmnopqrstuvwxy" + std::string(5, '\0');
    EXPECT_EQ(bytesOf(stream), expected);
}

TEST_F(AudioFilesChunksList, AllocateIntoAnOddFreeChunkCoversDataThatTakesItsPadByte) {
    // aaaa@0, a free chunk of size 7 at 12 (room 8 with its pad byte), bbbb@28.
    const std::string before = build(stream, list, headers, {{"aaaa", 4}, {"Fake", 7}, {"bbbb", 4}});
    FMemoryStream data;
    data.writeRaw("12345678", 8);

    FChunkInfo* chunk = list.allocate(&stream, headers.get("new "), &data);
    ASSERT_EQ(chunk, entry(1));
    EXPECT_EQ(directory(), (std::vector<Found>{{"aaaa", 0, 4}, {"new ", 12, 8}, {"bbbb", 28, 4}}));
    EXPECT_EQ(bytesOf(stream), before.substr(0, 12) + "new " + le32(8) + "12345678" + before.substr(28));
    expectDirectoryIsTheFile();
}

TEST_F(AudioFilesChunksList, AllocateTakesTheBestFitFirstInFileOrderThenAppends) {
    build(stream, list, headers,
          {{"Fake", 40}, {"Fake", 20}, {"used", 4}, {"Fake", 20}, {"tail", 3}}); // ends at 127, stream 128
    ASSERT_EQ(stream.getSize(), 128);
    FMemoryStream sixteen;
    sixteen.writeRaw(std::string(16, 's').data(), 16);
    FMemoryStream thirty;
    thirty.writeRaw(std::string(30, 't').data(), 30);
    FMemoryStream fifty;
    fifty.writeRaw(std::string(50, 'f').data(), 50);

    // Rooms 40, 20, 20: 16 bytes go to the first of the two smallest.
    EXPECT_EQ(list.allocate(&stream, headers.get("s16 "), &sixteen), entry(1));
    EXPECT_EQ(list.allocate(&stream, headers.get("t30 "), &thirty), entry(0));
    // Nothing free holds 50 bytes and the last chunk is in use: behind it, after its pad byte.
    FChunkInfo* appended = list.allocate(&stream, headers.get("f50 "), &fifty);
    EXPECT_EQ(appended, entry(list.count() - 1));
    EXPECT_EQ(directory(), (std::vector<Found>{{"t30 ", 0, 30},
                                               {"Fake", 38, 2},
                                               {"s16 ", 48, 20},
                                               {"used", 76, 4},
                                               {"Fake", 88, 20},
                                               {"tail", 116, 3},
                                               {"f50 ", 128, 50}}));
    EXPECT_EQ(stream.getSize(), 186);
    EXPECT_EQ(list.usedEnd(), 186);
    expectDirectoryIsTheFile();
}

TEST_F(AudioFilesChunksList, AllocateReusesATrailingFreeChunkWhateverItsRoom) {
    build(stream, list, headers, {{"used", 4}, {"Fake", 2}});
    FMemoryStream data;
    data.writeRaw("odd", 3);
    FChunkInfo* chunk = list.allocate(&stream, headers.get("new "), &data);
    ASSERT_EQ(chunk, entry(1));
    EXPECT_EQ(directory(), (std::vector<Found>{{"used", 0, 4}, {"new ", 12, 3}}));
    EXPECT_EQ(bytesOf(stream).substr(12), "new " + le32(3) + "odd" + std::string(1, '\0'));
    expectDirectoryIsTheFile();
}

TEST_F(AudioFilesChunksList, AllocateInAnEmptyDirectoryGoesToTheEndOfTheStream) {
    setBytes(stream, "RIFF_");
    FMemoryStream data;
    data.writeRaw("abc", 3);
    FChunkInfo* chunk = list.allocate(&stream, headers.get("new "), &data);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(directory(), (std::vector<Found>{{"new ", 6, 3}}));
    EXPECT_EQ(bytesOf(stream), std::string("RIFF_\0new ", 10) + le32(3) + std::string("abc\0", 4));

    FMemoryStream empty;
    FChunkInfo* nothing = list.allocate(&stream, headers.get("nil "), &empty);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->getOffset(), 18);
    EXPECT_EQ(nothing->getSize(), 0);
    EXPECT_EQ(stream.getSize(), 26);
}

TEST_F(AudioFilesChunksList, AllocateRefusesBadArgumentsAndReportsStreamFailures) {
    build(stream, list, headers, {{"used", 4}, {"Fake", 30}});
    const std::string before = bytesOf(stream);
    FMemoryStream data;
    data.writeRaw("abcdef", 6);
    EXPECT_EQ(list.allocate(nullptr, headers.get("new "), &data), nullptr);
    EXPECT_EQ(list.allocate(&stream, nullptr, &data), nullptr);
    EXPECT_EQ(list.allocate(&stream, headers.get("new "), nullptr), nullptr);

    // A data stream whose size claims more bytes than it holds.
    FMemoryStream hollow;
    hollow.writeRaw("abcdef", 6);
    std::free(hollow.detachBuffer());
    EXPECT_EQ(hollow.getSize(), 6);
    EXPECT_EQ(list.allocate(&stream, headers.get("new "), &hollow), nullptr);
    EXPECT_EQ(bytesOf(stream), before);

    // The free chunk cannot be reached: null, the directory unchanged.
    SeekLimitedStream limited(8);
    setBytes(limited, before);
    EXPECT_EQ(list.allocate(&limited, headers.get("new "), &data), nullptr);
    EXPECT_TRUE(list.isFree(entry(1)));
    EXPECT_EQ(bytesOf(limited), before);

    // A stream that cannot grow: writing behind the last chunk fails.
    FChunkList full(fake, 2);
    std::string block = before.substr(0, 12) + std::string(8, 'x');
    FMemoryStream fixed(block.data(), int64(block.size()));
    full.add(headers.get("used"), 0, 4);
    EXPECT_EQ(full.allocate(&fixed, headers.get("new "), &data), nullptr);
}

TEST_F(AudioFilesChunksList, CompactMergesAdjacentFreeChunks) {
    const std::string before = build(stream, list, headers, {{"Fake", 10}, {"Fake", 20}});
    EXPECT_TRUE(list.compact(&stream));
    EXPECT_EQ(directory(), (std::vector<Found>{{"Fake", 0, 38}}));
    std::string expected = before;
    expected.replace(4, 4, le32(38));
    expected.replace(18, 8, std::string(8, ' '));
    EXPECT_EQ(bytesOf(stream), expected);

    // Three in a row merge into one; free chunks with a gap between them do not.
    FChunkList three(fake, 2);
    build(stream, three, headers, {{"Fake", 10}, {"Fake", 20}, {"Fake", 4}});
    EXPECT_EQ(three.mergeFree(&stream), 1);
    EXPECT_EQ(directoryOf(three), (std::vector<Found>{{"Fake", 0, 50}}));
    EXPECT_EQ(three.mergeFree(&stream), 0);

    FChunkList apart(fake, 2);
    apart.add(fake, 0, 10);
    apart.add(fake, 20, 10);
    EXPECT_EQ(apart.mergeFree(&stream), 0);
    EXPECT_EQ(apart.moveDown(&stream), 0);
    EXPECT_EQ(apart.count(), 2);
}

TEST_F(AudioFilesChunksList, CompactMovesRunsDownUpToAFixedChunk) {
    const std::string before = build(
        stream, list, headers, {{"aaaa", 4}, {"Fake", 7}, {"bbbb", 3}, {"cccc", 4}, {"dddd", 4, true}, {"eeee", 2}});
    // aaaa@0 Fake@12 (odd) bbbb@28 cccc@40 dddd@52 (fixed) eeee@64
    EXPECT_TRUE(list.compact(&stream));
    EXPECT_EQ(
        directory(),
        (std::vector<Found>{
            {"aaaa", 0, 4}, {"bbbb", 12, 3}, {"cccc", 24, 4}, {"Fake", 36, 7}, {"dddd", 52, 4}, {"eeee", 64, 2}}));
    std::string expected = before;
    expected.replace(12, 24, before.substr(28, 24));
    // The moved free chunk gets blank content and a zero pad byte (where the run's last byte was).
    expected.replace(36, 16, "Fake" + le32(7) + std::string(7, ' ') + std::string(1, '\0'));
    EXPECT_EQ(bytesOf(stream), expected);
    EXPECT_TRUE(entry(4)->isFixed());
}

TEST_F(AudioFilesChunksList, CompactGathersScatteredFreeSpaceAtTheEnd) {
    const std::string before =
        build(stream, list, headers, {{"aaaa", 4}, {"Fake", 8}, {"bbbb", 3}, {"Fake", 4}, {"cccc", 4}});
    // aaaa@0 Fake@12 bbbb@28 Fake@40 cccc@52, end 64
    EXPECT_TRUE(list.compact(&stream));
    EXPECT_EQ(directory(), (std::vector<Found>{{"aaaa", 0, 4}, {"bbbb", 12, 3}, {"cccc", 24, 4}, {"Fake", 36, 20}}));
    EXPECT_EQ(stream.getSize(), 64);
    const std::string after = bytesOf(stream);
    EXPECT_EQ(after.substr(12, 12), before.substr(28, 12));
    EXPECT_EQ(after.substr(24, 12), before.substr(52, 12));
    EXPECT_EQ(after.substr(36), "Fake" + le32(20) + std::string(20, ' '));
    expectDirectoryIsTheFile();
}

TEST_F(AudioFilesChunksList, CompactMovesALastChunkWhosePadByteTheStreamLacks) {
    const std::string before = build(stream, list, headers, {{"aaaa", 4}, {"Fake", 8}, {"bbbb", 3}});
    // aaaa@0 Fake@12 bbbb@28, which ends at 39: the file ends there, without the pad byte.
    setBytes(stream, before.substr(0, 39));
    EXPECT_TRUE(list.compact(&stream));
    EXPECT_EQ(directory(), (std::vector<Found>{{"aaaa", 0, 4}, {"bbbb", 12, 3}, {"Fake", 24, 8}}));
    const std::string after = bytesOf(stream);
    EXPECT_EQ(after.substr(12, 11), before.substr(28, 11));
    EXPECT_EQ(after.substr(24), "Fake" + le32(8) + std::string(8, ' '));
    expectDirectoryIsTheFile();

    // A chunk whose own bytes are missing is still refused, nothing written.
    FChunkList cut(fake, 2);
    FMemoryStream shorter;
    build(shorter, cut, headers, {{"aaaa", 4}, {"Fake", 8}, {"bbbb", 3}});
    setBytes(shorter, before.substr(0, 38));
    EXPECT_FALSE(cut.compact(&shorter));
    EXPECT_EQ(bytesOf(shorter), before.substr(0, 38));
}

TEST_F(AudioFilesChunksList, CompactReportsStreamFailures) {
    build(stream, list, headers, {{"aaaa", 4}, {"Fake", 8}, {"bbbb", 3}});
    SeekLimitedStream limited(20);
    setBytes(limited, bytesOf(stream));
    const std::string before = bytesOf(limited);
    EXPECT_FALSE(list.compact(&limited));
    EXPECT_EQ(bytesOf(limited), before);
    EXPECT_EQ(list.moveDown(&limited), -1);
    EXPECT_EQ(list.moveDown(nullptr), -1);
    EXPECT_EQ(list.mergeFree(nullptr), -1);
}

TEST_F(AudioFilesChunksList, TrimTrailingFreeOnlyCutsFileStreams) {
    build(stream, list, headers, {{"aaaa", 4}, {"Fake", 8}});
    list.trimTrailingFree(&stream);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(stream.getSize(), 28);

    FileStreamStandIn file;
    setBytes(file, bytesOf(stream));
    list.trimTrailingFree(&file);
    EXPECT_EQ(directory(), (std::vector<Found>{{"aaaa", 0, 4}}));
    EXPECT_EQ(file.getSize(), 12);
    // The last chunk in use now: nothing more to cut.
    list.trimTrailingFree(&file);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(file.getSize(), 12);
}

// --- A wave file made by sox, with chunks added and listed by Python's chunk reader ---

using TestSupport::readFile;

std::vector<Found> expectedChunks() {
    std::ifstream in(std::string(KR_TEST_DATA_DIR) + "/chunks/tests/data/chunks_expected.txt");
    std::vector<Found> found;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 5) continue;
        Found chunk{line.substr(0, 4)};
        std::istringstream(line.substr(5)) >> chunk.offset >> chunk.size;
        found.push_back(chunk);
    }
    return found;
}

class AudioFilesChunksWave : public AudioFilesChunksList {
protected:
    void SetUp() override {
        original = readFile(std::string(KR_TEST_DATA_DIR) + "/chunks/tests/data/chunks.wav");
        ASSERT_EQ(original.size(), 4242u);
        ASSERT_EQ(original.substr(0, 4), "RIFF");
        ASSERT_EQ(original.substr(8, 4), "WAVE");
        setBytes(stream, original);
    }
    // The directory of the file's chunks as the wave handler keeps it: format and samples fixed.
    void readDirectory(FStream& from) { fill(list, headers, walk(from, 12, 2), {"fmt ", "data"}); }
    // Content of the first chunk with the id in the original file.
    std::string originalContent(const std::string& id) {
        FMemoryStream copy;
        setBytes(copy, original);
        for (const auto& chunk : walk(copy, 12, 2))
            if (chunk.id == id) return original.substr(size_t(chunk.offset + 8), size_t(chunk.size));
        return {};
    }
    std::string contentNow(const FChunkInfo* chunk) const {
        return bytesOf(stream).substr(size_t(list.payloadPosition(chunk)), size_t(list.payloadSize(chunk)));
    }

    std::string original;
};

TEST_F(AudioFilesChunksWave, DirectoryMatchesPythonsChunkReader) {
    const std::vector<Found> expected = expectedChunks();
    ASSERT_EQ(expected.size(), 6u);
    readDirectory(stream);
    EXPECT_EQ(directory(), expected);
    EXPECT_EQ(list.usedEnd(), int64(original.size()));

    FChunkInfo* cue = list.find(headers.get("cue "));
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(list.payloadPosition(cue), 138);
    EXPECT_EQ(list.payloadSize(cue), 28);
    FChunkInfo* ixml = list.find(headers.get("iXML"));
    ASSERT_NE(ixml, nullptr);
    EXPECT_EQ(list.chunkEnd(ixml), 129);
    EXPECT_EQ(list.alignedEnd(ixml), 130); // the odd chunk's pad byte
    EXPECT_TRUE(list.find(headers.get("data"))->isFixed());

    list.truncate(int64(original.size()));
    EXPECT_EQ(directory(), expected);
}

TEST_F(AudioFilesChunksWave, FreeCompactAndAllocateKeepTheFileWalkable) {
    readDirectory(stream);
    const std::string data = originalContent("data");
    const std::string cue = originalContent("cue ");
    ASSERT_EQ(data.size(), 4000u);

    // The odd-sized metadata chunk becomes free; compaction moves the cue chunk down in front of it, up
    // to the fixed sample data.
    list.freeChunks(&stream, headers.get("iXML"));
    expectDirectoryIsTheFile();
    ASSERT_TRUE(list.compact(&stream));
    EXPECT_EQ(directory(), (std::vector<Found>{{"fmt ", 12, 16},
                                               {"LIST", 36, 40},
                                               {"cue ", 84, 28},
                                               {"Fake", 120, 37},
                                               {"data", 166, 4000},
                                               {"smpl", 4174, 60}}));
    expectDirectoryIsTheFile();
    EXPECT_EQ(contentNow(list.find(headers.get("cue "))), cue);
    EXPECT_EQ(contentNow(list.find(headers.get("data"))), data);
    EXPECT_EQ(stream.getSize(), int64(original.size()));

    // New metadata: a small chunk takes the free space and leaves a free rest, a large one and an odd
    // one go behind the last chunk.
    FMemoryStream xml;
    xml.writeRaw("<BWFXML></BWFXML>\n\n\n", 20);
    FChunkInfo* newXml = list.allocate(&stream, headers.get("iXML"), &xml);
    ASSERT_NE(newXml, nullptr);
    EXPECT_EQ(newXml->getOffset(), 120);
    FMemoryStream info;
    const std::string infoBytes = contentOf(3, 100);
    info.writeRaw(infoBytes.data(), 100);
    ASSERT_NE(list.allocate(&stream, headers.get("LIST"), &info), nullptr);
    FMemoryStream odd;
    odd.writeRaw("hello world", 11); // more than the free rest holds
    ASSERT_NE(list.allocate(&stream, headers.get("note"), &odd), nullptr);

    EXPECT_EQ(directory(), (std::vector<Found>{{"fmt ", 12, 16},
                                               {"LIST", 36, 40},
                                               {"cue ", 84, 28},
                                               {"iXML", 120, 20},
                                               {"Fake", 148, 10},
                                               {"data", 166, 4000},
                                               {"smpl", 4174, 60},
                                               {"LIST", 4242, 100},
                                               {"note", 4350, 11}}));
    EXPECT_EQ(list.usedEnd(), 4369);
    EXPECT_EQ(stream.getSize(), 4370); // with the zero pad byte
    EXPECT_EQ(bytesOf(stream).back(), '\0');
    expectDirectoryIsTheFile();
    EXPECT_EQ(contentNow(newXml), "<BWFXML></BWFXML>\n\n\n");
    EXPECT_EQ(contentNow(list.find(headers.get("data"))), data);
    EXPECT_EQ(contentNow(list.find(headers.get("smpl"))), originalContent("smpl"));
}

TEST_F(AudioFilesChunksWave, SizesRunningPastTheEndAreRefusedOrCut) {
    // The cue chunk claims far more bytes than the file holds: the walk ends there.
    std::string corrupt = original;
    corrupt.replace(134, 4, le32(0x00FFFFF0));
    setBytes(stream, corrupt);
    readDirectory(stream);
    ASSERT_EQ(list.count(), 4);
    list.freeChunks(&stream, headers.get("iXML"));
    const std::string freed = bytesOf(stream);

    // Moving the cue chunk would read past the end of the stream: refused, nothing written.
    EXPECT_FALSE(list.compact(&stream));
    EXPECT_EQ(bytesOf(stream), freed);

    // Cut at the stream's size, the chunk ends at the end of the file and can move.
    list.truncate(stream.getSize());
    EXPECT_EQ(list.find(headers.get("cue "))->getSize(), int64(corrupt.size()) - 138);
    EXPECT_EQ(list.usedEnd(), stream.getSize());
    ASSERT_TRUE(list.compact(&stream));
    EXPECT_EQ(stream.getSize(), int64(corrupt.size()));
    EXPECT_EQ(bytesOf(stream).substr(84, corrupt.size() - 130), corrupt.substr(130));
    EXPECT_EQ(directory().back(), (Found{"Fake", int64(corrupt.size()) - 46, 37}));
}

TEST_F(AudioFilesChunksWave, TruncatedFileIsCutBeforeItIsChanged) {
    struct Case {
        size_t length;
        Found expectedTail;
    };
    const Case cases[] = {
        {4200, {"smpl", 4174, 18}},  // inside the content of the last chunk
        {4178, {"data", 166, 4000}}, // inside the last header: not even read
        {4182, {"smpl", 4174, 0}},   // header read whole, no content left
        {100, {"iXML", 84, 8}},
    };
    for (const auto& c : cases) {
        FChunkList cut(fake, 2);
        FMemoryStream file;
        setBytes(file, original.substr(0, c.length));
        fill(cut, headers, walk(file, 12, 2), {"fmt ", "data"});
        cut.truncate(file.getSize());
        EXPECT_EQ(directoryOf(cut).back(), c.expectedTail) << c.length;
        EXPECT_LE(cut.usedEnd(), file.getSize()) << c.length;
        // Freeing every chunk touches only bytes that are there.
        for (const char* id : {"fmt ", "LIST", "iXML", "cue ", "data", "smpl"})
            cut.freeChunks(&file, headers.get(id));
        EXPECT_EQ(file.getSize(), int64(c.length));
        EXPECT_TRUE(cut.compact(&file)) << c.length;
        EXPECT_EQ(file.getSize(), int64(c.length));
    }
}

} // namespace
} // namespace Korvane
