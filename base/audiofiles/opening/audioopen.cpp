// Getting from a path to audio: opening files and clips, copying and reading frames, checksums, and whole
// text and XML attribute files.
#include "base/audiofiles/opening/audioopen.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/text/fstring.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/streams/fbufferedstream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Korvane {

namespace {

// Read with headers and frames, sharing reads.
constexpr int32 kReadMode = 5;
constexpr int32 kWriteMode = 2;
constexpr int32 kPiece = 65536;
// Text files from this size on are not read.
constexpr int64 kMaxTextSize = 0x10000000;
// The largest copy buffer copyFramesTo allocates, whatever the channel count claims.
constexpr int64 kMaxCopyBuffer = 64 << 20;

FFileSystem& fileSystem() {
    return FNFileSystem::instance();
}

// An opened stream or null (a file stream that did not open is closed at once).
FStream* openForReading(FPath* path, int32 mode = kReadMode) {
    if (!path) return nullptr;
    FStream* stream = fileSystem().openStream(path, mode);
    if (!stream) return nullptr;
    if (stream->isTypeOf(FFileStream::staticClassName(), true) && !static_cast<FFileStream*>(stream)->isOpen()) {
        fileSystem().closeStream(stream);
        return nullptr;
    }
    return stream;
}

FStream* openForWriting(FPath* path) {
    if (!path) return nullptr;
    FStream* stream = fileSystem().createStream(path, kWriteMode);
    if (!stream) return nullptr;
    if (stream->isTypeOf(FFileStream::staticClassName(), true) && !static_cast<FFileStream*>(stream)->isOpen()) {
        fileSystem().closeStream(stream);
        return nullptr;
    }
    return stream;
}

// Gives the path the type its content shows; false when the content is unknown or cannot be read.
bool retypeByContent(FPath* path) {
    FStream* stream = openForReading(path);
    if (!stream) return false;
    const FFileType* detected = FFileType::detectStreamType(stream);
    if (detected) path->setFileType(*detected);
    fileSystem().closeStream(stream);
    return detected != nullptr;
}

// Ends an access stream made for one operation.
void endAccess(AudioAccessStream* stream) {
    if (!stream) return;
    stream->closeStream();
    stream->releaseStream();
}

uint32 crcOf(uint32 running, const uint8* bytes, size_t count) {
    if (count == 0) return running;
    return static_cast<uint32>(crc32(running, bytes, static_cast<uInt>(count)));
}

// A path object of a file from a path text (one reference for the caller).
FNPath* filePath(const ConstString& text) {
    return new (std::nothrow) FNPath(text, FNPath::kFile);
}

} // namespace

AudioFile* openAudioFile(FPath* path, bool forWriting) {
    auto* file = new (std::nothrow) AudioFile(path, forWriting);
    if (!file) return nullptr;
    if (forWriting || file->isValid()) return file;
    file->release();
    if (!retypeByContent(path)) return nullptr;
    return new (std::nothrow) AudioFile(path, forWriting);
}

PAudioClip* openAudioClip(FPath* path) {
    auto* clip = new (std::nothrow) PAudioClip(path);
    if (!clip) return nullptr;
    AudioFile* file = clip->getAudioFile();
    if (!file || file->isValid()) return clip;
    clip->release();
    if (!retypeByContent(path)) return nullptr;
    return new (std::nothrow) PAudioClip(path);
}

