#include "ombrix4/engine/zoneops/samplefilefacts.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/io/paths/fnpath.h"
#include "base/os/tests/temporaryfolder.h"
#include "ombrix4/streaming/compressed/vm3cfilehandler.h"
#include "ombrix4/streaming/samplestream/compressedsamplestreaminfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace Ombrix {
namespace {

SampleFileFacts sampleFacts() {
    SampleFileFacts facts;
    facts.modificationTime = 0x01020304;
    facts.creationTime = 0x05060708;
    facts.fileSize = 0x1112131415161718ull;
    facts.sampleFormat = 1;
    facts.flags = 1;
    facts.channelCount = 2;
    facts.bytesPerSample = 3;
    facts.sampleRate = 48000.0f;
    facts.frameCount = 123456789;
    facts.dataOffset = 44;
    facts.archiveOffset = 4096;
    return facts;
}

bool sameStoredBytes(const SampleFileFacts& a, const SampleFileFacts& b) {
    uint8 left[SampleFileFacts::kStoredSize];
    uint8 right[SampleFileFacts::kStoredSize];
    storeFactsBlock(a, left);
    storeFactsBlock(b, right);
    return std::memcmp(left, right, sizeof left) == 0;
}

TEST(SampleFileFacts, SwappingTwiceRestoresEveryField) {
    const SampleFileFacts original = sampleFacts();
    SampleFileFacts facts = original;
    swapFactsByteOrder(facts);
    EXPECT_EQ(facts.modificationTime, 0x04030201u);
    EXPECT_EQ(facts.fileSize, 0x1817161514131211ull);
    EXPECT_EQ(facts.channelCount, 0x02000000u);
    EXPECT_EQ(facts.dataOffset, 44ll << 56);
    swapFactsByteOrder(facts);
    EXPECT_TRUE(sameStoredBytes(facts, original));
}

TEST(SampleFileFacts, SameFileLooksOnlyAtTimeStampAndSize) {
    const SampleFileFacts a = sampleFacts();
    SampleFileFacts b;
    b.modificationTime = a.modificationTime;
    b.fileSize = a.fileSize;
    EXPECT_TRUE(isSameFile(a, b));
    b.creationTime = 99; // a different creation time alone does not matter
    EXPECT_TRUE(isSameFile(a, b));
    b.fileSize += 1;
    EXPECT_FALSE(isSameFile(a, b));
    b.fileSize = a.fileSize;
    b.modificationTime += 1;
    EXPECT_FALSE(isSameFile(a, b));
}

TEST(SampleFileFacts, ValidityNeedsASizeAndAKnownDataOffset) {
    struct Case {
        uint64 size;
        int64 offset;
        bool valid;
    };
    for (const Case& c : {Case{1, 0, true}, Case{0, 0, false}, Case{10, -1, false}, Case{10, 44, true}}) {
        SampleFileFacts facts;
        facts.fileSize = c.size;
        facts.dataOffset = c.offset;
        EXPECT_EQ(areFactsValid(facts), c.valid) << c.size << " " << c.offset;
    }
}

TEST(SampleFileFacts, ExtraBlockIsOwnedCopiedAndFreed) {
    SampleFileFacts facts = sampleFacts();
    const uint8 block[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(setFactsExtra(facts, block, 5));
    EXPECT_EQ(facts.extraSize, 5);
    ASSERT_NE(facts.extra, nullptr);
    EXPECT_EQ(std::memcmp(facts.extra, block, 5), 0);

    // A compressed source hands its block over as a copy.
    setCompressedKind(facts, 1);
    EXPECT_EQ(facts.compressedKind(), 1u);
    SampleFileFacts copy;
    copyFacts(copy, facts);
    ASSERT_NE(copy.extra, nullptr);
    EXPECT_NE(copy.extra, facts.extra);
    EXPECT_EQ(copy.extraSize, 5);
    EXPECT_EQ(std::memcmp(copy.extra, block, 5), 0);

    // An uncompressed source leaves the destination's own block (and its size).
    SampleFileFacts plain = sampleFacts();
    plain.extraSize = 77;
    copyFacts(copy, plain);
    EXPECT_EQ(copy.compressedKind(), 0u);
    ASSERT_NE(copy.extra, nullptr);
    EXPECT_EQ(copy.extraSize, 5);

    ASSERT_TRUE(setFactsExtra(copy, nullptr, 0));
    EXPECT_EQ(copy.extra, nullptr);
    EXPECT_EQ(copy.extraSize, 0);

    clearFacts(facts);
    EXPECT_EQ(facts.extra, nullptr);
    EXPECT_TRUE(sameStoredBytes(facts, SampleFileFacts()));
}

TEST(SampleFileFacts, FlagSettersTouchOnlyTheirBits) {
    SampleFileFacts facts;
    facts.flags = 0xFFFFFFE0u | 2u;
    setByteOrderFlag(facts, 1);
    EXPECT_EQ(facts.flags, 0xFFFFFFE0u | 3u);
    setByteOrderFlag(facts, 2);
    EXPECT_EQ(facts.flags, 0xFFFFFFE0u | 2u);
    setCompressedKind(facts, 7 + 8);
    EXPECT_EQ(facts.compressedKind(), 7u);
    EXPECT_EQ(facts.flags & 3u, 2u);
    setCompressedKind(facts, 0);
    EXPECT_EQ(facts.flags, 0xFFFFFFE0u | 2u);
}

// An audio file opened from a copy of a file in the tree, with one reference for the caller.
Korvane::AudioFile* openCopy(const Korvane::TestSupport::TemporaryFolder& folder, const char* source,
                             const char* name) {
    const std::string target = folder.file(name);
    std::filesystem::copy_file(source, target);
    auto* path = new Korvane::FNPath(Korvane::String(target.c_str()), Korvane::FPath::kFile);
    auto* file = new Korvane::AudioFile(path);
    path->release();
    EXPECT_TRUE(file->ensureHeader());
    return file;
}

TEST(SampleFileFacts, FilledFromAPlainAudioFile) {
    Korvane::WaveFileHandler::registerWaveType();
    Korvane::TestSupport::TemporaryFolder folder;
    Korvane::AudioFile* file =
        openCopy(folder, KR_SOURCE_DIR "/base/audiofiles/opening/tests/data/sine24.wav", "sine24.wav");
    SampleFileFacts facts = sampleFacts(); // every field is replaced
    ASSERT_TRUE(fillFactsFromAudioFile(facts, file));
    EXPECT_EQ(facts.fileSize, std::filesystem::file_size(folder.file("sine24.wav")));
    EXPECT_NE(facts.modificationTime, 0u);
    EXPECT_EQ(facts.sampleFormat, 1u);
    EXPECT_EQ(facts.flags, 0u); // little-endian, uncompressed
    EXPECT_EQ(facts.channelCount, 2u);
    EXPECT_EQ(facts.bytesPerSample, 3u);
    EXPECT_EQ(facts.sampleRate, 48000.0f);
    EXPECT_EQ(facts.frameCount, 2400);
    EXPECT_EQ(facts.dataOffset, -1);
    EXPECT_EQ(facts.archiveOffset, 0);
    EXPECT_EQ(facts.extra, nullptr);
    EXPECT_EQ(compressedInfoOf(static_cast<Korvane::FUnknown*>(file->getHandler())), nullptr);
    file->release();

    EXPECT_FALSE(fillFactsFromAudioFile(facts, nullptr));
    EXPECT_EQ(facts.fileSize, 0u);
    EXPECT_EQ(compressedInfoOf(nullptr), nullptr);
}

TEST(SampleFileFacts, FilledFromACompressedAudioFileWithItsDecoderBlock) {
    VM3CFileHandler::registerVM3CType();
    Korvane::TestSupport::TemporaryFolder folder;
    Korvane::AudioFile* file =
        openCopy(folder, KR_SOURCE_DIR "/ombrix4/streaming/compressed/fuzz/corpus/vm3c/stereo_ramp", "ramp.vm3c");
    ASSERT_NE(dynamic_cast<VM3CFileHandler*>(file->getHandler()), nullptr);
    ICompressedSampleStreamInfoCreator* creator = compressedInfoOf(static_cast<Korvane::FUnknown*>(file->getHandler()));
    ASSERT_NE(creator, nullptr);
    creator->release();
    SampleFileFacts facts;
    ASSERT_TRUE(fillFactsFromAudioFile(facts, file));
    EXPECT_NE(facts.compressedKind(), 0u);
    EXPECT_GT(facts.extraSize, 0);
    EXPECT_NE(facts.extra, nullptr);
    EXPECT_EQ(facts.channelCount, 2u);
    EXPECT_EQ(facts.bytesPerSample, 2u);
    EXPECT_EQ(facts.frameCount, file->getFrameCount());
    EXPECT_EQ(facts.fileSize, std::filesystem::file_size(folder.file("ramp.vm3c")));
    file->release();
}

} // namespace
} // namespace Ombrix
