// Access streams over real wave files made by sox: frames read through the block cache and the plain stream
// equal sox's own raw decode, and frames written through a plain stream read back in sox.
#include "base/audiofiles/access/audiofileaccessstream.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/core/text/fstring.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using TestSupport::hasProgram;
using TestSupport::readFile;
using TestSupport::run;
using TestSupport::TemporaryFolder;

struct FileDeleter {
    void operator()(AudioFile* file) const { file->release(); }
};
using FilePtr = std::unique_ptr<AudioFile, FileDeleter>;

FilePtr openFile(const std::string& path, bool forWriting = false) {
    WaveFileHandler::registerWaveType(); // the start-up procedure does not run in tests
    String text;
    text.assignFromUtf8(path.c_str());
    auto* native = new FNPath(text, FPath::kFile);
    FilePtr file(new AudioFile(native, forWriting));
    native->release();
    return file;
}

struct AccessDeleter {
    void operator()(AudioAccessStream* access) const {
        access->closeStream();
        access->releaseStream();
    }
};
using AccessPtr = std::unique_ptr<AudioAccessStream, AccessDeleter>;

// Every frame of the file through an access stream of the mode, in reads of an odd count.
std::string readAll(AudioFile& file, int32 mode, bool& blockStream) {
    AccessPtr access(file.createReadStream(mode));
    if (!access) return "<no stream>";
    blockStream = dynamic_cast<AudioBlockAccessStream*>(access.get()) != nullptr;
    const int32 frameSize = file.getFrameSize();
    access->seekFrame(0);
    std::string frames;
    std::vector<char> buffer(static_cast<size_t>(frameSize) * 3001);
    for (;;) {
        const int32 got = access->readFrames(3001, buffer.data());
        if (got <= 0) break;
        frames.append(buffer.data(), static_cast<size_t>(got) * frameSize);
    }
    return frames;
}

TEST(AfAccessWave, FramesEqualSoxDecodeThroughBothStreams) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string wav = folder.file("tone.wav");
    const std::string raw = folder.file("tone.raw");
    // 24-bit stereo, 3 s: about 864 KB of frames, so the block stream crosses several block borders.
    ASSERT_TRUE(
        run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", wav, "synth", "3", "sine", "440", "sine", "660"}));
    ASSERT_TRUE(run({"sox", wav, "-t", "raw", raw}));
    const std::string expected = readFile(raw);
    ASSERT_EQ(expected.size(), 48000u * 3 * 6);

    const std::string before = readFile(wav);
    FilePtr file = openFile(wav);
    bool block = false;
    const std::string viaBlocks =
        readAll(*file, FFileSystem::kOpenRead | FFileSystem::kShareRead | FFileSystem::kUnbuffered, block);
    EXPECT_TRUE(block);
    EXPECT_TRUE(viaBlocks == expected) << viaBlocks.size();
    const std::string plain = readAll(*file, FFileSystem::kOpenRead | FFileSystem::kShareRead, block);
    EXPECT_FALSE(block);
    EXPECT_TRUE(plain == expected) << plain.size();
    file.reset();
    EXPECT_TRUE(readFile(wav) == before); // reading never writes
}

TEST(AfAccessWave, FramesWrittenInPiecesReadBackInSox) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder;
    const std::string wav = folder.file("written.wav");
    const std::string raw = folder.file("written.raw");
    std::string frames(4 * 10007, '\0');
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    {
        FilePtr file = openFile(wav, true);
        file->setSampleFormat(1);
        file->setSampleSize(16);
        file->setChannelCount(2);
        file->setSampleRate(44100.0f);
        AccessPtr access(file->createWriteStream(FFileSystem::kOpenRead | FFileSystem::kOpenWrite));
        ASSERT_NE(access, nullptr);
        ASSERT_EQ(access->writeFrames(7, frames.data()), 7);
        ASSERT_EQ(access->writeFrames(10000, frames.data() + 4 * 7), 10000);
        EXPECT_EQ(file->getFrameCount(), 10007);
        // closing rewrites the header with the final frame count
    }
    ASSERT_TRUE(run({"sox", wav, "-t", "raw", raw}));
    EXPECT_TRUE(readFile(raw) == frames) << readFile(raw).size();
}

} // namespace
} // namespace Korvane