int32 copyFramesTo(AudioFile* source, int64 first, int64 end, AudioFile* target, int32 bits, float rate,
                   int32 selector) {
    if (!source || !target || first < 0 || end < first) return -1;
    AudioAccessStream* reader = source->createReadStream(kReadMode);
    if (!reader) return -1;
    if (reader->seekFrame(first) != first) {
        endAccess(reader);
        return -1;
    }
    const int32 channels = source->getChannelCount();
    const int32 sampleBytes = (source->getSampleSize() + 7) / 8;
    // The selected channel must exist, and the frames must be whole packed samples for the channel
    // picking below to find them.
    if (channels <= 0 || sampleBytes <= 0 || selector >= channels || source->getFrameSize() != channels * sampleBytes) {
        endAccess(reader);
        return -1;
    }
    const int32 outChannels = selector == -2 ? std::min(channels, 2) : selector < 0 ? channels : 1;

    target->setSampleFormat(bits == 32 ? 2 : bits == 8 ? 0 : 1);
    target->setChannelCount(outChannels);
    target->setSampleSize(bits);
    target->setSampleRate(rate);
    IAudioStreamAccessor* writer = target->createWriter();
    if (!writer || !writer->hasSource()) {
        if (writer) writer->release();
        endAccess(reader);
        return -1;
    }
    writer->setSampleRate(source->getSampleRate());
    writer->setSampleSize(source->getSampleSize());
    writer->setChannelCount(outChannels);
    // Packed frames: 24-bit samples would otherwise be taken for 24 bits in wider containers.
    writer->setFrameSize(outChannels * sampleBytes);
    writer->setByteOrder(source->getByteOrder());
    writer->setSampleFormat(source->getSampleFormat());
    writer->setFrameFormat(source->getFrameFormat());

    const int64 inFrame = static_cast<int64>(channels) * sampleBytes;
    const int64 outFrame = static_cast<int64>(outChannels) * sampleBytes;
    const int64 channelOffset = selector >= 0 ? static_cast<int64>(selector) * sampleBytes : 0;
    const int64 chunkFrames = std::max<int64>(1, std::min<int64>(kPiece, kMaxCopyBuffer / inFrame));
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[static_cast<size_t>(inFrame * chunkFrames)]);
    bool failed = !buffer;
    for (int64 position = first; !failed && position < end;) {
        auto frames = static_cast<int32>(std::min(chunkFrames, end - position));
        int32 got = reader->readFrames(frames, buffer.get());
        if (got < frames) {
            failed = true;
            break;
        }
        if (outFrame < inFrame) {
            for (int32 i = 0; i < got; ++i)
                std::memmove(buffer.get() + i * outFrame, buffer.get() + i * inFrame + channelOffset,
                             static_cast<size_t>(outFrame));
        }
        if (writer->writeFrames(got, buffer.get(), false) < 0) failed = true;
        position += got;
    }
    if (!failed) writer->writeFrames(0, nullptr, true);
    endAccess(reader);
    writer->release();
    return failed ? -1 : 0;
}

int32 readFloatFrames(AudioFile* file, int64 first, int32 count, float* buffer, int32 channels) {
    if (!file || !buffer || first < 0 || count < 0 || channels <= 0) return 0;
    AudioAccessStream* reader = file->createReadStream(kReadMode);
    if (!reader) return 0;
    auto* accessor = new (std::nothrow) AudioAccessor(reader, false, true);
    if (!accessor) {
        endAccess(reader);
        return 0;
    }
    int32 result = 0;
    if (accessor->hasSource()) {
        accessor->setSampleRate(file->getSampleRate());
        accessor->setSampleSize(32);
        accessor->setChannelCount(channels);
        accessor->setFrameSize(4 * channels);
        accessor->setByteOrder(0);
        accessor->setSampleFormat(2);
        accessor->setFrameFormat(0);
        if (accessor->seekFrame(first) == first) result = std::max(0, accessor->readFrames(count, buffer));
    }
    accessor->release();
    return result;
}

uint32 computeFileChecksum(FPath* path) {
    FStream* stream = openForReading(path);
    if (!stream) return 0;
    uint32 crc = 0xFFFFFFFFu;
    {
        FBufferedStream buffered(stream, kPiece);
        std::vector<uint8> piece(kPiece);
        for (;;) {
            int64 got = buffered.readRaw(piece.data(), kPiece);
            if (got <= 0) break;
            crc = crcOf(crc, piece.data(), static_cast<size_t>(got));
        }
    }
    fileSystem().closeStream(stream);
    return crc;
}

