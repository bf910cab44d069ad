// The file stream: raw operations on a real file, size changes, the first-error record, unbuffered modes,
// clones and its identity.
#include "base/io/files/ffilestream.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <vector>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

constexpr int32 kRead = FFileSystem::kOpenRead;
constexpr int32 kWrite = FFileSystem::kOpenWrite;
constexpr int32 kReadShared = FFileSystem::kOpenRead | FFileSystem::kShareRead;

class IoFileStream : public ::testing::Test {
protected:
    // A stream from the native file system; the test closes it through the file system.
    FFileStream* create(const fs::path& file, int32 mode) {
        FNPath path = nativePath(file);
        return asFileStream(native.createStream(&path, mode));
    }
    FFileStream* open(const fs::path& file, int32 mode) {
        FNPath path = nativePath(file);
        return asFileStream(native.openStream(&path, mode));
    }

    FNFileSystem& native = FNFileSystem::instance();
    TemporaryFolder folder;
};

TEST_F(IoFileStream, StreamFromTheRegistryHasNoFile) {
    FObject* object = ClassFactory::instance()->createInstanceByName("FFileStream");
    ASSERT_NE(object, nullptr);
    FFileStream* stream = asFileStream(object);
    ASSERT_EQ(stream, object);
    EXPECT_EQ(stream->getMode(), 0);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_EQ(stream->getPath(), nullptr);

    std::array<char, 4> buffer{'k', 'e', 'e', 'p'};
    EXPECT_EQ(stream->readRaw(buffer.data(), 4), 0);
    EXPECT_EQ(std::string(buffer.data(), 4), "keep");
    EXPECT_EQ(stream->seek(0, FStream::kSeekSet), -1);
    EXPECT_EQ(stream->getError(true), EBADF);
    object->release(); // no file to close, no path to release

    FMemoryStream memory;
    EXPECT_EQ(asFileStream(&memory), nullptr);
    EXPECT_EQ(asFileStream(nullptr), nullptr);
}

TEST_F(IoFileStream, WritesReadsSeeksAndSizes) {
    const fs::path file = folder / "data.bin";
    FFileStream* stream = create(file, kRead | kWrite);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isOpen());
    EXPECT_EQ(fullText(*stream->getPath()), file.string());
    EXPECT_TRUE(stream->isEndOfFile());

    std::vector<uint8> bytes(300);
    std::iota(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(stream->writeRaw(bytes.data(), 300), 300);
    EXPECT_EQ(stream->tell(), 300);
    EXPECT_EQ(stream->getSize(), 300);

    // Seek modes: from the start, from the current position, from the end.
    EXPECT_EQ(stream->seek(10, FStream::kSeekSet), 10);
    EXPECT_EQ(stream->seek(5, FStream::kSeekCurrent), 15);
    EXPECT_EQ(stream->seek(-20, FStream::kSeekEnd), 280);
    EXPECT_FALSE(stream->isEndOfFile());
    uint8 tail[40] = {};
    EXPECT_EQ(stream->readRaw(tail, 40), 20); // a partial transfer answers its count
    EXPECT_EQ(tail[0], 280 % 256);
    EXPECT_EQ(tail[19], 299 % 256);
    EXPECT_TRUE(stream->isEndOfFile());
    EXPECT_EQ(stream->readRaw(tail, 40), 0);
    EXPECT_FALSE(stream->hasError()); // the end of the file is no error

    stream->reset();
    EXPECT_EQ(stream->tell(), 0);
    int32 value = 0;
    EXPECT_TRUE(stream->readInt32(value));
    EXPECT_EQ(value, 0x03020100);

    // The size interface and the byte-stream interface reach the same file.
    IPtr<ISizeableStream> sizeable;
    sizeable.queryFrom(static_cast<FStream*>(stream));
    ASSERT_TRUE(sizeable);
    int64 size = 0;
    EXPECT_EQ(sizeable->getSize(&size), kResultOk);
    EXPECT_EQ(size, 300);
    IPtr<IBStream> bytesInterface;
    bytesInterface.queryFrom(static_cast<FStream*>(stream));
    ASSERT_TRUE(bytesInterface);
    int64 position = -1;
    EXPECT_EQ(bytesInterface->seek(0, FStream::kSeekEnd, &position), kResultOk);
    EXPECT_EQ(position, 300);
    int32 written = 0;
    EXPECT_EQ(bytesInterface->write("end", 3, &written), kResultOk);
    EXPECT_EQ(written, 3);

    EXPECT_TRUE(native.closeStream(stream));
    EXPECT_EQ(fs::file_size(file), 303u);
    EXPECT_EQ(readFile(file).substr(300), "end");
}

