#include "ombrix4/streaming/compressed/vm3cfilehandler.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/streams/fblockstream.h"
#include "base/core/text/translatedtext.h"
#include "ombrix4/streaming/compressed/vm3cfileaccessstream.h"
#include "ombrix4/streaming/compressed/vm3csamplestreaminfo.h"
#include "ombrix4/streaming/compressed/vm3decoderstream.h"
#include "ombrix4/streaming/compressed/vm3encoderstream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Ombrix {

using namespace Korvane;
namespace Keys = AudioFileKeys;

KR_IMPLEMENT_CMOBJECT(VM3CFileHandler, AudioFileHandler)

namespace {

// Attribute flags of format values and of the frame layout, as the other handlers set them.
constexpr int32 kFormatFlags = 2;
constexpr int32 kLayoutFlags = 1;
constexpr int64 kMaxFrames = static_cast<int64>(kVM3MaxRuns) * 0xFFFF * kVM3FramesPerBlock;

TranslatableText typeDescription{u"VM3 Audio File"};

FFileType& vm3cType() {
    static FFileType* type = new FFileType("VM3 Audio File", "VM3C", "vm3c", "vm3c", "audio/x-vm3c");
    return *type; // lives for the whole process, as registered types must
}

AudioFileHandler* createVM3CHandler(AudioFile* file) {
    return new (std::nothrow) VM3CFileHandler(file);
}

OneTimeProcedure vm3cStartup(true, &VM3CFileHandler::registerVM3CType, "VM3CFileHandler", 50);

int64 intOf(const KrMedia::PAttributes& set, const char8* key, int64 fallback) {
    int64 value = 0;
    if (set.getInt(key, value)) return value;
    double real = 0;
    return set.getFloat(key, real) ? static_cast<int64>(std::clamp(real, -9.0e18, 9.0e18)) : fallback;
}

double numberOf(const KrMedia::PAttributes& set, const char8* key, double fallback) {
    double value = 0;
    if (set.getFloat(key, value)) return value;
    int64 whole = 0;
    return set.getInt(key, whole) ? static_cast<double>(whole) : fallback;
}

template <class T> T clampTo(int64 value) {
    return static_cast<T>(std::clamp<int64>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

} // namespace

// ---- Construction ----

VM3CFileHandler::VM3CFileHandler(AudioFile* file) : AudioFileHandler(file) {
    vm3InitHeader(header);
}

VM3CFileHandler::VM3CFileHandler(const VM3CFileHandler& other)
    : AudioFileHandler(other), ICompressedSampleStreamInfoCreator(), header(other.header), index(other.index) {}

VM3CFileHandler::~VM3CFileHandler() = default;

tresult VM3CFileHandler::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ICompressedSampleStreamInfoCreator)
    return AudioFileHandler::queryInterface(queryIid, obj);
}

// ---- File type ----

const FFileType& VM3CFileHandler::fileType() {
    return vm3cType();
}

const FFileType* VM3CFileHandler::detectFileType(const uint8* bytes, int32 count) {
    // The magic ('C' '3' 'M' 'V') and the header size 420, both little-endian.
    static constexpr uint8 kStart[8] = {'C', '3', 'M', 'V', 0xA4, 0x01, 0x00, 0x00};
    if (!bytes || count < static_cast<int32>(sizeof kStart)) return nullptr;
    return std::memcmp(bytes, kStart, sizeof kStart) == 0 ? &vm3cType() : nullptr;
}

bool VM3CFileHandler::registerVM3CType() {
    static bool done = false;
    if (done) return true;
    done = true;
    FFileType& type = vm3cType();
    type.setName(String(translatedText(typeDescription)));
    FFileType::registerType(&type);
    FFileType::addDetector(&VM3CFileHandler::detectFileType);
    AudioFileHandler::registerHandler(&type, &createVM3CHandler, nullptr, kRegistrationFlags);
    return true;
}

// ---- Streams ----

AudioAccessStream* VM3CFileHandler::createReadStream(int32 mode) {
    if (!file || (mode & FFileSystem::kOpenWrite) || index.isEmpty()) return nullptr;
    // The access stream's frames are the decoder's: 16-bit samples of the index's channels.
    int64 frameSize = 0;
    if (!file->getIntAttribute(Keys::kFrameSize, frameSize) || frameSize != 2 * index.getChannelCount()) return nullptr;
    FStream* source = openFileStream(mode & ~FFileSystem::kUnbuffered);
    if (!source) return nullptr;
    auto* decoder = new VM3DecoderStream(source, index);
    source->release(); // the decoder holds the file stream now
    auto* blocks = new FBlockStream(false, decoder, static_cast<uint32>(kVM3FramesPerBlock * frameSize));
    decoder->release();
    return new VM3CFileAccessStream(file, blocks, VM3CFileAccessStream::kReadMode);
}

AudioAccessStream* VM3CFileHandler::createWriteStream(int32 mode) {
    if (!file) return nullptr;
    // The encoder codes 16-bit integer little-endian frames: any other layout would be coded as garbage.
    const KrMedia::PAttributes& set = file->attributeSet();
    const int64 channels = intOf(set, Keys::kChannels, 0);
    if (channels < 1 || channels > kVM3MaxChannels || intOf(set, Keys::kSampleSize, 16) != 16 ||
        intOf(set, Keys::kFrameSize, 2 * channels) != 2 * channels || intOf(set, Keys::kSampleFormat, 1) != 1 ||
        intOf(set, Keys::kByteOrder, 0) != 0)
        return nullptr;
    FStream* target = openWriteFileStream(mode);
    if (!target) return nullptr;
    auto* encoder = new VM3EncoderStream(target, static_cast<int32>(channels));
    target->release(); // the encoder holds the file stream now
    auto* blocks = new FBlockStream(true, encoder, static_cast<uint32>(kVM3FramesPerBlock * 2 * channels));
    encoder->release();
    return new VM3CFileAccessStream(file, blocks, VM3CFileAccessStream::kWriteMode);
}