uint32 computeAudioChecksum(FPath* path) {
    auto* clip = new (std::nothrow) PAudioClip(path);
    if (!clip) return kAudioChecksumFailed;
    AudioStream* stream = clip->getStream();
    IAudioStreamAccessor* accessor = stream ? stream->createAccessor() : nullptr;
    uint32 result = kAudioChecksumFailed;
    if (accessor && accessor->hasSource()) {
        const int32 frameBytes = stream->getChannelCount() * stream->getSampleSize() / 8;
        const int64 total = clip->getFrameCount();
        if (frameBytes > 0 && accessor->seekFrame(0) == 0) {
            const int32 pieceFrames = std::max(1, kPiece / frameBytes);
            // The accessor delivers frames of its own size; the buffer holds whichever is wider.
            const int64 bufferFrameBytes = std::max(frameBytes, accessor->getFrameSize());
            std::vector<uint8> piece(static_cast<size_t>(bufferFrameBytes * pieceFrames));
            uint32 crc = 0xFFFFFFFFu;
            bool failed = false;
            for (int64 done = 0; done < total;) {
                auto frames = static_cast<int32>(std::min<int64>(pieceFrames, total - done));
                int32 got = accessor->readFrames(frames, piece.data());
                if (got < frames) {
                    failed = true;
                    break;
                }
                crc = crcOf(crc, piece.data(), static_cast<size_t>(frameBytes) * static_cast<size_t>(got));
                done += got;
            }
            if (!failed) result = crc;
        }
    }
    if (accessor) accessor->release();
    clip->release();
    return result;
}

String readTextFile(FPath* path) {
    String text;
    FStream* stream = openForReading(path);
    if (!stream) return text;
    int64 size = stream->seek(0, FStreamer::kSeekEnd);
    if (size >= 0 && size < kMaxTextSize && stream->seek(0, FStreamer::kSeekSet) == 0) {
        std::unique_ptr<char8[]> bytes(new (std::nothrow) char8[static_cast<size_t>(size) + 1]);
        if (bytes) {
            bytes[static_cast<size_t>(size)] = 0;
            int64 got = size > 0 ? stream->readRaw(bytes.get(), size) : 0;
            if (got == size) text.assignFrom8(bytes.get());
        }
    }
    fileSystem().closeStream(stream);
    return text;
}

bool writeTextFile(FPath* path, const String& text) {
    FStream* stream = openForWriting(path);
    if (!stream) return false;
    String wide(text);
    wide.toWideString();
    const char16* units = wide.text16();
    static const char16 kEmpty[1] = {0};
    bool written = stream->writeMarkedText(units ? units : kEmpty);
    fileSystem().closeStream(stream);
    return written;
}

bool loadXmlAttributes(FPath* path, const char8* rootName, FAttributes& attributes) {
    FStream* stream = openForReading(path);
    if (!stream) return false;
    bool result;
    {
        XmlAttributesArchive archive(stream, 0);
        result = archive.readAttributes(rootName, attributes);
    }
    fileSystem().closeStream(stream);
    return result;
}

bool saveXmlAttributes(FPath* path, const char8* rootName, FAttributes& attributes) {
    FStream* stream = openForWriting(path);
    if (!stream) return false;
    bool result;
    {
        XmlAttributesArchive archive(stream, 1);
        result = archive.writeAttributes(rootName, attributes);
    }
    fileSystem().closeStream(stream);
    return result;
}

bool loadXmlAttributes(const ConstString& pathText, const char8* rootName, FAttributes& attributes) {
    FNPath* path = filePath(pathText);
    if (!path) return false;
    bool result = loadXmlAttributes(path, rootName, attributes);
    path->release();
    return result;
}

bool saveXmlAttributes(const ConstString& pathText, const char8* rootName, FAttributes& attributes) {
    FNPath* path = filePath(pathText);
    if (!path) return false;
    bool result = saveXmlAttributes(path, rootName, attributes);
    path->release();
    return result;
}

} // namespace Korvane
