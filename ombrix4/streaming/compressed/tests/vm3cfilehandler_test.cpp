// Compressed sample files through the audio-file model: writing through an access stream, the header it
// leaves, reading frames back block by block, positioning, refused headers and the sample-stream decoder.
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/core/streams/ffiletype.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/os/tests/temporaryfolder.h"
#include "ombrix4/streaming/compressed/vm3cfileaccessstream.h"
#include "ombrix4/streaming/compressed/vm3cfilehandler.h"
#include "ombrix4/streaming/compressed/vm3codec.h"
#include "ombrix4/streaming/samplestream/compressedsamplestreaminfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace Korvane;
using namespace Ombrix;
using TestSupport::TemporaryFolder;

namespace {

FNPath* nativePath(const std::string& name) {
    return new FNPath(String(name.c_str()), FPath::kFile);
}

// A tone with some noise, so that blocks code to different sizes.
std::vector<int16> testFrames(int32 frames, int32 channels) {
    std::vector<int16> samples(static_cast<size_t>(frames) * channels);
    uint32 noise = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        const double tone = 9000.0 * std::sin(0.05 * static_cast<double>(i / channels) + (i % channels));
        samples[i] = static_cast<int16>(tone + static_cast<int16>(noise >> 16) / 64);
    }
    return samples;
}

// Writes the frames to a new file through the audio-file model and closes it.
void writeFile(const std::string& name, const std::vector<int16>& samples, int32 channels, float rate) {
    FNPath* path = nativePath(name);
    AudioFile file(path, true);
    path->release();
    if (!file.getHandler()) file.setHandler(new VM3CFileHandler(&file));
    file.setChannelCount(channels);
    file.setSampleSize(16);
    file.setSampleRate(rate);
    AudioAccessStream* access = file.createWriteStream(FFileSystem::kOpenWrite);
    ASSERT_NE(access, nullptr);
    const int32 frames = static_cast<int32>(samples.size() / channels);
    const int32 first = frames / 2;
    ASSERT_EQ(access->writeFrames(first, samples.data()), first);
    ASSERT_EQ(access->writeFrames(frames - first, samples.data() + static_cast<size_t>(first) * channels),
              frames - first);
    access->closeStream();
    access->releaseStream();
}

VM3CHeader readHeaderBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8> bytes(kVM3HeaderSize);
    in.read(reinterpret_cast<char*>(bytes.data()), kVM3HeaderSize);
    VM3CHeader header;
    vm3ReadHeader(bytes.data(), header);
    return header;
}

class VM3CFileTest : public ::testing::Test {
protected:
    void SetUp() override { VM3CFileHandler::registerVM3CType(); }
    TemporaryFolder folder;
};

} // namespace

TEST_F(VM3CFileTest, WrittenStereoFileReadsBackBitForBitWithItsHeader) {
    const std::string name = folder.file("stereo.vm3c");
    const std::vector<int16> samples = testFrames(300, 2);
    writeFile(name, samples, 2, 48000.0f);

    const VM3CHeader header = readHeaderBytes(name);
    EXPECT_EQ(header.frameCount, 300u);
    EXPECT_EQ(header.sampleRate, 48000u);
    EXPECT_EQ(header.channelCount, 2);
    EXPECT_EQ(header.bitsPerSample, 16);
    EXPECT_EQ(header.framesPerBlock, 128u);
    EXPECT_EQ(static_cast<int64>(header.dataSize), static_cast<int64>(std::filesystem::file_size(name)) - 420);
    uint32 blocks = 0;
    for (const VM3CRunEntry& run : header.table)
        blocks += run.blockCount;
    EXPECT_EQ(blocks, 3u);

    FNPath* path = nativePath(name);
    AudioFile file(path);
    path->release();
    ASSERT_TRUE(file.ensureHeader());
    ASSERT_NE(dynamic_cast<VM3CFileHandler*>(file.getHandler()), nullptr) << "found by its type";
    EXPECT_EQ(file.getChannelCount(), 2);
    EXPECT_EQ(file.getSampleRate(), 48000.0f);
    EXPECT_EQ(file.getFrameCount(), 300);
    AudioAccessStream* reader = file.createReadStream(FFileSystem::kOpenRead);
    ASSERT_NE(reader, nullptr);
    std::vector<int16> back(samples.size());
    EXPECT_EQ(reader->readFrames(300, back.data()), 300);
    EXPECT_EQ(back, samples);
    // Frames in the middle of a block, after a jump back.
    EXPECT_EQ(reader->seekFrame(130), 130);
    std::vector<int16> part(2 * 10);
    EXPECT_EQ(reader->readFrames(10, part.data()), 10);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), samples.begin() + 2 * 130));
    reader->releaseStream();
}