TEST_F(IoFileStream, SetSizeCutsAndExtendsAndKeepsThePosition) {
    FFileStream* stream = create(folder / "size.bin", kRead | kWrite);
    ASSERT_NE(stream, nullptr);
    const std::string text(100, 'a');
    ASSERT_EQ(stream->writeRaw(text.data(), 100), 100);

    // Shorter than the position: the position stays beyond the new end and reads find nothing.
    EXPECT_EQ(stream->setSize(40), kResultOk);
    EXPECT_EQ(stream->tell(), 100);
    EXPECT_EQ(stream->getSize(), 40);
    char byte = 0;
    EXPECT_EQ(stream->readRaw(&byte, 1), 0);

    // Longer: the new bytes read as zero.
    EXPECT_EQ(stream->setSize(64), kResultOk);
    EXPECT_EQ(stream->getSize(), 64);
    ASSERT_EQ(stream->seek(40, FStream::kSeekSet), 40);
    ASSERT_EQ(stream->readRaw(&byte, 1), 1);
    EXPECT_EQ(byte, 0);

    // A size the file cannot be moved to is recorded and changes nothing.
    EXPECT_EQ(stream->setSize(-5), kResultOk);
    EXPECT_EQ(stream->getError(true), EINVAL);
    EXPECT_EQ(stream->getSize(), 64);
    EXPECT_EQ(stream->tell(), 41);
    native.closeStream(stream);
}

TEST_F(IoFileStream, KeepsTheFirstErrorUntilCleared) {
    const fs::path file = folder / "errors.bin";
    writeFile(file, "content");
    FFileStream* stream = open(file, kRead);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->hasError());
    String text;
    stream->getErrorText(text);
    EXPECT_TRUE(text.equals8("No error occurred."));

    EXPECT_EQ(stream->writeRaw("x", 1), 0); // opened for reading only
    EXPECT_EQ(stream->getError(true), EBADF);
    EXPECT_EQ(stream->seek(-1000, FStream::kSeekSet), -1);
    EXPECT_EQ(stream->getError(true), EBADF); // the first one stays
    EXPECT_EQ(stream->getError(), FNFileSystem::kErrorGeneral);
    text = String();
    stream->getErrorText(text);
    EXPECT_FALSE(text.isEmpty());

    stream->clearError();
    EXPECT_FALSE(stream->hasError());
    EXPECT_EQ(stream->seek(-1000, FStream::kSeekCurrent), -1);
    EXPECT_EQ(stream->getError(true), EINVAL);
    EXPECT_EQ(stream->setError(0), 0);
    EXPECT_EQ(stream->setError(EIO), EIO);
    EXPECT_EQ(stream->getError(true), EINVAL);

    // Counts of 0 or less reach no file call and record nothing.
    stream->clearError();
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(stream->readRaw(buffer, -1), 0);
    EXPECT_EQ(stream->readRaw(buffer, 0), 0);
    EXPECT_EQ(stream->writeRaw(buffer, -7), 0);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_FALSE(stream->hasError());
    native.closeStream(stream);
}

