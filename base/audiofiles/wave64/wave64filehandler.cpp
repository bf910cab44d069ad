#include "base/audiofiles/wave64/wave64filehandler.h"

#include "base/audiofiles/bext/abroadcastchunkhandler.h"
#include "base/audiofiles/chunks/fchunklist.h"
#include "base/audiofiles/codec/codecattributes.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/metadata/aixmlhandler.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fpath.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace Korvane {

namespace Keys = AudioFileKeys;
using namespace Wave64Ids;

namespace {

constexpr uint64 kHeaderSize = 24;
constexpr uint64 kNoLength = ~0ull;
// An iXML document larger than this is not read.
constexpr int64 kMaxIXmlSize = 64 * 1024 * 1024;

FFileType& wave64Type() {
    static FFileType* type = new FFileType("Wave 64 File", nullptr, "w64", "w64", "audio/w64", "com.korvane.wave64");
    return *type;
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

int64 seekTo(FStream* stream, uint64 position) {
    if (position > static_cast<uint64>(INT64_MAX)) return -1;
    return stream->seek(static_cast<int64>(position), FStreamer::kSeekSet);
}

uint64 alignUp8(uint64 value) {
    return value > ~0ull - 7 ? ~0ull : (value + 7) & ~7ull;
}

CodecAttributes* codecAttributesOf(AudioFile* file) {
    CmObject* object = CmObject::fromUnknown(file->getObjectAttribute(Wave64Keys::kCodecAttributes));
    return object && object->isTypeOf("CodecAttributes") ? static_cast<CodecAttributes*>(object) : nullptr;
}

FUnknown* unknownOf(CmObject* object) {
    return object ? static_cast<FUnknown*>(static_cast<FObject*>(object)) : nullptr;
}

bool isSubFormat(const uint8* bytes, const FUID& id) {
    return std::memcmp(bytes, id.toTUID(), 16) == 0;
}

// The 22 extra bytes of the extensible format.
std::vector<uint8> extensibleExtension(uint16 bits, uint32 mask, const FUID& subFormat) {
    std::vector<uint8> bytes;
    bytes.push_back(static_cast<uint8>(bits));
    bytes.push_back(static_cast<uint8>(bits >> 8));
    for (int32 i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8>(mask >> (8 * i)));
    const char8* id = subFormat.toTUID();
    bytes.insert(bytes.end(), reinterpret_cast<const uint8*>(id), reinterpret_cast<const uint8*>(id) + 16);
    return bytes;
}

// A value for a 32-bit format field, held within the field's range (a rate times a frame size can pass it).
uint32 field32(double value) {
    if (!(value > 0)) return 0;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32>(value);
}

AudioFileHandler* createWave64Handler(AudioFile* file) {
    return new Wave64FileHandler(file);
}

OneTimeProcedure wave64Startup(true, &Wave64FileHandler::registerWave64Type, "Wave64FileHandler", 50);

// The format a writer stores for the file.
struct FormatFields {
    uint16 tag = Wave64FileHandler::kTagPCM;
    uint16 channels = 0;
    uint32 rate = 0;
    uint32 bytesPerSecond = 0;
    uint16 blockAlign = 0;
    uint16 bits = 0;
    std::vector<uint8> extension;
};

} // namespace

// ---- AUID ----

bool AUID::read(FStream* stream) {
    uint32 word1 = 0;
    uint16 word2 = 0, word3 = 0;
    uint8 rest[8] = {};
    if (!stream || !stream->readInt32u(word1) || !stream->readInt16u(word2) || !stream->readInt16u(word3) ||
        stream->readRaw(rest, 8) != 8)
        return false;
    const uint32 high = (static_cast<uint32>(rest[0]) << 24) | (static_cast<uint32>(rest[1]) << 16) |
                        (static_cast<uint32>(rest[2]) << 8) | rest[3];
    const uint32 low = (static_cast<uint32>(rest[4]) << 24) | (static_cast<uint32>(rest[5]) << 16) |
                       (static_cast<uint32>(rest[6]) << 8) | rest[7];
    setWords(word1, (static_cast<uint32>(word2) << 16) | word3, high, low);
    return true;
}

bool AUID::isSameChunk(const IChunkHeader* other) const {
    const auto* id = dynamic_cast<const AUID*>(other);
    return id && id->FUID::equals(*this);
}

bool AUID::writeId(FStream* stream) const {
    if (!stream) return false;
    const uint32 word2 = getWord2(), word3 = getWord3(), word4 = getWord4();
    uint8 rest[8];
    for (int32 i = 0; i < 4; ++i) {
        rest[i] = static_cast<uint8>(word3 >> (24 - 8 * i));
        rest[4 + i] = static_cast<uint8>(word4 >> (24 - 8 * i));
    }
    return stream->writeInt32u(getWord1()) && stream->writeInt16u(static_cast<uint16>(word2 >> 16)) &&
           stream->writeInt16u(static_cast<uint16>(word2)) && stream->writeRaw(rest, 8) == 8;
}

bool AUID::writeSize(FStream* stream, const int64& size) const {
    return stream && stream->writeInt64u(static_cast<uint64>(size));
}

// ---- File type ----

const FFileType* wave64FileType() {
    return &wave64Type();
}

const FFileType* detectWave64FileType(const uint8* bytes, int32 length) {
    if (!bytes || length <= 27) return nullptr;
    if (std::memcmp(bytes, "riff", 4) == 0 && std::memcmp(bytes + 24, "wave", 4) == 0) return wave64FileType();
    return nullptr;
}

bool Wave64FileHandler::registerWave64Type() {
    static bool done = false;
    if (done) return true;
    done = true;
    // No translation table is loaded in this program: the description stays as it is.
    FFileType::addDetector(&detectWave64FileType);
    FFileType::registerType(wave64FileType());
    AudioFileHandler::registerHandler(wave64FileType(), &createWave64Handler, nullptr, kImportable | kWritable);
    return true;
}

// ---- Construction ----

Wave64FileHandler::Wave64FileHandler(AudioFile* file) : AudioFileHandler(file) {
    if (file) file->setLoopCapacity(1);
}

Wave64FileHandler::Wave64FileHandler(const Wave64FileHandler& other)
    : AudioFileHandler(other.file), dataOffset(other.dataOffset) {}

Wave64FileHandler::~Wave64FileHandler() = default;

CmObject* Wave64FileHandler::clone() const {
    return new (std::nothrow) Wave64FileHandler(*this);
}

int32 Wave64FileHandler::loopCount() {
    return countFileLoops();
}

uint16 Wave64FileHandler::blockAlign() {
    if (!file) return 0;
    const KrMedia::PAttributes& set = file->attributeSet();
    return static_cast<uint16>(intOf(set, Keys::kChannels, 0) * ((intOf(set, Keys::kSampleSize, 0) + 7) / 8));
}

int64 Wave64FileHandler::getMaxFrameCount() {
    const uint16 align = blockAlign();
    if (align == 0) return 0;
    return static_cast<int64>(std::min<uint64>(0xFFFFFFFFFFFFFFE7ull / align, INT64_MAX));
}

void Wave64FileHandler::copyAttributes(const KrMedia::PAttributes& source) {
    AudioFileHandler::copyAttributes(source);
    if (!file) return;
    static const char8* const kKeys[] = {Wave64Keys::kSignature, Wave64Keys::kBeats, Wave64Keys::kTempo,
                                         Wave64Keys::kHitpointList, Wave64Keys::kCodecAttributes};
    copyKeys(file->attributeSet(), source, kKeys);
}

void Wave64FileHandler::removeUnsupportedAttributes() {
    if (file && intOf(file->attributeSet(), Keys::kChannels, 0) < 3)
        file->attributeSet().remove(Wave64Keys::kCodecAttributes);
}

AudioAccessStream* Wave64FileHandler::createWriteStream(int32 mode) {
    if (file) file->attributeSet().remove(Keys::kChunkBroadcast);
    // The header is rewritten in place on the same byte stream when the access stream closes.
    if (mode & FFileSystem::kOpenWrite) mode |= FFileSystem::kOpenRead;
    return AudioFileHandler::createWriteStream(mode);
}

// ---- Reading ----

bool Wave64FileHandler::readFormatChunk(FStream* stream, uint64 payloadSize) {
    KrMedia::PAttributes& set = file->attributeSet();
    uint16 tag = 0, channels = 1, align = 1, bits = 16, extensionSize = 0;
    uint32 rate = 0, bytesPerSecond = 0;
    if (payloadSize < 14 || !stream->readInt16u(tag) || !stream->readInt16u(channels) || !stream->readInt32u(rate) ||
        !stream->readInt32u(bytesPerSecond) || !stream->readInt16u(align))
        return false;
    if (channels == 0 || channels > AudioFile::kMaxChannels) return false;
    if (tag != 0 && (payloadSize < 16 || !stream->readInt16u(bits))) return false;
    if (tag == 0) bits = 8;
    if (tag > 1 && payloadSize >= 18) {
        if (!stream->readInt16u(extensionSize)) return false;
        extensionSize = static_cast<uint16>(std::min<uint64>(extensionSize, payloadSize - 18));
    }
    bool isFloat = tag == kTagFloat;
    if (tag > 1 && tag != kTagFloat && tag != kTagExtensible) {
        setPlainFrames(false);
        CodecAttributes* codec = codecAttributesOf(file);
        if (!codec) {
            auto* made = new CodecAttributes;
            file->setObjectAttribute(Wave64Keys::kCodecAttributes, unknownOf(made), false);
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
    } else if (tag == kTagExtensible && extensionSize > 0 && extensionSize <= kMaxExtensibleExtension) {
        uint8 extension[kMaxExtensibleExtension] = {};
        if (stream->readRaw(extension, extensionSize) != extensionSize) return false;
        uint32 mask = static_cast<uint32>(extension[2]) | (static_cast<uint32>(extension[3]) << 8) |
                      (static_cast<uint32>(extension[4]) << 16) | (static_cast<uint32>(extension[5]) << 24);
        ASpeakerArrangement arrangement;
        arrangement.setChannelMask(mask);
        if (arrangement.speakerCount() == channels) {
            std::u16string info = u"Configuration: ";
            if (const char16* name = arrangement.arrangementName()) info += name;
            file->setStringAttribute(Wave64Keys::kInfo, info.c_str(), true);
        } else {
            arrangement.setGenericChannels(channels);
        }
        file->setSpeakerArrangement(arrangement);
        // The sub-format says how the samples are coded: 32-bit integers are no floats.
        isFloat = extensionSize >= 22 && isSubFormat(extension + 6, kFloatSubFormat);
    }
    const int32 bytes = (bits + 7) / 8;
    file->setChannelCount(channels);
    set.setInt(Keys::kChannels, channels, 2);
    set.setInt(Keys::kSampleFormat, bits <= 8 ? 0 : (bits == 32 && isFloat ? 2 : 1), 1);
    set.setFloat(Keys::kSampleRate, static_cast<double>(rate), 2);
    set.setInt(Keys::kFrameSize, channels * bytes, 1);
    set.setInt(Keys::kSampleSize, bytes * 8, 2);
    if (tag > 1 && tag != kTagFloat && tag != kTagExtensible) return false;
    // Frames the audio format codes cannot describe are refused rather than misread.
    if (rate == 0 || !(bytes == 1 || bytes == 2 || bytes == 3 || bytes == 4)) return false;
    if (isFloat && bytes != 4) return false;
    return true;
}

void Wave64FileHandler::readMarkerChunk(FStream* stream, uint64 payloadSize) {
    uint32 count = 0;
    if (payloadSize < 4 || !stream->readInt32u(count)) return;
    uint64 left = payloadSize - 4;
    count = std::min(count, kMaxMarkers);
    file->setLoopCapacity(static_cast<int16>(std::min<uint32>(count, 0x7FFF)));
    for (uint32 i = 0; i < count && left >= 32; ++i) {
        uint64 id = 0, position = 0, length = 0, nameLength = 0;
        if (!stream->readInt64u(id) || !stream->readInt64u(position) || !stream->readInt64u(length) ||
            !stream->readInt64u(nameLength))
            return;
        left -= 32;
        if (nameLength > left) return;
        left -= nameLength;
        if (nameLength > 0 && stream->seek(static_cast<int64>(nameLength), FStreamer::kSeekCurrent) < 0) return;
        if (position > static_cast<uint64>(INT64_MAX)) continue;
        const int64 start = static_cast<int64>(position);
        const int64 end = length == kNoLength || length > static_cast<uint64>(INT64_MAX - start)
                              ? start
                              : start + static_cast<int64>(length);
        file->addLoop(start, end);
    }
}

bool Wave64FileHandler::parseHeader(FStream* stream) {
    if (!file || !stream) return false;
    file->clearLoops();
    file->setLoopCapacity(0);
    KrMedia::PAttributes& set = file->attributeSet();
    int64 length = stream->seek(0, FStreamer::kSeekEnd);
    if (length < 0) length = 0;
    const uint64 limit = static_cast<uint64>(length);
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kLittleEndian;
    set.setInt(Keys::kByteOrder, 0, 1);
    set.setInt(Keys::kFrameFormat, 0, 1);
    setPlainFrames(true);

    bool seenRiff = false, seenFmt = false, seenData = false, lastWasData = false;
    uint64 declared = 0;
    uint16 align = 1;
    dataOffset = 0;
    uint64 position = 0;
    for (int32 step = 0; step < kChunkLimit; ++step) {
        if (position >= limit || seekTo(stream, position) != static_cast<int64>(position)) break;
        AUID id;
        uint64 size = 0;
        if (!id.read(stream) || !stream->readInt64u(size)) break;
        lastWasData = false;
        const uint64 payload = size > kHeaderSize ? size - kHeaderSize : 0;
        // The bytes of the chunk that are there.
        const uint64 there = std::min(payload, limit > position + kHeaderSize ? limit - position - kHeaderSize : 0);
        if (id == kRiff) {
            if (!seenRiff) {
                AUID form;
                if (!form.read(stream) || !(form == kWave)) return false;
                seenRiff = true;
                position += 40;
                continue;
            }
        } else if (id == kFmt) {
            if (!seenFmt) {
                if (!readFormatChunk(stream, there)) return false;
                seenFmt = true;
                align = static_cast<uint16>(intOf(set, Keys::kFrameSize, 1));
            }
        } else if (id == kMarker) {
            readMarkerChunk(stream, there);
        } else if (id == kData) {
            if (!seenData) {
                seenData = true;
                lastWasData = true;
                declared = size > kHeaderSize && align > 0 ? (size - kHeaderSize) / align : 0;
                set.setInt(Keys::kFrameCount, static_cast<int64>(std::min<uint64>(declared, INT64_MAX)), 2);
                dataOffset = position + kHeaderSize;
            }
        } else if (id == kIXML) {
            if (there > 0 && there <= static_cast<uint64>(kMaxIXmlSize)) {
                FMemoryStream content;
                if (content.copyFrom(stream, static_cast<uint32>(there)) &&
                    content.getSize() == static_cast<int64>(there)) {
                    content.seek(0, FStreamer::kSeekSet);
                    AIXmlHandler handler(&set);
                    handler.readStream(&content);
                }
            }
        } else if (id == kBext) {
            ABroadcastChunkHandler broadcast(&set);
            if (broadcast.read(stream, static_cast<int64>(there))) set.setInt(Keys::kChunkBroadcast, 1, 9);
        }
        if (size == 0) break;
        const uint64 next = alignUp8(position + std::min<uint64>(size, ~0ull - position));
        if (next <= position) break;
        position = next;
    }
    if (!seenRiff || !seenFmt || !seenData) return false;
    if (limit > 0 && align > 0) {
        const uint64 available = limit > dataOffset ? (limit - dataOffset) / align : 0;
        if (available < declared || (lastWasData && declared == 0 && available > 0)) {
            set.setInt(Keys::kFrameCount, static_cast<int64>(std::min<uint64>(available, INT64_MAX)), 2);
            file->setState(AudioFile::kModified, true);
        }
    }
    return true;
}

// ---- Writing ----

bool Wave64FileHandler::writeHeader(FStream* stream) {
    if (!file || !stream) return false;
    KrMedia::PAttributes& set = file->attributeSet();
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kLittleEndian;
    set.setInt(Keys::kByteOrder, 0, 1);
    set.setInt(Keys::kFrameFormat, 0, 1);

    FormatFields format;
    format.channels = static_cast<uint16>(intOf(set, Keys::kChannels, 0));
    double rate = 0;
    numberOf(set, Keys::kSampleRate, rate);
    format.rate = field32(rate);
    format.bits = static_cast<uint16>(intOf(set, Keys::kSampleSize, 0));
    format.blockAlign = blockAlign();
    format.bytesPerSecond = field32(format.blockAlign * rate);
    set.setInt(Keys::kFrameSize, format.blockAlign, 1);
    if (const CodecAttributes* codec = codecAttributesOf(file)) {
        format.tag = static_cast<uint16>(codec->getFormatTag());
        format.bytesPerSecond = static_cast<uint32>(codec->getAverageBytesPerSecond());
        format.blockAlign = static_cast<uint16>(codec->getBlockAlign());
        if (codec->storedExtensionSize() > 0)
            format.extension.assign(codec->getExtension(), codec->getExtension() + codec->storedExtensionSize());
    } else {
        // 32-bit samples are floating point unless integer samples are asked for: integer frames stored
        // under a float format would be misread.
        const bool isFloat = format.bits == 32 && intOf(set, Keys::kSampleFormat, -1) != 1;
        if (isFloat) {
            format.tag = kTagFloat;
            if (intOf(set, Keys::kSampleFormat, -1) != 2) set.setInt(Keys::kSampleFormat, 2, 1);
        }
        if (format.channels > 2) {
            ASpeakerArrangement arrangement;
            file->getSpeakerArrangement(arrangement);
            format.tag = kTagExtensible;
            format.extension =
                extensibleExtension(format.bits, arrangement.channelMask(), isFloat ? kFloatSubFormat : kPcmSubFormat);
        }
    }
    const uint64 extensionSize = format.extension.size();
    const uint64 formatSize = format.tag == kTagPCM ? 40 : 42 + extensionSize;
    const uint64 riffSize = 236 + (format.tag == kTagPCM ? 0 : extensionSize + 2);

    bool ok = AUID(kRiff).writeId(stream) && stream->writeInt64u(riffSize) && AUID(kWave).writeId(stream);
    ok = ok && AUID(kFmt).writeId(stream) && stream->writeInt64u(formatSize) && stream->writeInt16u(format.tag) &&
         stream->writeInt16u(format.channels) && stream->writeInt32u(format.rate) &&
         stream->writeInt32u(format.bytesPerSecond) && stream->writeInt16u(format.blockAlign) &&
         stream->writeInt16u(format.bits);
    if (format.tag != kTagPCM) {
        ok = ok && stream->writeInt16u(static_cast<uint16>(extensionSize));
        if (extensionSize > 0)
            ok = ok && stream->writeRaw(format.extension.data(), static_cast<int64>(extensionSize)) ==
                           static_cast<int64>(extensionSize);
    }
    if (alignUp8(formatSize) > formatSize)
        ok = ok && stream->writeZeros(static_cast<uint32>(alignUp8(formatSize) - formatSize));

    const int32 loops = loopCount();
    const uint64 markerSize = 32 * static_cast<uint64>(std::max(4, loops)) + 28;
    ok = ok && AUID(kMarker).writeId(stream) && stream->writeInt64u(markerSize) &&
         stream->writeInt32u(static_cast<uint32>(loops));
    for (int32 i = 0; i < std::max(4, loops); ++i) {
        int64 start = 0, end = 0;
        if (i < loops && file->getLoop(i, start, end)) {
            const uint64 length = end == start ? kNoLength : static_cast<uint64>(end - start);
            ok = ok && stream->writeInt64u(static_cast<uint64>(i)) && stream->writeInt64u(static_cast<uint64>(start)) &&
                 stream->writeInt64u(length) && stream->writeInt64u(0);
        } else {
            ok = ok && stream->writeZeros(32);
        }
    }
    if (alignUp8(markerSize) > markerSize)
        ok = ok && stream->writeZeros(static_cast<uint32>(alignUp8(markerSize) - markerSize));
    ok = ok && AUID(kData).writeId(stream) && stream->writeInt64u(0);
    (void)ok; // write errors surface when the stream is closed
    const int64 position = stream->tell();
    dataOffset = position > 0 ? static_cast<uint64>(position) : 0;
    return true;
}

bool Wave64FileHandler::rewriteHeader(FStream* stream) {
    if (!file || !stream) return false;
    KrMedia::PAttributes& set = file->attributeSet();
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kLittleEndian;
    int64 length = stream->seek(0, FStreamer::kSeekEnd);
    if (length < 0) length = 0;
    uint64 limit = static_cast<uint64>(length);

    AUID junk(kJunk);
    FChunkList list(&junk, 8);
    // Identifier objects of this update; the list refers to them without owning them.
    std::deque<AUID> ids;
    auto idObject = [&](const AUID& id) -> AUID* {
        for (AUID& known : ids)
            if (known == id) return &known;
        return &ids.emplace_back(id);
    };
    double rate = 0;
    numberOf(set, Keys::kSampleRate, rate);
    const uint16 align = blockAlign();
    const uint16 bits = static_cast<uint16>(intOf(set, Keys::kSampleSize, 0));
    const int64 frames = intOf(set, Keys::kFrameCount, 0);

    bool seenRiff = false, seenFmt = false, seenData = false, seenBext = false, seenIXml = false;
    FChunkInfo* bextChunk = nullptr;
    FChunkInfo* ixmlChunk = nullptr;
    uint64 position = 0;
    for (int32 step = 0; step < kChunkLimit; ++step) {
        if (position >= limit) break;
        if (seekTo(stream, position) != static_cast<int64>(position)) return false;
        AUID id;
        if (!id.read(stream) || !id.isValid()) break;
        uint64 size = 0;
        if (!(id == kData) && !stream->readInt64u(size)) break;
        uint64 end = position + size;
        if (id == kRiff) {
            if (seenRiff) return false;
            seenRiff = true;
            AUID form;
            if (!form.read(stream) || !(form == kWave)) return false;
            list.add(idObject(id), static_cast<int64>(position), 40, true);
            position += 40;
            continue;
        }
        if (id == kFmt) {
            if (seenFmt) return false;
            seenFmt = true;
            list.add(idObject(id), static_cast<int64>(position), static_cast<int64>(std::min<uint64>(size, INT64_MAX)),
                     true);
            uint16 tag = 0;
            if (!stream->readInt16u(tag)) return false;
            const CodecAttributes* codec = codecAttributesOf(file);
            const bool encoded = tag != kTagPCM && codec;
            uint32 bytesPerSecond = field32(align * rate);
            uint16 blockAlignField = align;
            std::vector<uint8> extension;
            if (encoded) {
                bytesPerSecond = static_cast<uint32>(codec->getAverageBytesPerSecond());
                blockAlignField = static_cast<uint16>(codec->getBlockAlign());
                if (codec->storedExtensionSize() > 0)
                    extension.assign(codec->getExtension(), codec->getExtension() + codec->storedExtensionSize());
            }
            stream->writeInt16u(static_cast<uint16>(intOf(set, Keys::kChannels, 0)));
            stream->writeInt32u(field32(rate));
            stream->writeInt32u(bytesPerSecond);
            stream->writeInt16u(blockAlignField);
            stream->writeInt16u(bits);
            uint16 storedSize = 0;
            if (tag != kTagPCM && size >= kHeaderSize + 18 && stream->readInt16u(storedSize)) {
                if (!encoded && tag == kTagExtensible && storedSize == 22) {
                    // The sub-format stays the one the file has: it says how the frames already there are coded.
                    const int64 at = stream->tell();
                    uint8 stored[22] = {};
                    if (at >= 0 && stream->readRaw(stored, 22) == 22 && stream->seek(at, FStreamer::kSeekSet) == at) {
                        ASpeakerArrangement arrangement;
                        file->getSpeakerArrangement(arrangement);
                        FUID subFormat;
                        subFormat.setBytes(reinterpret_cast<const char8*>(stored + 6));
                        extension = extensibleExtension(bits, arrangement.channelMask(), subFormat);
                    }
                }
                if (storedSize == extension.size() && storedSize > 0) stream->writeRaw(extension.data(), storedSize);
            }
        } else if (id == kMarker) {
            list.add(idObject(id), static_cast<int64>(position), static_cast<int64>(std::min<uint64>(size, INT64_MAX)));
            const uint64 capacity = size >= 28 ? (size - 28) / 32 : 0;
            const int32 loops = loopCount();
            const uint64 count = std::min<uint64>(static_cast<uint64>(loops), capacity);
            if (size >= 28) {
                stream->writeInt32u(static_cast<uint32>(count));
                for (uint64 i = 0; i < std::min<uint64>(std::max<uint64>(count, 4), capacity); ++i) {
                    int64 start = 0, stop = 0;
                    if (i < count && file->getLoop(static_cast<int32>(i), start, stop)) {
                        stream->writeInt64u(i);
                        stream->writeInt64u(static_cast<uint64>(start));
                        stream->writeInt64u(stop == start ? kNoLength : static_cast<uint64>(stop - start));
                        stream->writeInt64u(0);
                    } else {
                        stream->writeZeros(32);
                    }
                }
            }
        } else if (id == kData) {
            if (seenData) return false;
            seenData = true;
            size = (frames > 0 ? static_cast<uint64>(frames) * align : 0) + kHeaderSize;
            end = position + size;
            stream->writeInt64u(size);
            list.add(idObject(id), static_cast<int64>(position), static_cast<int64>(std::min<uint64>(size, INT64_MAX)),
                     true);
            if (end > limit) limit = end;
        } else if (id == kBext) {
            if (seenBext) return false;
            seenBext = true;
            bextChunk = list.add(idObject(id), static_cast<int64>(position),
                                 static_cast<int64>(std::min<uint64>(size, INT64_MAX)));
        } else if (id == kIXML) {
            if (seenIXml) return false;
            seenIXml = true;
            ixmlChunk = list.add(idObject(id), static_cast<int64>(position),
                                 static_cast<int64>(std::min<uint64>(size, INT64_MAX)));
        } else {
            list.add(idObject(id), static_cast<int64>(position), static_cast<int64>(std::min<uint64>(size, INT64_MAX)));
        }
        if (size < kHeaderSize || end < position) break;
        const uint64 next = alignUp8(end);
        // The bytes between a chunk's end and the next boundary are zeros; behind the last chunk the file is
        // not lengthened (readers take the frames of a last data chunk from the file's length).
        if (next > end && next <= limit && seekTo(stream, end) == static_cast<int64>(end))
            stream->writeZeros(static_cast<uint32>(next - end));
        position = next;
    }
    if (!seenRiff || !seenFmt || !seenData) return false;

    if (bextChunk && seenBext &&
        stream->seek(list.payloadPosition(bextChunk), FStreamer::kSeekSet) == list.payloadPosition(bextChunk)) {
        ABroadcastChunkHandler broadcast(&set);
        broadcast.write(stream, list.payloadSize(bextChunk));
    }
    FMemoryStream* xml = nullptr;
    if (intOf(set, Keys::kChunkIXML, 0) != 0) {
        AIXmlHandler handler(&set);
        FMemoryStream previous;
        IBStream* previousDocument = nullptr;
        if (ixmlChunk && list.payloadSize(ixmlChunk) > 0 && list.payloadSize(ixmlChunk) <= kMaxIXmlSize &&
            stream->seek(list.payloadPosition(ixmlChunk), FStreamer::kSeekSet) == list.payloadPosition(ixmlChunk) &&
            previous.copyFrom(stream, static_cast<uint32>(list.payloadSize(ixmlChunk))) &&
            previous.getSize() == list.payloadSize(ixmlChunk)) {
            previous.seek(0, FStreamer::kSeekSet);
            previousDocument = &previous;
        }
        xml = handler.writeStream(previousDocument);
    }
    AUID ixmlId(kIXML);
    list.freeChunks(stream, &ixmlId);
    list.compact(stream);
    if (xml) {
        xml->seek(0, FStreamer::kSeekSet);
        FChunkInfo* placed = list.allocate(stream, idObject(ixmlId), xml);
        xml->release();
        if (!placed) return false;
    }
    // The riff spans the whole file: the padding behind the last chunk too.
    int64 riffSize = list.usedEnd();
    const int64 fileEnd = stream->seek(0, FStreamer::kSeekEnd);
    if (fileEnd >= list.alignUp(riffSize)) riffSize = list.alignUp(riffSize);
    if (stream->seek(0, FStreamer::kSeekSet) == 0) {
        AUID first;
        if (first.read(stream) && stream->seek(16, FStreamer::kSeekSet) == 16)
            stream->writeInt64u(static_cast<uint64>(std::max<int64>(riffSize, 0)));
    }
    return true;
}

} // namespace Korvane