// 129 frames take two blocks: the second holds one frame and 127 frames of silence; the data ends at
// frame 256.
TEST_F(VM3CFileTest, PartialLastBlockReadsAsSilenceAndNothingComesAfterIt) {
    const std::string name = folder.file("mono.vm3c");
    const std::vector<int16> samples = testFrames(129, 1);
    writeFile(name, samples, 1, 44100.0f);
    EXPECT_EQ(readHeaderBytes(name).frameCount, 129u);

    FNPath* path = nativePath(name);
    AudioFile file(path);
    path->release();
    ASSERT_TRUE(file.ensureHeader());
    EXPECT_EQ(file.getFrameCount(), 129);
    AudioAccessStream* reader = file.createReadStream(FFileSystem::kOpenRead);
    ASSERT_NE(reader, nullptr);
    std::vector<int16> back(130, 7);
    EXPECT_EQ(reader->readFrames(130, back.data()), 130);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), back.begin()));
    EXPECT_EQ(back[129], 0);
    EXPECT_EQ(reader->seekFrame(256), 256);
    EXPECT_EQ(reader->readFrames(10, back.data()), 0);
    EXPECT_EQ(reader->seekFrame(128), 128);
    EXPECT_EQ(reader->readFrames(200, back.data()), 128) << "the rest of the last block, then nothing";
    EXPECT_EQ(back[0], samples[128]);
    // Outside the data the decoder cannot go: the position stays.
    EXPECT_EQ(reader->seekFrame(1000), 256);
    reader->releaseStream();
}

// Header checks: each damaged header is refused and the file has no frames to read.
TEST_F(VM3CFileTest, DamagedHeadersAreRefused) {
    const std::string good = folder.file("good.vm3c");
    writeFile(good, testFrames(300, 1), 1, 44100.0f);
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8> bytes;
        size_t keep; // bytes of the file kept (0: all)
    } cases[] = {
        {"second version word 0x10001", 12, {0x01, 0x00, 0x01, 0x00}, 0},
        {"first version word", 8, {0x00, 0x00, 0x02, 0x00}, 0},
        {"magic", 0, {'X'}, 0},
        {"header size", 4, {0xA5, 0x01}, 0},
        {"frames per block", 20, {0x00, 0x01}, 0},
        {"short header", 0, {}, 419},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = folder.file(std::string("damaged-") + std::to_string(&c - cases) + ".vm3c");
        std::vector<char> bytes = original;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            bytes[c.offset + i] = static_cast<char>(c.bytes[i]);
        if (c.keep) bytes.resize(c.keep);
        std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

        FNPath* path = nativePath(name);
        AudioFile file(path);
        path->release();
        if (!file.getHandler()) file.setHandler(new VM3CFileHandler(&file));
        file.ensureHeader();
        EXPECT_TRUE(file.hasState(AudioFile::kUnreadable));
        AudioAccessStream* reader = file.createReadStream(FFileSystem::kOpenRead);
        EXPECT_EQ(reader, nullptr);
        if (reader) reader->releaseStream();
    }
}