TEST_F(IoFileStream, UnbufferedModes) {
    const fs::path file = folder / "unbuffered.bin";

    // Created for unbuffered writing: a sector size, while writes of any length at any offset go through,
    // and the size counts what was written without moving the position.
    FFileStream* writer = create(file, kWrite | FFileSystem::kUnbuffered);
    ASSERT_NE(writer, nullptr);
    const uint32 sector = writer->getSectorSize();
    EXPECT_GT(sector, 0u);
    EXPECT_EQ(sector & (sector - 1), 0u); // a power of two
    std::vector<char> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(writer->writeRaw(data.data(), 1001), 1001);
    EXPECT_EQ(writer->seek(3, FStream::kSeekSet), 3);
    EXPECT_EQ(writer->writeRaw(data.data() + 3, 4997), 4997);
    EXPECT_EQ(writer->seek(17, FStream::kSeekSet), 17);
    EXPECT_EQ(writer->getSize(), 5000);
    EXPECT_EQ(writer->tell(), 17);
    native.closeStream(writer);

    // Opened for unbuffered reading: the sector size; aligned transfers and unaligned ones both deliver.
    FFileStream* reader = open(file, kRead | FFileSystem::kUnbuffered);
    ASSERT_NE(reader, nullptr);
    const uint32 readSector = reader->getSectorSize();
    ASSERT_GT(readSector, 0u);
    std::vector<char> aligned(readSector * 2 + readSector);
    char* block = aligned.data() + (readSector - reinterpret_cast<uintptr_t>(aligned.data()) % readSector);
    EXPECT_EQ(reader->readRaw(block, readSector), readSector);
    EXPECT_EQ(std::memcmp(block, data.data(), readSector), 0);
    char odd[11];
    EXPECT_EQ(reader->readRaw(odd, 11), 11);
    EXPECT_EQ(std::memcmp(odd, data.data() + readSector, 11), 0);
    EXPECT_FALSE(reader->hasError());
    native.closeStream(reader);

    // Opened for unbuffered writing: write-through, no sector size.
    FFileStream* through = open(file, kWrite | FFileSystem::kUnbuffered);
    ASSERT_NE(through, nullptr);
    EXPECT_EQ(through->getSectorSize(), 0u);
    EXPECT_EQ(through->writeRaw("abc", 3), 3);
    native.closeStream(through);
    EXPECT_EQ(readFile(file).substr(0, 3), "abc");

    // Without kUnbuffered there is no sector size.
    FFileStream* plain = open(file, kReadShared);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getSectorSize(), 0u);
    plain->flush(); // read-only: nothing to write out
    EXPECT_FALSE(plain->hasError());
    native.closeStream(plain);
}

TEST_F(IoFileStream, CloneSharesTheOpenFile) {
    const fs::path file = folder / "clone.txt";
    writeFile(file, "0123456789");
    FFileStream* stream = open(file, kReadShared);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->seek(2, FStream::kSeekSet), 2);

    auto* copy = asFileStream(static_cast<FObject*>(stream->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isOpen());
    EXPECT_EQ(copy->getPath(), stream->getPath());
    EXPECT_EQ(copy->getMode(), stream->getMode());
    char byte = 0;
    ASSERT_EQ(copy->readRaw(&byte, 1), 1);
    EXPECT_EQ(byte, '2');
    EXPECT_EQ(stream->tell(), 3); // one position for both

    // Each closes its own handle: the copy still reads after the original went back.
    native.closeStream(stream);
    ASSERT_EQ(copy->readRaw(&byte, 1), 1);
    EXPECT_EQ(byte, '3');
    copy->release(); // closes the last handle
}

TEST_F(IoFileStream, ClosedStreamFailsLikeARefusedCall) {
    const fs::path file = folder / "closed.txt";
    writeFile(file, "abc");
    FFileStream* stream = open(file, kReadShared);
    ASSERT_NE(stream, nullptr);
    stream->addRef();
    native.closeStream(stream); // the caller's reference goes; the test keeps one
    EXPECT_FALSE(stream->isOpen());
    char byte;
    EXPECT_EQ(stream->readRaw(&byte, 1), 0);
    EXPECT_EQ(stream->tell(), -1);
    EXPECT_EQ(stream->getError(true), EBADF);
    stream->release();
}

} // namespace
} // namespace Korvane
