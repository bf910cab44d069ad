#include "base/audiofiles/wave/wavefilehandler.h"

#include "base/audiofiles/bext/abroadcastchunkhandler.h"
#include "base/audiofiles/chunks/fchunklist.h"
#include "base/audiofiles/codec/codecattributes.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/metadata/aixmlhandler.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/audiofiles/wave/wavechunkid.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmrational.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fpath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace Korvane {

namespace Keys = AudioFileKeys;
using namespace WaveIds;

namespace {

constexpr uint32 kMax32 = 0xFFFFFFFFu;
// An iXML document larger than this is not read: no metadata document comes near it.
constexpr int64 kMaxIXmlSize = 64 * 1024 * 1024;
// Sample sizes the audio format codes know.
bool isKnownSampleSize(int32 bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Sub-format identifiers of the wave-extensible format, in their stored byte order.
constexpr uint8 kFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint8 kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The wave file types, built once.
struct WaveTypes {
    FFileType types[4];
    WaveTypes() {
        static const char8* const kNames[4] = {"Wave File", "Broadcast Wave File", "RF64 Wave File",
                                               "RF64 Broadcast Wave File"};
        for (int32 i = 0; i < 4; ++i)
            types[i] = FFileType(kNames[i], "WAVE", "wav", "wav", "audio/wav", "com.microsoft.waveform-audio");
    }
};
WaveTypes& waveTypes() {
    static WaveTypes* instance = new WaveTypes; // lives for the whole process
    return *instance;
}

// Static chunk-id objects for the chunk list; unknown ids get objects of the update's own.
const WaveChunkID& fakeChunkId() {
    static WaveChunkID* id = new WaveChunkID(kFake);
    return *id;
}

// A text of 8-bit characters as UTF-16 (ASCII only).
std::u16string widen(const char* text) {
    std::u16string out;
    for (const char* c = text; *c; ++c)
        out.push_back(static_cast<char16>(static_cast<uint8>(*c)));
    return out;
}

std::u16string wideOf(const String& text) {
    String copy(text);
    if (!copy.isWide()) copy.toWideString();
    const char16* chars = copy.text16();
    return chars ? std::u16string(chars) : std::u16string();
}

bool numberOf(const KrMedia::PAttributes& set, const char8* key, double& value) {
    int64 whole = 0;
    if (set.getInt(key, whole)) {
        value = static_cast<double>(whole);
        return true;
    }
    return set.getFloat(key, value);
}

int64 intOf(const KrMedia::PAttributes& set, const char8* key, int64 fallback) {
    double value = 0;
    return numberOf(set, key, value) ? static_cast<int64>(value) : fallback;
}

bool isSet(const KrMedia::PAttributes& set, const char8* key) {
    return intOf(set, key, 0) != 0;
}

bool readU16(FStream* s, uint16& v) {
    return s->readInt16u(v);
}
bool readU32(FStream* s, uint32& v) {
    return s->readInt32u(v);
}

int64 seekTo(FStream* stream, uint64 position) {
    if (position > static_cast<uint64>(INT64_MAX)) return -1;
    return stream->seek(static_cast<int64>(position), FStreamer::kSeekSet);
}

bool printableId(uint32 id) {
    for (int32 i = 0; i < 4; ++i) {
        uint8 c = static_cast<uint8>(id >> (8 * i));
        if (c < 0x20 || c > 0x7F) return false;
    }
    return true;
}

CodecAttributes* codecAttributesOf(AudioFile* file) {
    CmObject* object = CmObject::fromUnknown(file->getObjectAttribute(WaveKeys::kCodecAttributes));
    return object && object->isTypeOf("CodecAttributes") ? static_cast<CodecAttributes*>(object) : nullptr;
}

KrMedia::PAttributes* attributeSetOf(FUnknown* unknown) {
    CmObject* object = CmObject::fromUnknown(unknown);
    return object && object->isTypeOf("PAttributes") ? static_cast<KrMedia::PAttributes*>(object) : nullptr;
}

FUnknown* unknownOf(CmObject* object) {
    return object ? static_cast<FUnknown*>(static_cast<FObject*>(object)) : nullptr;
}

// Chunks behind the sample data larger than this together are not kept when frames may be appended.
constexpr int64 kMaxTrailingSize = 64 * 1024 * 1024;

// True when the bytes are a plain run of whole chunks with printable identifiers (the pad byte of an odd
// last chunk may be missing).
bool isChunkRun(const std::string& bytes, bool padded) {
    const uint64 length = bytes.size();
    uint64 position = 0;
    while (position < length) {
        if (position + 8 > length) return false;
        auto word = [&](uint64 at) {
            uint32 value = 0;
            for (int32 i = 3; i >= 0; --i)
                value = (value << 8) | static_cast<uint8>(bytes[at + static_cast<uint64>(i)]);
            return value;
        };
        const uint32 id = word(position);
        const uint32 size = word(position + 4);
        if (!printableId(id)) return false;
        const uint64 end = position + 8 + size;
        position = end + (padded && (size & 1) ? 1 : 0);
        if (end > length) return false;
    }
    return true;
}

AudioFileHandler* createWaveHandler(AudioFile* file) {
    return new WaveFileHandler(file);
}

OneTimeProcedure waveStartup(true, &WaveFileHandler::registerWaveType, "WaveFileHandler", 50);

} // namespace

bool isKnownWaveChunkId(uint32 id) {
    static const uint32 kKnown[] = {kCue,  kFmt,  kElm1, kRF64, kDs64, kRIFF, kJUNK, kIXML, kData, kStrc,
                                    kAcid, kUmid, kFake, kMinf, kOvwf, kJunk, kSmpl, kRegn, kInst, kBext};
    return std::find(std::begin(kKnown), std::end(kKnown), id) != std::end(kKnown);
}

// ---- Ds64Record ----

bool Ds64Record::read(FStream* stream, int64 chunkSize) {
    table.clear();
    uint32 words[6] = {};
    uint32 tableLength = 0;
    if (!stream || chunkSize < kFixedSize) return false;
    for (uint32& word : words)
        if (!stream->readInt32u(word)) return false;
    if (!stream->readInt32u(tableLength)) return false;
    riffSize = words[0] | (static_cast<uint64>(words[1]) << 32);
    dataSize = words[2] | (static_cast<uint64>(words[3]) << 32);
    sampleCount = words[4] | (static_cast<uint64>(words[5]) << 32);
    int64 entries = std::min<int64>(tableLength, (chunkSize - kFixedSize) / kEntrySize);
    entries = std::min<int64>(entries, kMaxTableEntries);
    for (int64 i = 0; i < entries; ++i) {
        ChunkSize64 entry;
        uint32 low = 0, high = 0;
        if (!stream->readInt32u(entry.id) || !stream->readInt32u(low) || !stream->readInt32u(high)) break;
        entry.size = low | (static_cast<uint64>(high) << 32);
        table.push_back(entry);
    }
    return true;
}

bool Ds64Record::write(FStream* stream, int64 room) const {
    if (!stream) return false;
    std::vector<uint8> bytes;
    auto put32 = [&](uint32 value) {
        for (int32 i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8>(value >> (8 * i)));
    };
    auto put64 = [&](uint64 value) {
        put32(static_cast<uint32>(value));
        put32(static_cast<uint32>(value >> 32));
    };
    put64(riffSize);
    put64(dataSize);
    put64(sampleCount);
    put32(static_cast<uint32>(table.size()));
    for (const ChunkSize64& entry : table) {
        put32(entry.id);
        put64(entry.size);
    }
    int64 count = std::min<int64>(room, static_cast<int64>(bytes.size()));
    if (count <= 0) return true;
    return stream->writeRaw(bytes.data(), count) == count;
}

// ---- File types ----

const FFileType* waveFileType(int32 index) {
    if (index < 0 || index > 3) return nullptr;
    return &waveTypes().types[index];
}

int32 getBroadcastWaveFileType() {
    return 1;
}

bool isWaveFileType(FPath* path) {
    if (!path) return false;
    const FFileType& type = path->getFileType();
    for (int32 i = 0; i < 4; ++i)
        if (waveFileType(i)->isEqual(type)) return true;
    return false;
}

const FFileType* detectWaveFileType(const uint8* bytes, int32 length) {
    if (!bytes || length < 15 || bytes[0] != 'R') return nullptr;
    if (std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0) {
        if (std::memcmp(bytes + 12, "fmt", 3) == 0) return waveFileType(0);
        if (length > 15 && std::memcmp(bytes + 12, "bext", 4) == 0) return waveFileType(1);
        return nullptr;
    }
    if (std::memcmp(bytes, "RF64", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0 && length > 15 &&
        std::memcmp(bytes + 12, "ds64", 4) == 0)
        return waveFileType(2);
    return nullptr;
}

bool WaveFileHandler::registerWaveType() {
    static bool done = false;
    if (done) return true;
    done = true;
    // No translation table is loaded in this program: the description stays as it is.
    const FFileType* type = waveFileType(0);
    FFileType::addDetector(&detectWaveFileType);
    FFileType::registerType(type);
    AudioFileHandler::registerHandler(type, &createWaveHandler, nullptr, kPreferred | kImportable | kWritable);
    return true;
}

// ---- Construction ----

WaveFileHandler::WaveFileHandler(AudioFile* file) : AudioFileHandler(file) {
    if (file) file->setLoopCapacity(2);
}

WaveFileHandler::WaveFileHandler(const WaveFileHandler& other)
    : AudioFileHandler(other.file), dataOffset(other.dataOffset) {}

WaveFileHandler::~WaveFileHandler() = default;

CmObject* WaveFileHandler::clone() const {
    return new (std::nothrow) WaveFileHandler(*this);
}

// ---- Shared handler operations ----

void WaveFileHandler::setLoopCapacity(int16 capacity) {
    if (file) file->setLoopCapacity(capacity);
}

int32 WaveFileHandler::getLoopCount() {
    return countFileLoops();
}

bool WaveFileHandler::getLoop(int32 index, int64& start, int64& end) {
    return file && file->getLoop(index, start, end);
}

bool WaveFileHandler::addLoop(int64 start, int64 end) {
    return file && file->addLoop(start, end);
}

void WaveFileHandler::clearLoops() {
    if (file) file->clearLoops();
}

void WaveFileHandler::clearAttributes() {
    if (file) file->resetFormat();
}

void WaveFileHandler::markModified() {
    if (file) file->setState(AudioFile::kModified, true);
}

uint16 WaveFileHandler::getBlockAlign() {
    if (!file) return 0;
    const KrMedia::PAttributes& set = file->attributeSet();
    int64 channels = intOf(set, Keys::kChannels, 0);
    int64 bits = intOf(set, Keys::kSampleSize, 0);
    return static_cast<uint16>(channels * ((bits + 7) / 8));
}

int32 WaveFileHandler::getAverageBytesPerSecond() {
    if (!file) return 0;
    double rate = 0;
    numberOf(file->attributeSet(), Keys::kSampleRate, rate);
    return static_cast<int32>(static_cast<int64>(getBlockAlign() * rate + 0.5));
}

bool WaveFileHandler::getSpeakerArrangement(ASpeakerArrangement& arrangement) {
    return file && file->getSpeakerArrangement(arrangement);
}

void WaveFileHandler::setSpeakerArrangement(const ASpeakerArrangement& arrangement) {
    if (file) file->setSpeakerArrangement(arrangement);
}

bool WaveFileHandler::writeInt8(FStreamer& streamer, int8 value) {
    return streamer.writeChar8(static_cast<char8>(value));
}

bool WaveFileHandler::writeUInt8(FStreamer& streamer, uint8 value) {
    return streamer.writeUChar8(value);
}

void WaveFileHandler::applyFileTypeRule() {
    FPath* path = file ? file->getUrl() : nullptr;
    if (!path) return;
    const KrMedia::PAttributes& set = file->attributeSet();
    bool bext = intOf(set, Keys::kChunkBroadcast, 0) > 0;
    bool rf64 = intOf(set, WaveKeys::kRF64FileFormat, 0) > 0;
    if (bext)
        path->setFileType(*waveFileType(rf64 ? 3 : 1));
    else if (rf64)
        path->setFileType(*waveFileType(2));
    std::u16string name = wideOf(path->getFileType().getName());
    file->attributeSet().setString16(WaveKeys::kFileType, name.c_str(), 10);
}

// ---- Reading ----

bool WaveFileHandler::probeChunkAlignment(FStream* stream, int64 fileSize, int32 alignment, int32& known,
                                          int32& suspicious) {
    known = 0;
    suspicious = 0;
    if (!stream) return false;
    uint64 align = alignment > 1 ? static_cast<uint64>(alignment) : 1;
    uint64 limit = fileSize > 0 ? static_cast<uint64>(fileSize) : 0;
    Ds64Record record;
    uint64 position = 0;
    for (int32 i = 0; i < kProbeChunkLimit; ++i) {
        position = (position + align - 1) / align * align;
        if (position > limit || seekTo(stream, position) != static_cast<int64>(position)) break;
        uint32 id = 0, size32 = 0;
        if (!readU32(stream, id) || !readU32(stream, size32)) break;
        uint64 size = size32;
        if (isKnownWaveChunkId(id)) {
            ++known;
            if (id == kDs64) record.read(stream, size32);
            if (id == kRIFF || id == kRF64)
                size = 4;
            else if (id == kData && record.riffSize != 0)
                size = record.dataSize;
        } else {
            if (position == 0) return false;
            if (size == 0 || position + size + 8 > limit || !printableId(id)) ++suspicious;
        }
        position += size + 8;
    }
    return true;
}

bool WaveFileHandler::parseHeader(FStream* stream) {
    if (!file || !stream) return false;
    setLoopCapacity(0);
    clearLoops();
    clearAttributes();
    int64 fileSize = stream->seek(0, FStreamer::kSeekEnd);
    if (fileSize < 0) fileSize = 0;
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kLittleEndian;

    int32 knownPadded = 0, suspiciousPadded = 0, knownPlain = 0, suspiciousPlain = 0;
    if (!probeChunkAlignment(stream, fileSize, 2, knownPadded, suspiciousPadded)) return false;
    probeChunkAlignment(stream, fileSize, 1, knownPlain, suspiciousPlain);
    bool padded = !(knownPlain > knownPadded || (knownPlain == knownPadded && suspiciousPlain < suspiciousPadded));

    bool result = readHeader(stream, fileSize, padded);
    if (padded) file->attributeSet().setInt(WaveKeys::kForceAlignment, 1, 9);
    return result;
}

bool WaveFileHandler::readHeader(FStream* stream, int64 fileSize, bool padded) {
    KrMedia::PAttributes& set = file->attributeSet();
    stream->seek(0, FStreamer::kSeekSet);
    set.setInt(Keys::kByteOrder, 0, 1);
    set.setInt(Keys::kFrameFormat, 0, 1);
    setPlainFrames(true);
    uint16 blockAlign = 1;
    uint64 frameCount = 0;
    int32 extraKnown = 0;
    int32 unknown = 0;
    bool cutShort = false;
    Ds64Record ds64;
    set.remove(WaveKeys::kRF64FileFormat);
    dataOffset = 0;

    const uint64 limit = static_cast<uint64>(fileSize);
    uint16 flags = 0;
    uint64 position = 0;
    for (;;) {
        if (position > limit || seekTo(stream, position) != static_cast<int64>(position)) break;
        uint32 id = 0, size32 = 0;
        if (!readU32(stream, id) || !readU32(stream, size32)) break;
        uint64 size = size32;
        // Bytes of the chunk's payload that the file actually holds.
        const int64 held = static_cast<int64>(std::min<uint64>(size, limit > position + 8 ? limit - position - 8 : 0));
        const bool essentials = (flags & kEssentials) == kEssentials;
        bool extra = false;
        switch (id) {
        case kRIFF:
        case kRF64: {
            const int32 container = readContainerHeader(stream, id, flags);
            if (container < 0) return false;
            if (container > 0) size = 4;
            break;
        }
        case kDs64:
            if (!(flags & kReadIsRF64) || (flags & kReadDs64)) return false;
            if (!ds64.read(stream, held)) return false;
            flags |= kReadDs64;
            applyFileTypeRule();
            break;
        case kFmt:
            if (!(flags & kReadFormat)) {
                if (!readFormatChunk(stream, held)) return false;
                blockAlign = static_cast<uint16>(intOf(set, Keys::kFrameSize, 0));
                if (const CodecAttributes* codec = codecAttributesOf(file))
                    blockAlign = static_cast<uint16>(codec->getBlockAlign());
                flags |= kReadFormat;
            }
            break;
        case kData:
            if (!(flags & kReadData)) {
                uint64 dataSize = (flags & kReadDs64) ? ds64.dataSize : size;
                frameCount = blockAlign > 0 ? dataSize / blockAlign : 0;
                set.setInt(Keys::kFrameCount, static_cast<int64>(std::min<uint64>(frameCount, INT64_MAX)), 2);
                dataOffset = position + 8;
                flags |= kReadData;
                if (flags & kReadDs64) size = dataSize;
            }
            break;
        case kSmpl:
            extra = true;
            readSamplerChunk(stream, held);
            flags |= kReadSampler;
            break;
        case kInst:
            extra = true;
            readInstrumentChunk(stream, held);
            flags |= kReadInstrument;
            break;
        case kAcid:
            extra = true;
            readAcidChunk(stream, held);
            flags |= kReadAcid;
            break;
        case kStrc:
            extra = true;
            if (flags & kReadAcid) readStretchChunk(stream, held);
            break;
        case kBext:
            extra = true;
            if (!(flags & kReadBext)) {
                flags |= kReadBext;
                ABroadcastChunkHandler broadcast(&set);
                if (held == static_cast<int64>(size) && broadcast.read(stream, held)) {
                    set.setInt(Keys::kChunkBroadcast, 1, 9);
                    applyFileTypeRule();
                }
            }
            break;
        case kIXML:
            extra = true;
            readIXmlChunk(stream, held);
            flags |= kReadIXML;
            break;
        case kCue:
        case kElm1:
        case kJUNK:
        case kUmid:
        case kFake:
        case kMinf:
        case kOvwf:
        case kJunk:
        case kRegn:
            extra = true;
            break;
        default:
            if (essentials && ++unknown >= kUnknownChunkLimit) {
                if (frameCount == 0) cutShort = true;
                position = UINT64_MAX; // ends the walk
            }
            break;
        }
        if (position == UINT64_MAX) break;
        if (extra && essentials) ++extraKnown;
        if (padded && (size & 1)) ++size;
        if (size > limit) break; // runs past the end of the file
        position += size + 8;
    }

    if ((flags & kEssentials) != kEssentials) return false;

    // Frame-count check: a truncated or unfinished file is read as far as its data goes.
    if (fileSize > 0 && blockAlign > 0) {
        uint64 available = limit > dataOffset ? (limit - dataOffset) / blockAlign : 0;
        if (available < frameCount || (cutShort && available > 0) ||
            (available > 0 && frameCount == 0 && extraKnown == 0))
            frameCount = available;
        // The file is not marked modified here: reading never writes the file; saving it stores the count.
    }
    set.setInt(Keys::kFrameCount, static_cast<int64>(std::min<uint64>(frameCount, INT64_MAX)), 2);
    AudioFile::convertOriginSamples(set);
    return true;
}

int32 WaveFileHandler::readContainerHeader(FStream* stream, uint32 id, uint16& flags) {
    if (id == kRF64) file->attributeSet().setInt(WaveKeys::kRF64FileFormat, 1, 9);
    if (flags & kReadContainer) return 0;
    uint32 form = 0;
    if (!readU32(stream, form) || form != kWAVE) return -1;
    flags |= kReadContainer;
    if (id == kRF64) flags |= kReadIsRF64;
    return 1;
}

bool WaveFileHandler::readFormatChunk(FStream* stream, int64 chunkSize) {
    KrMedia::PAttributes& set = file->attributeSet();
    uint16 tag = 0, channels = 0, align = 0, bits = 8;
    uint32 rate = 0, bytesPerSecond = 0;
    if (chunkSize < 14 || !readU16(stream, tag) || !readU16(stream, channels) || !readU32(stream, rate) ||
        !readU32(stream, bytesPerSecond) || !readU16(stream, align))
        return false;
    // A count no output can play is refused before anything is made per channel or stored.
    if (channels > AudioFile::kMaxChannels) return false;
    if (tag != 0 && (chunkSize < 16 || !readU16(stream, bits))) return false;
    uint16 extensionSize = 0;
    if (tag > 1 && chunkSize >= 18) {
        if (!readU16(stream, extensionSize)) return false;
        if (extensionSize >= 0x8000) extensionSize = 0;
        extensionSize = static_cast<uint16>(std::min<int64>(extensionSize, chunkSize - 18));
    }
    bool isFloat = tag == kTagFloat;
    if (tag == kTagExtensible) {
        if (extensionSize <= kMaxExtensibleExtension) {
            uint8 extension[kMaxExtensibleExtension] = {};
            if (extensionSize > 0 && stream->readRaw(extension, extensionSize) != extensionSize) return false;
            uint32 mask = static_cast<uint32>(extension[2]) | (static_cast<uint32>(extension[3]) << 8) |
                          (static_cast<uint32>(extension[4]) << 16) | (static_cast<uint32>(extension[5]) << 24);
            if (mask == 0x1F || mask == 0x2F) mask = 0x10F;
            ASpeakerArrangement arrangement;
            arrangement.setChannelMask(mask);
            if (arrangement.speakerCount() == channels) {
                std::u16string info = u"Configuration: ";
                if (const char16* name = arrangement.arrangementName()) info += name;
                file->setStringAttribute(WaveKeys::kInfo, info.c_str(), true);
            } else {
                arrangement.setGenericChannels(channels);
            }
            setSpeakerArrangement(arrangement);
            isFloat = std::memcmp(extension + 6, kFloatSubFormat, 16) == 0;
        }
    } else if (tag > 1 && tag != kTagFloat) {
        CodecAttributes* codec = codecAttributesOf(file);
        if (!codec) {
            auto* made = new CodecAttributes;
            file->setObjectAttribute(WaveKeys::kCodecAttributes, unknownOf(made), false);
            made->release();
            codec = codecAttributesOf(file);
        }
        if (codec) {
            codec->setFormatTag(tag);
            codec->setAverageBytesPerSecond(static_cast<int32>(bytesPerSecond));
            codec->setBlockAlign(align);
            if (codec->getExtensionSize() != extensionSize || !codec->getExtension())
                codec->resizeExtension(extensionSize);
            if (extensionSize > 0 && codec->getExtension() &&
                stream->readRaw(codec->getExtension(), extensionSize) != extensionSize)
                codec->resizeExtension(0);
        }
        setPlainFrames(false);
    }

    const int32 bytes = (bits + 7) / 8;
    set.setFloat(Keys::kSampleRate, static_cast<double>(rate), 2);
    file->setChannelCount(channels);
    set.setInt(Keys::kChannels, channels, 2);
    set.setInt(Keys::kSampleFormat, bits <= 8 ? 0 : (bits == 32 && isFloat ? 2 : 1), 1);
    set.setInt(Keys::kFrameSize, channels * bytes, 1);
    set.setInt(Keys::kSampleSize, bytes * 8, 2);
    if (tag != 0 && tag != kTagPCM && tag != kTagFloat && tag != kTagExtensible) return false;
    // Frames the audio format codes cannot describe are refused rather than misread.
    if (channels == 0 || rate == 0 || !isKnownSampleSize(bytes * 8)) return false;
    if (isFloat && bits != 32) return false;
    return true;
}

void WaveFileHandler::readSamplerChunk(FStream* stream, int64 chunkSize) {
    if (chunkSize < 36) return;
    uint32 fields[9] = {};
    for (uint32& field : fields)
        if (!readU32(stream, field)) return;
    if (fields[3] <= 127) file->attributeSet().setInt(WaveKeys::kRootKey, fields[3], 0);
    int64 count = std::min<int64>(fields[7], (chunkSize - 36) / 24);
    count = std::min<int64>(count, 0x7FFF);
    setLoopCapacity(static_cast<int16>(count));
    for (int64 i = 0; i < count; ++i) {
        uint32 loop[6] = {};
        for (uint32& field : loop)
            if (!readU32(stream, field)) return;
        addLoop(loop[2], static_cast<int64>(loop[3]) + 1);
    }
}

void WaveFileHandler::readInstrumentChunk(FStream* stream, int64 chunkSize) {
    if (chunkSize < 7) return;
    uint8 bytes[7] = {};
    if (stream->readRaw(bytes, 7) != 7) return;
    KrMedia::PAttributes& set = file->attributeSet();
    uint8 note = bytes[0];
    int8 detune = static_cast<int8>(bytes[1]);
    int8 gain = static_cast<int8>(bytes[2]);
    uint8 lowNote = bytes[3], highNote = bytes[4], lowVelocity = bytes[5], highVelocity = bytes[6];
    if (note < 128) set.setInt(WaveKeys::kRootKey, note, 0);
    if (detune != 0) set.setInt(WaveKeys::kDetune, detune, 1);
    if (gain != 0) set.setInt(WaveKeys::kLevel, gain, 1);
    if (highNote < lowNote) std::swap(lowNote, highNote);
    if (highVelocity < lowVelocity) std::swap(lowVelocity, highVelocity);
    if (highNote != 0 && highNote < 128) {
        set.setInt(WaveKeys::kLowKey, lowNote, 1);
        set.setInt(WaveKeys::kHighKey, highNote, 1);
    }
    if (highVelocity != 0 && highVelocity < 128) {
        set.setInt(WaveKeys::kLowVelocity, lowVelocity, 1);
        set.setInt(WaveKeys::kHighVelocity, highVelocity, 1);
    }
    char text[96];
    std::snprintf(text, sizeof text, "Instrument: pitch [%d, %d], velocity [%d, %d]", lowNote, highNote, lowVelocity,
                  highVelocity);
    file->setStringAttribute(WaveKeys::kInfo, widen(text).c_str(), true);
}

void WaveFileHandler::readAcidChunk(FStream* stream, int64 chunkSize) {
    if (chunkSize < 24) return;
    uint32 typeFlags = 0, beats32 = 0;
    uint16 root = 0, ignored16 = 0, denominator = 0, numerator = 0;
    float ignoredFloat = 0, tempo = 0;
    if (!readU32(stream, typeFlags) || !readU16(stream, root) || !readU16(stream, ignored16) ||
        !stream->readFloat(ignoredFloat) || !readU32(stream, beats32) || !readU16(stream, denominator) ||
        !readU16(stream, numerator) || !stream->readFloat(tempo))
        return;
    KrMedia::PAttributes& set = file->attributeSet();
    set.setInt(WaveKeys::kTempoSync, 1, 0);
    if (typeFlags & 0x2) {
        int32 n = root & 0xFF;
        set.setInt(WaveKeys::kRootKey, n >= 60 ? n - 60 : n - 48, 0);
    }
    int64 beats = beats32;
    auto* signature = new CmRational(4, 4);
    if (numerator != 0) {
        signature->setRational(numerator, denominator);
        beats = static_cast<int64>(static_cast<double>(beats) * denominator * 0.25);
    }
    set.setObject(WaveKeys::kSignature, unknownOf(signature), 0);
    signature->release();
    if (beats > 0) set.setInt(WaveKeys::kBeats, beats, 0);
    double shownTempo = 120;
    if (tempo >= 1 && tempo <= 300) {
        set.setFloat(WaveKeys::kTempo, tempo, 0);
        shownTempo = tempo;
    }
    int64 bars = numerator ? beats / numerator : 0;
    int64 rest = numerator ? beats % numerator : 0;
    char text[160];
    int written = std::snprintf(text, sizeof text, "ACID: %d/%d - %g bpm", numerator, denominator, shownTempo);
    std::string info(text, static_cast<size_t>(std::max(0, std::min<int>(written, sizeof text - 1))));
    if (bars == 1)
        info += "- 1 bar";
    else if (bars > 1)
        info += "- " + std::to_string(bars) + " bars";
    if (rest > 0) info += "+ " + std::to_string(rest) + " beats";
    file->setStringAttribute(WaveKeys::kInfo, widen(info.c_str()).c_str(), true);
}

void WaveFileHandler::readStretchChunk(FStream* stream, int64 chunkSize) {
    if (chunkSize < 28) return;
    uint32 header[7] = {};
    for (uint32& field : header)
        if (!readU32(stream, field)) return;
    int64 count = std::min<int64>(header[1], (chunkSize - 28) / 32);
    auto* list = new UHostList;
    for (int64 i = 0; i < count; ++i) {
        uint32 kind = 0, second = 0, position = 0, fourth = 0, sliceFlag = 0, sixth = 0, ninth = 0;
        uint16 seventh = 0, eighth = 0;
        if (!readU32(stream, kind) || !readU32(stream, second) || !readU32(stream, position) ||
            !readU32(stream, fourth) || !readU32(stream, sliceFlag) || !readU32(stream, sixth) ||
            !readU16(stream, seventh) || !readU16(stream, eighth) || !readU32(stream, ninth))
            break;
        if (static_cast<int32>(sliceFlag) < 1 || kind == 1) continue;
        KrMedia::PAttributes* marker = AudioFile::newAttributeSet();
        if (!marker) continue;
        marker->setFloat(WaveKeys::kMarkerStart, static_cast<float>(position), 0);
        marker->setFloat(WaveKeys::kMarkerEnd, -1.0, 0);
        marker->setFloat(WaveKeys::kMarkerWeight, 0.5, 0);
        list->append(unknownOf(marker));
        marker->release();
    }
    if (list->count() > 0) file->attributeSet().setObject(WaveKeys::kHitpointList, unknownOf(list), 2);
    list->release();
}

void WaveFileHandler::readIXmlChunk(FStream* stream, int64 chunkSize) {
    if (chunkSize <= 0 || chunkSize > kMaxIXmlSize) return;
    FMemoryStream content;
    if (!content.copyFrom(stream, static_cast<uint32>(chunkSize)) || content.getSize() != chunkSize) return;
    content.seek(0, FStreamer::kSeekSet);
    AIXmlHandler handler(&file->attributeSet());
    handler.readStream(&content);
}

// ---- Other handler operations ----

void WaveFileHandler::copyAttributes(const KrMedia::PAttributes& source) {
    AudioFileHandler::copyAttributes(source);
    if (!file) return;
    static const char8* const kKeys[] = {WaveKeys::kSignature, WaveKeys::kBeats,     WaveKeys::kTempo,
                                         WaveKeys::kRootKey,   WaveKeys::kTempoSync, WaveKeys::kCodecAttributes};
    copyKeys(file->attributeSet(), source, kKeys);
}

void WaveFileHandler::removeUnsupportedAttributes() {
    if (!file) return;
    KrMedia::PAttributes& set = file->attributeSet();
    if (intOf(set, Keys::kChannels, 0) < 3) set.remove(WaveKeys::kCodecAttributes);
    FPath* path = file->getUrl();
    if (!path) return;
    // A type without broadcast chunk cannot store the broadcast keys.
    if (wideOf(path->getFileType().getName()).find(u"Broadcast") != std::u16string::npos) return;
    static const char8* const kKeys[] = {Keys::kChunkBroadcast,
                                         Keys::kBWFDescription,
                                         Keys::kBWFOrigRef,
                                         Keys::kBWFCodingHistory,
                                         BroadcastKeys::kLoudnessValue,
                                         BroadcastKeys::kLoudnessRange,
                                         BroadcastKeys::kMaxTruePeakLevel,
                                         BroadcastKeys::kMaxMomentaryLoudness,
                                         BroadcastKeys::kMaxShortTermLoudness};
    for (const char8* key : kKeys)
        set.remove(key);
}

void WaveFileHandler::sampleRateChanged(float oldRate, float newRate) {
    if (!file || oldRate == 0) return;
    FUnknown* object = file->attributeSet().getObject(WaveKeys::kHitpointList);
    IHostList* list = AudioFile::asObjectList(object);
    if (!list) return;
    double factor = static_cast<double>(newRate) / oldRate;
    for (int32 i = 0; i < list->count(); ++i) {
        KrMedia::PAttributes* marker = attributeSetOf(list->at(i));
        if (!marker) continue;
        double start = 0, end = 0;
        if (marker->getFloat(WaveKeys::kMarkerStart, start))
            marker->setFloat(WaveKeys::kMarkerStart, start * factor, 0);
        if (marker->getFloat(WaveKeys::kMarkerEnd, end) && end > -1)
            marker->setFloat(WaveKeys::kMarkerEnd, end * factor, 0);
    }
    list->release();
}

int64 WaveFileHandler::getMaxFrameCount() {
    uint64 blockAlign = getBlockAlign();
    if (blockAlign == 0 || !file) return 0; // a file without channels or sample size holds no frames
    bool limited = isSet(file->attributeSet(), WaveKeys::kNoRF64Reservation);
    uint64 top = limited ? 0xFFFFFFFFull : UINT64_MAX;
    uint64 frames = dataOffset < top ? (top - dataOffset) / blockAlign : 0;
    return static_cast<int64>(std::min<uint64>(frames, INT64_MAX));
}

// ---- Writing ----

AudioAccessStream* WaveFileHandler::createReadStream(int32 mode) {
    if (mode & FFileSystem::kOpenWrite) {
        // The header update on close walks the chunks on the same byte stream.
        mode |= FFileSystem::kOpenRead;
        keepTrailingChunks();
    }
    return AudioFileHandler::createReadStream(mode);
}

void WaveFileHandler::keepTrailingChunks() {
    trailingChunks.clear();
    trailingFrom = 0;
    if (!file || dataOffset == 0) return;
    const KrMedia::PAttributes& set = file->attributeSet();
    const int64 frames = intOf(set, Keys::kFrameCount, 0);
    const uint16 blockAlign = getBlockAlign();
    if (frames < 0 || blockAlign == 0 || frames > INT64_MAX / blockAlign) return;
    const bool pad = intOf(set, WaveKeys::kForceAlignment, 0) == 1;
    const uint64 dataSize = static_cast<uint64>(frames) * blockAlign;
    const uint64 from = dataOffset + dataSize + (pad && (dataSize & 1) ? 1 : 0);
    FStream* stream = openFileStream(FFileSystem::kOpenRead);
    if (!stream) return;
    const int64 end = stream->seek(0, FStreamer::kSeekEnd);
    if (end > 0 && from + 8 <= static_cast<uint64>(end) && static_cast<uint64>(end) - from <= kMaxTrailingSize &&
        seekTo(stream, from) == static_cast<int64>(from)) {
        std::string bytes(static_cast<size_t>(static_cast<uint64>(end) - from), '\0');
        const int64 length = static_cast<int64>(bytes.size());
        if (stream->readRaw(bytes.data(), length) == length && isChunkRun(bytes, pad)) {
            trailingChunks.swap(bytes);
            trailingFrom = from;
        }
    }
    closeStream(stream);
}

uint64 WaveFileHandler::restoreTrailingChunks(FStream* stream, uint64 dataEnd, uint64 next) {
    std::string kept;
    kept.swap(trailingChunks);
    if (kept.empty() || next == trailingFrom || seekTo(stream, dataEnd) != static_cast<int64>(dataEnd)) return 0;
    const int64 length = static_cast<int64>(kept.size());
    if (next > dataEnd && !stream->writeZeros(static_cast<uint32>(next - dataEnd))) return 0;
    if (stream->writeRaw(kept.data(), length) != length) return 0;
    return next + kept.size();
}

AudioAccessStream* WaveFileHandler::createWriteStream(int32 mode) {
    if (file) {
        KrMedia::PAttributes& set = file->attributeSet();
        if (FPath* path = file->getUrl()) {
            bool broadcastType = wideOf(path->getFileType().getName()).find(u"Broadcast") != std::u16string::npos;
            if (broadcastType && !set.has(Keys::kChunkBroadcast))
                set.setInt(Keys::kChunkBroadcast, 1, 9);
            else if (!broadcastType && isSet(set, Keys::kChunkBroadcast))
                path->setFileType(*waveFileType(getBroadcastWaveFileType()));
        }
    }
    // The header is rewritten in place on the same byte stream when the access stream closes, and that
    // update walks the chunks: the stream must be readable too.
    if (mode & FFileSystem::kOpenWrite) mode |= FFileSystem::kOpenRead;
    return AudioFileHandler::createWriteStream(mode);
}

bool WaveFileHandler::writeSamplerChunk(FStream* stream, int32 loopCount, int32 rootKey) {
    double rate = 0;
    numberOf(file->attributeSet(), Keys::kSampleRate, rate);
    uint32 period = rate > 0 ? static_cast<uint32>(1e9 / rate + 0.5) : 0;
    uint32 fields[9] = {0, 0, period, static_cast<uint32>(rootKey), 0, 0, 0, static_cast<uint32>(loopCount), 0};
    bool ok = true;
    for (uint32 field : fields)
        ok = stream->writeInt32u(field) && ok;
    for (int32 i = 0; i < loopCount; ++i) {
        int64 start = 0, end = 0;
        getLoop(i, start, end);
        uint32 loop[6] = {0, 0, static_cast<uint32>(start), static_cast<uint32>(end - 1), 0, 0};
        for (uint32 field : loop)
            ok = stream->writeInt32u(field) && ok;
    }
    return ok;
}

namespace {

// The format chunk a writer stores for the file.
struct FormatFields {
    uint16 tag = WaveFileHandler::kTagPCM;
    uint16 channels = 0;
    uint32 rate = 0;
    uint32 bytesPerSecond = 0;
    uint16 blockAlign = 0;
    uint16 bits = 0;
    uint16 extensionSize = 0;
    std::vector<uint8> extension;
};

// The extension of an extensible format chunk; 32-bit samples are floating point only when isFloat says so.
std::vector<uint8> extensibleExtension(uint16 bits, uint32 mask, bool isFloat) {
    std::vector<uint8> bytes;
    bytes.push_back(static_cast<uint8>(bits));
    bytes.push_back(static_cast<uint8>(bits >> 8));
    for (int32 i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8>(mask >> (8 * i)));
    const uint8* guid = bits == 32 && isFloat ? kFloatSubFormat : kPcmSubFormat;
    bytes.insert(bytes.end(), guid, guid + 16);
    return bytes;
}

// A byte-valued instrument field: 255 when missing or negative.
uint8 instrumentByte(const KrMedia::PAttributes& set, const char8* key) {
    int64 value = intOf(set, key, -1);
    return value < 0 || value > 255 ? 255 : static_cast<uint8>(value);
}

} // namespace

bool WaveFileHandler::writeHeader(FStream* stream) {
    if (!file || !stream) return false;
    KrMedia::PAttributes& set = file->attributeSet();
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kLittleEndian;
    set.setInt(Keys::kByteOrder, 0, 1);
    set.setInt(Keys::kFrameFormat, 0, 1);

    const int64 rootKey = intOf(set, WaveKeys::kRootKey, -1);
    const int32 loopCount = getLoopCount();
    const int64 lowKey = intOf(set, WaveKeys::kLowKey, -1), highKey = intOf(set, WaveKeys::kHighKey, -1);
    const int64 lowVelocity = intOf(set, WaveKeys::kLowVelocity, -1);
    const int64 highVelocity = intOf(set, WaveKeys::kHighVelocity, -1);
    const int64 detune = intOf(set, WaveKeys::kDetune, 0), level = intOf(set, WaveKeys::kLevel, 0);
    const bool withSampler = loopCount > 0 || rootKey >= 0;
    const bool withInstrument =
        lowKey >= 0 || highKey >= 0 || lowVelocity >= 0 || highVelocity >= 0 || detune != 0 || level != 0;

    FormatFields format;
    format.channels = static_cast<uint16>(intOf(set, Keys::kChannels, 0));
    double rate = 0;
    numberOf(set, Keys::kSampleRate, rate);
    format.rate = static_cast<uint32>(rate + 0.5);
    format.bytesPerSecond = static_cast<uint32>(getAverageBytesPerSecond());
    format.blockAlign = getBlockAlign();
    format.bits = static_cast<uint16>(intOf(set, Keys::kSampleSize, 0));
    if (const CodecAttributes* codec = codecAttributesOf(file)) {
        format.tag = static_cast<uint16>(codec->getFormatTag());
        format.bytesPerSecond = static_cast<uint32>(codec->getAverageBytesPerSecond());
        format.blockAlign = static_cast<uint16>(codec->getBlockAlign());
        format.extensionSize = static_cast<uint16>(codec->storedExtensionSize());
        if (format.extensionSize > 0)
            format.extension.assign(codec->getExtension(), codec->getExtension() + format.extensionSize);
    } else if (format.bits == 32) {
        // 32-bit samples are floating point unless integer samples are asked for: integer frames stored
        // under a float format would be misread.
        if (intOf(set, Keys::kSampleFormat, -1) != 1) {
            if (intOf(set, Keys::kSampleFormat, -1) != 2) set.setInt(Keys::kSampleFormat, 2, 1);
            format.tag = kTagFloat;
        }
    }
    if (!codecAttributesOf(file) && format.channels > 2 && !isSet(set, WaveKeys::kNoExtensibleFormat)) {
        ASpeakerArrangement arrangement;
        getSpeakerArrangement(arrangement);
        const bool isFloat = format.tag == kTagFloat;
        format.tag = kTagExtensible;
        format.extension = extensibleExtension(format.bits, arrangement.channelMask(), isFloat);
        format.extensionSize = static_cast<uint16>(format.extension.size());
    }

    const bool reserveRF64 = !isSet(set, WaveKeys::kNoRF64Reservation);
    const bool withBext = isSet(set, Keys::kChunkBroadcast);
    ABroadcastChunkHandler broadcast(&set);
    const int64 bextSize = withBext ? broadcast.chunkSize() : 0;

    int64 riffSize = 36;
    if (format.tag != kTagPCM) riffSize += 2 + format.extensionSize;
    if (reserveRF64) riffSize += 8 + Ds64Record::kFixedSize;
    if (withBext) riffSize += 8 + bextSize;
    if (withSampler) riffSize += 8 + 36 + 24 * static_cast<int64>(loopCount);
    if (withInstrument) riffSize += 16;
    int64 fakeSize = riffSize % 4 ? 4 - riffSize % 4 : 0;
    if (fakeSize) riffSize += 8 + fakeSize;

    bool ok =
        stream->writeInt32u(kRIFF) && stream->writeInt32u(static_cast<uint32>(riffSize)) && stream->writeInt32u(kWAVE);
    if (reserveRF64) {
        Ds64Record empty;
        ok = ok && stream->writeInt32u(kJUNK) && stream->writeInt32u(Ds64Record::kFixedSize) &&
             empty.write(stream, Ds64Record::kFixedSize);
    }
    if (withBext)
        ok = ok && stream->writeInt32u(kBext) && stream->writeInt32u(static_cast<uint32>(bextSize)) &&
             broadcast.write(stream, -1);
    if (fakeSize)
        ok = ok && stream->writeInt32u(kFake) && stream->writeInt32u(static_cast<uint32>(fakeSize)) &&
             stream->writeZeros(static_cast<uint32>(fakeSize));
    uint32 formatSize = format.tag == kTagPCM ? 16 : 18u + format.extensionSize;
    ok = ok && stream->writeInt32u(kFmt) && stream->writeInt32u(formatSize) && stream->writeInt16u(format.tag) &&
         stream->writeInt16u(format.channels) && stream->writeInt32u(format.rate) &&
         stream->writeInt32u(format.bytesPerSecond) && stream->writeInt16u(format.blockAlign) &&
         stream->writeInt16u(format.bits);
    if (format.tag != kTagPCM) {
        ok = ok && stream->writeInt16u(format.extensionSize);
        if (format.extensionSize > 0)
            ok = ok && stream->writeRaw(format.extension.data(), format.extensionSize) == format.extensionSize;
    }
    if (withSampler)
        ok = ok && stream->writeInt32u(kSmpl) && stream->writeInt32u(static_cast<uint32>(36 + 24 * loopCount)) &&
             writeSamplerChunk(stream, loopCount, static_cast<int32>(rootKey));
    if (withInstrument) {
        uint8 body[8] = {instrumentByte(set, WaveKeys::kRootKey),      static_cast<uint8>(static_cast<int8>(detune)),
                         static_cast<uint8>(static_cast<int8>(level)), instrumentByte(set, WaveKeys::kLowKey),
                         instrumentByte(set, WaveKeys::kHighKey),      instrumentByte(set, WaveKeys::kLowVelocity),
                         instrumentByte(set, WaveKeys::kHighVelocity), 0};
        ok = ok && stream->writeInt32u(kInst) && stream->writeInt32u(8) && stream->writeRaw(body, 8) == 8;
    }
    ok = ok && stream->writeInt32u(kData) && stream->writeInt32u(0);
    (void)ok; // write errors surface when the stream is closed
    int64 position = stream->tell();
    dataOffset = position > 0 ? static_cast<uint64>(position) : 0;
    return true;
}

bool WaveFileHandler::rewriteFormatChunk(FStream* stream, uint16& blockAlign) {
    KrMedia::PAttributes& set = file->attributeSet();
    uint16 tag = 0;
    if (!readU16(stream, tag)) return false;
    const CodecAttributes* codec = codecAttributesOf(file);
    const bool encoded = tag != kTagPCM && tag != kTagFloat && tag != kTagExtensible && tag != 0 && codec;
    double rate = 0;
    numberOf(set, Keys::kSampleRate, rate);
    uint32 bytesPerSecond = encoded ? static_cast<uint32>(codec->getAverageBytesPerSecond())
                                    : static_cast<uint32>(getAverageBytesPerSecond());
    if (encoded) blockAlign = static_cast<uint16>(codec->getBlockAlign());
    uint16 bits = static_cast<uint16>(intOf(set, Keys::kSampleSize, 0));
    bool ok = stream->writeInt16u(static_cast<uint16>(intOf(set, Keys::kChannels, 0))) &&
              stream->writeInt32u(static_cast<uint32>(rate + 0.5)) && stream->writeInt32u(bytesPerSecond) &&
              stream->writeInt16u(blockAlign) && stream->writeInt16u(bits);
    if (!ok || tag == kTagPCM) return ok;
    uint16 storedSize = 0;
    if (!readU16(stream, storedSize)) return true; // a format chunk without extension size
    std::vector<uint8> extension;
    if (encoded) {
        if (codec->storedExtensionSize() > 0)
            extension.assign(codec->getExtension(), codec->getExtension() + codec->storedExtensionSize());
    } else if (tag == kTagExtensible) {
        ASpeakerArrangement arrangement;
        getSpeakerArrangement(arrangement);
        extension = extensibleExtension(bits, arrangement.channelMask(), false);
        // The sub-format stays the one the file has: it says how the frames already there are coded.
        const int64 at = stream->tell();
        uint8 stored[22] = {};
        if (storedSize == extension.size() && at >= 0 && stream->readRaw(stored, 22) == 22 &&
            stream->seek(at, FStreamer::kSeekSet) == at)
            std::memcpy(extension.data() + 6, stored + 6, 16);
        else
            extension.clear();
    }
    if (storedSize == extension.size() && storedSize > 0)
        ok = stream->writeRaw(extension.data(), storedSize) == storedSize;
    return ok;
}

bool WaveFileHandler::updateDataChunkSize(FStream* stream, bool isRF64, uint16 blockAlign, uint64& dataSize) {
    int64 frames = intOf(file->attributeSet(), Keys::kFrameCount, 0);
    dataSize = frames > 0 ? static_cast<uint64>(frames) * blockAlign : 0;
    uint32 field = dataSize > kMax32 ? (isRF64 ? kMax32 : 0) : static_cast<uint32>(dataSize);
    return stream->writeInt32u(field);
}

bool WaveFileHandler::rewriteHeader(FStream* stream) {
    if (!file || !stream) return false;
    KrMedia::PAttributes& set = file->attributeSet();
    const bool pad = intOf(set, WaveKeys::kForceAlignment, 0) == 1;
    FChunkList list(const_cast<WaveChunkID*>(&fakeChunkId()), pad ? 2 : 1);
    // Chunk-id objects of this update; the list refers to them without owning them.
    std::deque<WaveChunkID> ids;
    auto idObject = [&](uint32 id) -> WaveChunkID* {
        for (WaveChunkID& known : ids)
            if (known.getId() == id) return &known;
        return &ids.emplace_back(id);
    };

    uint16 blockAlign = getBlockAlign();
    Ds64Record ds64;
    set.remove(WaveKeys::kRF64FileFormat);
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kLittleEndian;
    int64 fileSize = std::max<int64>(0, stream->seek(0, FStreamer::kSeekEnd));
    uint64 limit = static_cast<uint64>(fileSize);
    const int64 frames = intOf(set, Keys::kFrameCount, 0);
    const uint64 wantedData = frames > 0 ? static_cast<uint64>(frames) * getBlockAlign() : 0;

    uint16 flags = 0;
    bool endOfStream = false;
    bool converted = false;
    bool junkSeen = false;
    FChunkInfo* ds64Chunk = nullptr;
    // The end of odd sample data that ends the file and is followed by its pad byte.
    uint64 paddedDataEnd = 0;
    uint64 position = 0;
    for (;;) {
        if (position > limit || seekTo(stream, position) != static_cast<int64>(position)) break;
        uint32 id = 0, size32 = 0;
        if (!readU32(stream, id)) {
            endOfStream = true;
            break;
        }
        if (!readU32(stream, size32)) break;
        uint64 size = size32;
        const bool essentials = (flags & kEssentials) == kEssentials;
        bool fixed = false;
        bool goOn = true;
        uint32 listedId = id;
        switch (id) {
        case kRIFF:
        case kRF64: {
            const int32 container = readContainerHeader(stream, id, flags);
            if (container < 0) {
                goOn = false;
            } else if (container > 0) {
                size = 4;
                fixed = true;
            }
            break;
        }
        case kFmt:
            fixed = true;
            if (!(flags & kReadFormat) && size >= 16) {
                rewriteFormatChunk(stream, blockAlign);
                flags |= kReadFormat;
            }
            break;
        case kJUNK:
        case kDs64:
            // The reservation of a new file, or the "ds64" chunk of a file converted before: both hold the
            // 64-bit sizes of an RF64 file.
            if (!junkSeen && !ds64Chunk && size == static_cast<uint64>(Ds64Record::kFixedSize) && id == kJUNK) {
                junkSeen = true;
                if (!isSet(set, WaveKeys::kNoRF64Conversion) && wantedData > kMax32 &&
                    seekTo(stream, position) == static_cast<int64>(position) && stream->writeInt32u(kDs64) &&
                    stream->writeInt32u(Ds64Record::kFixedSize)) {
                    listedId = kDs64;
                    ds64.dataSize = wantedData;
                    ds64.sampleCount = static_cast<uint64>(frames);
                    converted = true;
                    applyFileTypeRule();
                }
            } else if (id == kDs64 && !ds64Chunk && (flags & kReadIsRF64)) {
                ds64.read(stream, static_cast<int64>(std::min<uint64>(size, limit - std::min(limit, position + 8))));
                ds64.dataSize = wantedData;
                ds64.sampleCount = static_cast<uint64>(frames);
                converted = true;
            }
            break;
        case kData:
            fixed = true;
            if (!(flags & kReadData)) {
                flags |= kReadData;
                bool isRF64 = (flags & kReadIsRF64) || converted;
                uint64 dataSize = 0;
                if (seekTo(stream, position + 4) == static_cast<int64>(position + 4))
                    updateDataChunkSize(stream, isRF64, blockAlign, dataSize);
                size = dataSize;
                // The walk goes on behind the data: chunks other programs put there stay in the file and
                // in the container's size, and a new chunk goes behind them, never over them.
                const uint64 dataEnd = position + 8 + dataSize;
                const uint64 next = dataEnd + (pad && (dataSize & 1) ? 1 : 0);
                if (const uint64 restoredEnd = restoreTrailingChunks(stream, dataEnd, next)) {
                    // Bytes beyond the restored chunks are left-overs of the data's old end.
                    limit = restoredEnd;
                    fileSize = static_cast<int64>(std::min<uint64>(restoredEnd, INT64_MAX));
                } else if ((dataSize & 1) && limit >= dataEnd && limit <= dataEnd + 1) {
                    // Odd sample data that ends the file gets its pad byte, which readers expect there.
                    if (limit == dataEnd && seekTo(stream, dataEnd) == static_cast<int64>(dataEnd) &&
                        stream->writeZeros(1)) {
                        limit = dataEnd + 1;
                        fileSize = static_cast<int64>(std::min<uint64>(limit, INT64_MAX));
                    }
                    if (limit == dataEnd + 1) paddedDataEnd = dataEnd;
                }
            }
            break;
        case kSmpl:
            if (size >= 36) {
                int32 loops = static_cast<int32>(std::min<int64>(getLoopCount(), (static_cast<int64>(size) - 36) / 24));
                int64 root = intOf(set, WaveKeys::kRootKey, -1);
                writeSamplerChunk(stream, loops, static_cast<int32>(root));
            }
            break;
        case kCue:
        case kIXML:
        case kStrc:
        case kAcid:
        case kFake:
        case kBext:
            break;
        default:
            if (essentials && id == 0 && size == 0) {
                endOfStream = position + 8 >= limit;
                goOn = false;
                break;
            }
            if (essentials && position + 8 + size > limit) {
                listedId = kFake;
                size = limit >= position + 8 ? limit - position - 8 : 0;
            }
            break;
        }
        if (!goOn && !(id == kData)) break;
        // The 64-bit sizes stay the first chunk of the container, where RF64 readers look for them.
        if (listedId == kDs64) fixed = true;
        FChunkInfo* entry = list.add(idObject(listedId), static_cast<int64>(position),
                                     static_cast<int64>(std::min<uint64>(size, INT64_MAX)), fixed);
        if (listedId == kDs64 && entry && !ds64Chunk) ds64Chunk = entry;
        if (!goOn) break;
        if (pad && (size & 1)) ++size;
        if (size > limit) break;
        position += size + 8;
    }

    if ((flags & kEssentials) != kEssentials) return endOfStream;

    list.truncate(fileSize);
    WaveChunkID bextId(kBext);
    if (FChunkInfo* bext = list.find(&bextId)) {
        if (stream->seek(list.payloadPosition(bext), FStreamer::kSeekSet) == list.payloadPosition(bext)) {
            ABroadcastChunkHandler broadcast(&set);
            broadcast.write(stream, list.payloadSize(bext));
        }
    }
    FMemoryStream* xml = nullptr;
    if (isSet(set, Keys::kChunkIXML)) {
        WaveChunkID ixmlId(kIXML);
        AIXmlHandler handler(&set);
        FChunkInfo* old = list.find(&ixmlId);
        FMemoryStream previous;
        bool havePrevious = false;
        if (old && list.payloadSize(old) > 0 && list.payloadSize(old) <= kMaxIXmlSize &&
            stream->seek(list.payloadPosition(old), FStreamer::kSeekSet) == list.payloadPosition(old)) {
            havePrevious = previous.copyFrom(stream, static_cast<uint32>(list.payloadSize(old))) &&
                           previous.getSize() == list.payloadSize(old);
            previous.seek(0, FStreamer::kSeekSet);
        }
        IBStream* previousDocument = nullptr;
        if (havePrevious) previousDocument = &previous;
        xml = handler.writeStream(previousDocument);
    }
    {
        WaveChunkID ixmlId(kIXML);
        list.freeChunks(stream, &ixmlId);
        list.compact(stream);
        if (xml) {
            xml->seek(0, FStreamer::kSeekSet);
            FChunkInfo* placed = list.allocate(stream, idObject(kIXML), xml);
            xml->release();
            if (!placed) return false;
        }
    }

    // Filler at the end of the list (the place of a dropped chunk) is left out of the container.
    int64 usedEnd = list.usedEnd();
    for (int32 i = list.count() - 1; i >= 0; --i) {
        const auto* chunk = static_cast<const FChunkInfo*>(list.at(i));
        if (!list.isFree(chunk)) {
            usedEnd = list.chunkEnd(chunk);
            break;
        }
    }
    if (paddedDataEnd && usedEnd == static_cast<int64>(std::min<uint64>(paddedDataEnd, INT64_MAX))) ++usedEnd;
    const uint64 riffSize = usedEnd > 8 ? static_cast<uint64>(usedEnd - 8) : 0;
    bool ok = true;
    if (converted && ds64Chunk) {
        ds64.riffSize = riffSize;
        ok = stream->seek(list.payloadPosition(ds64Chunk), FStreamer::kSeekSet) == list.payloadPosition(ds64Chunk) &&
             ds64.write(stream, list.payloadSize(ds64Chunk));
        ok = ok && stream->seek(0, FStreamer::kSeekSet) == 0 && stream->writeInt32u(kRF64) &&
             stream->writeInt32u(kMax32);
        set.setInt(WaveKeys::kRF64FileFormat, 1, 9);
    } else {
        ok = stream->seek(4, FStreamer::kSeekSet) == 4 && stream->writeInt32u(static_cast<uint32>(riffSize));
    }
    (void)ok; // write errors surface when the stream is closed
    return true;
}

} // namespace Korvane