TEST_F(VM3CFileTest, StreamsRefuseWhatTheirModeDoesNotAllow) {
    const std::string name = folder.file("modes.vm3c");
    const std::vector<int16> samples = testFrames(200, 1);
    writeFile(name, samples, 1, 44100.0f);
    FNPath* path = nativePath(name);
    AudioFile file(path);
    path->release();
    ASSERT_TRUE(file.ensureHeader());
    auto* handler = dynamic_cast<VM3CFileHandler*>(file.getHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->createReadStream(FFileSystem::kOpenRead | FFileSystem::kOpenWrite), nullptr);
    AudioAccessStream* reader = file.createReadStream(FFileSystem::kOpenRead);
    ASSERT_NE(reader, nullptr);
    EXPECT_LT(reader->writeFrames(1, samples.data()), 0);
    EXPECT_EQ(reader->readFrames(0, nullptr), 0);
    reader->releaseStream();

    // A file of 24-bit frames cannot be coded: no stream, no file.
    const std::string wide = folder.file("wide.vm3c");
    FNPath* widePath = nativePath(wide);
    AudioFile wideFile(widePath, true);
    widePath->release();
    wideFile.setHandler(new VM3CFileHandler(&wideFile));
    wideFile.setChannelCount(1);
    wideFile.setSampleSize(24);
    EXPECT_EQ(wideFile.createWriteStream(FFileSystem::kOpenWrite), nullptr);
    EXPECT_FALSE(std::filesystem::exists(wide));
}

// A writer that is never closed leaves the first header: a table without blocks, no frames to read.
TEST_F(VM3CFileTest, UnclosedWriterLeavesAFileOfNoBlocks) {
    const std::string name = folder.file("unclosed.vm3c");
    {
        FNPath* path = nativePath(name);
        AudioFile file(path, true);
        path->release();
        file.setHandler(new VM3CFileHandler(&file));
        file.setChannelCount(1);
        file.setSampleSize(16);
        AudioAccessStream* access = file.createWriteStream(FFileSystem::kOpenWrite);
        ASSERT_NE(access, nullptr);
        const std::vector<int16> samples = testFrames(256, 1);
        EXPECT_EQ(access->writeFrames(256, samples.data()), 256);
        // The blocks are held by the encoder; the file has its first header only.
        EXPECT_EQ(std::filesystem::file_size(name), 420u);
        access->releaseStream();
    }
    const VM3CHeader header = readHeaderBytes(name);
    EXPECT_EQ(header.table[0].blockCount, 0);
}

TEST_F(VM3CFileTest, SampleStreamDecoderDecodesTheFileBlocks) {
    const std::string name = folder.file("decoder.vm3c");
    const std::vector<int16> samples = testFrames(300, 2);
    writeFile(name, samples, 2, 44100.0f);
    FNPath* path = nativePath(name);
    AudioFile file(path);
    path->release();
    ASSERT_TRUE(file.ensureHeader());
    ICompressedSampleStreamInfoCreator* creator = nullptr;
    ASSERT_EQ(file.getHandler()->queryInterface(ICompressedSampleStreamInfoCreator::iid.toTUID(),
                                                reinterpret_cast<void**>(&creator)),
              kResultOk);
    std::unique_ptr<ICompressedSampleStreamInfo> info(creator->createSampleStreamInfo());
    creator->release();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getFramesPerBlock(), 128);

    std::ifstream in(name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32 size = 0;
    // The file's data offset is 0: block positions count from the start of the file.
    const int64 position = info->getBlockPosition(128 + 4, &size);
    ASSERT_GT(position, 419);
    EXPECT_EQ(info->getBlockStartFrame(position), 128);
    ASSERT_LE(position + size, static_cast<int64>(bytes.size()));
    std::vector<float> out(2 * 16);
    ASSERT_TRUE(
        info->decodeBlock(reinterpret_cast<const uint8*>(bytes.data() + position), size, out.data(), 4, 16, -1));
    for (int32 i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(out[i], samples[2 * (128 + 4) + i] / 32768.0f) << i;
}

TEST(VM3CFileType, TypeAndClass) {
    VM3CFileHandler::registerVM3CType();
    const FFileType& type = VM3CFileHandler::fileType();
    EXPECT_EQ(FFileType::findByText(ConstString("vm3c")), &type);
    EXPECT_EQ(FFileType::findByText(ConstString("audio/x-vm3c")), &type);
    auto* handler = new VM3CFileHandler;
    EXPECT_STREQ(handler->className(), "VM3CFileHandler");
    for (const char* name : {"VM3CFileHandler", "AudioFileHandler", "CmObject", "FObject"})
        EXPECT_TRUE(handler->isTypeOf(name)) << name;
    auto* copy = static_cast<VM3CFileHandler*>(handler->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(&copy->getHeader(), &handler->getHeader());
    EXPECT_EQ(copy->getHeader().magic, handler->getHeader().magic);
    copy->release();
    handler->release();
}