// ---- Header ----

bool VM3CFileHandler::parseHeader(FStream* stream) {
    if (!file || !stream) return false;
    const int64 fileSize = stream->seek(0, FStreamer::kSeekEnd);
    if (stream->seek(0, FStreamer::kSeekSet) != 0) return false;
    uint8 bytes[kVM3HeaderSize];
    int64 got = 0;
    while (got < kVM3HeaderSize) {
        const int64 n = stream->readRaw(bytes + got, kVM3HeaderSize - got);
        if (n <= 0) break;
        got += n;
    }
    if (got != kVM3HeaderSize) return false;
    VM3CHeader read;
    vm3ReadHeader(bytes, read);
    VM3DecoderInfo checked;
    if (vm3CheckHeader(read, fileSize, checked)) return false;
    header = read;
    index = checked;
    stream->byteOrder = FStreamer::kLittleEndian;

    KrMedia::PAttributes& set = file->attributeSet();
    const int32 channels = index.getChannelCount();
    set.setInt(Keys::kByteOrder, 0, kLayoutFlags);
    set.setInt(Keys::kFrameFormat, 0, kLayoutFlags);
    file->setChannelCount(channels);
    set.setInt(Keys::kChannels, channels, kFormatFlags);
    // The decoder always delivers 16-bit samples, whatever the header's bits-per-sample field says.
    set.setInt(Keys::kSampleSize, 16, kFormatFlags);
    set.setInt(Keys::kFrameSize, 2 * channels, kLayoutFlags);
    set.setFloat(Keys::kSampleRate, static_cast<double>(header.sampleRate), kFormatFlags);
    set.setInt(Keys::kSampleFormat, 1, kLayoutFlags);
    set.setInt(Keys::kFrameCount, header.frameCount, kFormatFlags);
    // The frames are coded: they cannot be read from the file in place.
    setPlainFrames(false);
    return true;
}

bool VM3CFileHandler::writeHeader(FStream* stream) {
    VM3CHeader fresh;
    vm3InitHeader(fresh);
    return writeHeader(stream, fresh);
}

bool VM3CFileHandler::writeHeader(FStream* stream, VM3CHeader& out) {
    if (!file || !stream) return false;
    const KrMedia::PAttributes& set = file->attributeSet();
    out.frameCount = clampTo<uint32>(intOf(set, Keys::kFrameCount, 0));
    const double rate = numberOf(set, Keys::kSampleRate, 44100.0);
    out.sampleRate = rate > 0 ? static_cast<uint32>(std::min(rate, 4294967295.0)) : 0;
    out.bitsPerSample = 16;
    out.channelCount = clampTo<uint16>(intOf(set, Keys::kChannels, 0));
    out.framesPerBlock = kVM3FramesPerBlock;
    const int64 end = stream->seek(0, FStreamer::kSeekEnd);
    out.dataSize = clampTo<uint32>(end - kVM3HeaderSize);
    if (stream->seek(0, FStreamer::kSeekSet) != 0) return false;
    uint8 bytes[kVM3HeaderSize];
    vm3WriteHeader(out, bytes);
    return stream->writeRaw(bytes, kVM3HeaderSize) == kVM3HeaderSize;
}

bool VM3CFileHandler::rewriteHeader(FStream* stream) {
    auto* blocks = dynamic_cast<FBlockStream*>(stream);
    auto* encoder = blocks ? dynamic_cast<VM3EncoderStream*>(blocks->getSource()) : nullptr;
    if (!file || !encoder) return false;
    // The last partial block is padded and coded, then every block goes to the file.
    blocks->flush();
    FStream* target = encoder->getTarget();
    if (!encoder->hasWrittenData() || !target) return false;
    VM3CHeader fresh;
    vm3InitHeader(fresh);
    const auto& runs = encoder->getRuns();
    for (size_t i = 0; i < runs.size() && i < static_cast<size_t>(kVM3MaxRuns); ++i) {
        fresh.table[i].blockSize = static_cast<uint16>(runs[i].blockSize);
        fresh.table[i].blockCount = static_cast<uint16>(runs[i].blockCount);
    }
    if (!writeHeader(target, fresh)) return false;
    target->flush();
    // The handler now describes the file it wrote, so that it can be streamed at once.
    VM3DecoderInfo checked;
    if (!vm3CheckHeader(fresh, kVM3HeaderSize + static_cast<int64>(fresh.dataSize), checked)) {
        header = fresh;
        index = checked;
    }
    return true;
}

int64 VM3CFileHandler::getMaxFrameCount() {
    return kMaxFrames;
}

// ---- Decoder for sample streams ----

ICompressedSampleStreamInfo* VM3CFileHandler::createSampleStreamInfo() {
    if (index.isEmpty() && file) file->ensureHeader();
    if (index.isEmpty()) return nullptr;
    return new (std::nothrow) VM3CSampleStreamInfo(index);
}

} // namespace Ombrix
