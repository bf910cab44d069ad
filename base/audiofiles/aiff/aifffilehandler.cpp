#include "base/audiofiles/aiff/aifffilehandler.h"

#include "base/audiofiles/bext/abroadcastchunkhandler.h"
#include "base/audiofiles/chunks/fchunklist.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/metadata/aixmlhandler.h"
#include "base/audiofiles/slices/paudioslices.h"
#include "base/core/object/iptr.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/truncation.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace Korvane {

namespace Keys = AudioFileKeys;
using namespace AiffIds;

namespace {

constexpr const char* kFloatName = "32-bit Floating Point";
constexpr uint32 kSliceMagic = 0xD1D1D1DAu;
// The slice table's fixed part: signature, magic, version, a reserved word, count, tempo and the 1000-byte
// block; the slices follow, 12 bytes each.
constexpr uint64 kSliceTableSize = 1020;
// An iXML document larger than this is not read.
constexpr int64 kMaxIXmlSize = 64 * 1024 * 1024;

struct AiffTypes {
    FFileType types[3];
    AiffTypes() {
        types[0] = FFileType("AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "public.aiff-audio");
        types[1] = FFileType("AIFC File", "AIFC", "aif", "aifc", "audio/x-aifc", "public.aifc-audio");
        types[2] = FFileType("REX File", "REX ", "rex", "rex", "audio/x-rex", nullptr);
    }
};
AiffTypes& aiffTypes() {
    static AiffTypes* instance = new AiffTypes; // lives for the whole process
    return *instance;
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

bool plausibleId(uint32 id) {
    for (int32 i = 0; i < 4; ++i) {
        const uint8 c = static_cast<uint8>(id >> (8 * i));
        if (c < 0x20 || c > 0x7F) return false;
    }
    return true;
}

std::u16string wideOf(const String& text) {
    String copy(text);
    if (!copy.isWide()) copy.toWideString();
    const char16* chars = copy.text16();
    return chars ? std::u16string(chars) : std::u16string();
}

AudioFileHandler* createAiffHandler(AudioFile* file) {
    return new AIFFFileHandler(file);
}

OneTimeProcedure aiffStartup(true, &AIFFFileHandler::registerAiffTypes, "AIFFFileHandler", 50);

// A marker read from a MARK chunk.
struct Marker {
    int16 id = 0;
    uint32 position = 0;
};

} // namespace

// ---- AiffChunkID ----

bool AiffChunkID::isSameChunk(const IChunkHeader* other) const {
    const auto* aiff = dynamic_cast<const AiffChunkID*>(other);
    return aiff && aiff->id == id;
}

bool AiffChunkID::writeId(FStream* stream) const {
    return stream && stream->writeInt32u(id);
}

bool AiffChunkID::writeSize(FStream* stream, const int64& size) const {
    return stream && stream->writeInt32u(static_cast<uint32>(static_cast<uint64>(size)));
}

// ---- 80-bit extended numbers ----

void doubleToExtended(double value, uint8 bytes[10]) {
    std::memset(bytes, 0, 10);
    if (value == 0) return;
    uint16 sign = 0;
    if (std::signbit(value)) {
        sign = 0x8000;
        value = -value;
    }
    int exponent = 0;
    double fraction = std::frexp(value, &exponent);
    uint16 field = 0;
    uint32 upper = 0, lower = 0;
    if (exponent + 16382 > 32767 || !(fraction < 1)) {
        field = static_cast<uint16>(sign | 0x7FFF);
    } else {
        exponent += 16382;
        if (exponent < 0) {
            fraction = std::ldexp(fraction, exponent);
            exponent = 0;
        }
        field = static_cast<uint16>(sign | exponent);
        const double high = std::floor(std::ldexp(fraction, 32));
        upper = static_cast<uint32>(high);
        lower = static_cast<uint32>(std::floor(std::ldexp(std::ldexp(fraction, 32) - high, 32)));
    }
    bytes[0] = static_cast<uint8>(field >> 8);
    bytes[1] = static_cast<uint8>(field);
    for (int32 i = 0; i < 4; ++i) {
        bytes[2 + i] = static_cast<uint8>(upper >> (24 - 8 * i));
        bytes[6 + i] = static_cast<uint8>(lower >> (24 - 8 * i));
    }
}

double extendedToDouble(const uint8 bytes[10]) {
    const int32 exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    uint32 upper = 0, lower = 0;
    for (int32 i = 0; i < 4; ++i) {
        upper = (upper << 8) | bytes[2 + i];
        lower = (lower << 8) | bytes[6 + i];
    }
    double value = 0;
    if (exponent == 0 && upper == 0 && lower == 0)
        value = 0;
    else if (exponent == 0x7FFF)
        value = HUGE_VAL;
    else
        value = std::ldexp(static_cast<double>(upper), exponent - 16414) +
                std::ldexp(static_cast<double>(lower), exponent - 16446);
    return (bytes[0] & 0x80) ? -value : value;
}

// ---- File types ----

const FFileType* aiffFileType(int32 index) {
    if (index < 0 || index > 2) return nullptr;
    return &aiffTypes().types[index];
}

const FFileType* detectAiffFileType(const uint8* bytes, int32 length) {
    if (!bytes || length <= 11 || std::memcmp(bytes, "FORM", 4) != 0) return nullptr;
    if (std::memcmp(bytes + 8, "AIFF", 4) == 0) return aiffFileType(0);
    if (std::memcmp(bytes + 8, "AIFC", 4) == 0) return aiffFileType(1);
    return nullptr;
}

bool AIFFFileHandler::registerAiffTypes() {
    static bool done = false;
    if (done) return true;
    done = true;
    // No translation table is loaded in this program: the descriptions stay as they are.
    FFileType::addDetector(&detectAiffFileType);
    static const int32 kFlags[3] = {kPreferred | kImportable | kWritable,
                                    kPreferred | kImportable | kWritable | kFilterable, kImportable};
    for (int32 i = 0; i < 3; ++i) {
        FFileType::registerType(aiffFileType(i));
        AudioFileHandler::registerHandler(aiffFileType(i), &createAiffHandler, nullptr, kFlags[i]);
    }
    return true;
}

// ---- Construction ----

AIFFFileHandler::AIFFFileHandler(AudioFile* file) : AudioFileHandler(file) {
    if (file) file->setLoopCapacity(2);
}

AIFFFileHandler::AIFFFileHandler(const AIFFFileHandler& other)
    : AudioFileHandler(other.file), dataOffset(other.dataOffset) {}

AIFFFileHandler::~AIFFFileHandler() = default;

CmObject* AIFFFileHandler::clone() const {
    return new (std::nothrow) AIFFFileHandler(*this);
}

int32 AIFFFileHandler::loopCount() {
    return countFileLoops();
}

void AIFFFileHandler::sampleRateChanged(float oldRate, float newRate) {
    // No ratio from a rate of 0: the slices stay as they are.
    if (!file || oldRate == 0) return;
    IHostList* list = AudioFile::asObjectList(file->attributeSet().getObject(AiffKeys::kSliceList));
    if (!list) return;
    const float ratio = newRate / oldRate;
    for (int32 i = 0; i < list->count(); ++i) {
        CmObject* element = CmObject::fromUnknown(list->at(i));
        if (!element || !element->isTypeOf("PAttributes")) continue;
        auto* marker = static_cast<KrMedia::PAttributes*>(element);
        double start = 0, end = 0;
        if (!numberOf(*marker, AiffKeys::kMarkerStart, start) || !numberOf(*marker, AiffKeys::kMarkerEnd, end))
            continue;
        marker->setFloat(AiffKeys::kMarkerStart, start * ratio, 0);
        marker->setFloat(AiffKeys::kMarkerEnd, end * ratio, 0);
    }
    list->release();
}

int64 AIFFFileHandler::getMaxFrameCount() {
    if (!file) return 0;
    const int64 frameSize = intOf(file->attributeSet(), Keys::kFrameSize, 0);
    return frameSize > 0 ? 0x7FFFFFFF / frameSize : 0;
}

void AIFFFileHandler::copyAttributes(const KrMedia::PAttributes& source) {
    AudioFileHandler::copyAttributes(source);
    if (!file) return;
    static const char8* const kKeys[] = {AiffKeys::kSignature, AiffKeys::kBeats,     AiffKeys::kTempo,
                                         AiffKeys::kRootKey,   AiffKeys::kTempoSync, AiffKeys::kHitpointList};
    copyKeys(file->attributeSet(), source, kKeys);
}

AudioAccessStream* AIFFFileHandler::createWriteStream(int32 mode) {
    if (file) {
        KrMedia::PAttributes& set = file->attributeSet();
        set.setInt(Keys::kByteOrder, 1, 1);
        if (intOf(set, Keys::kSampleFormat, 0) == 0)
            set.setInt(Keys::kSampleFormat, intOf(set, Keys::kSampleSize, 0) == 32 ? 2 : 1, 1);
    }
    // The header is rewritten in place on the same byte stream when the access stream closes, and that
    // update walks the chunks: the stream must be readable too.
    if (mode & FFileSystem::kOpenWrite) mode |= FFileSystem::kOpenRead;
    return AudioFileHandler::createWriteStream(mode);
}

// ---- Reading ----

bool AIFFFileHandler::parseHeader(FStream* stream) {
    if (!file || !stream) return false;
    file->clearLoops();
    file->setLoopCapacity(0);
    KrMedia::PAttributes& set = file->attributeSet();
    int64 length = stream->seek(0, FStreamer::kSeekEnd);
    if (length < 0) length = 0;
    const uint64 limit = static_cast<uint64>(length);
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kBigEndian;
    set.setInt(Keys::kByteOrder, 1, 1);
    set.setInt(Keys::kFrameFormat, 0, 1);
    set.setInt(Keys::kSampleFormat, 1, 1);

    bool seenForm = false, seenComm = false, seenSsnd = false, seenMark = false, seenInst = false;
    bool expectPad = false, noPadWriter = false, framesFromLength = false, isAifc = false;
    int32 unknown = 0;
    int64 commFrames = 0;
    int32 bits = 0;
    int32 channels = 0;
    std::vector<Marker> markers;
    int16 loopIds[2][2] = {{0, 0}, {0, 0}};
    bool loopNamed[2] = {false, false};
    dataOffset = 0;

    uint64 position = 0;
    for (;;) {
        if (position >= limit || seekTo(stream, position) != static_cast<int64>(position)) break;
        uint32 id = 0;
        int32 size = 0;
        if (expectPad) {
            uint8 pad = 0;
            if (!stream->readUChar8(pad)) break;
        }
        if (!stream->readInt32u(id) || !stream->readInt32(size)) break;
        if (!plausibleId(id)) {
            // A writer that left out a pad byte, or one that put a chunk at an odd position.
            const uint64 retry = expectPad ? position : position + 1;
            if (!expectPad && !(position & 1)) {
                // An even position and no pad expected: nothing to re-synchronise on.
            } else {
                if (seekTo(stream, retry) != static_cast<int64>(retry) || !stream->readInt32u(id) ||
                    !stream->readInt32(size))
                    break;
                if (expectPad && plausibleId(id)) {
                    // The pad byte was missing: the chunk starts at position.
                } else if (!expectPad) {
                    position = retry;
                }
            }
        } else if (expectPad) {
            position += 1;
        }
        expectPad = false;
        if (size < 0) break;
        const uint64 payload = position + 8;
        uint64 chunkSize = static_cast<uint64>(size);
        bool stop = false;
        switch (id) {
        case kFORM: {
            uint32 form = 0;
            if (seenForm) break;
            if (!stream->readInt32u(form) || (form != kAIFF && form != kAIFC)) return false;
            seenForm = true;
            isAifc = form == kAIFC;
            chunkSize = 4;
            break;
        }
        case kCOMM: {
            if (seenComm || size < 18) break;
            int16 channelField = 0, bitsField = 0;
            uint32 frames = 0;
            uint8 rate[10] = {};
            if (!stream->readInt16(channelField) || !stream->readInt32u(frames) || !stream->readInt16(bitsField) ||
                stream->readRaw(rate, 10) != 10)
                return false;
            seenComm = true;
            channels = channelField;
            bits = bitsField;
            commFrames = frames;
            const double sampleRate = extendedToDouble(rate);
            if (!(sampleRate > 0 && sampleRate < 1e9)) return false;
            if (channels < 1 || channels > AudioFile::kMaxChannels) return false;
            file->setChannelCount(channels);
            set.setInt(Keys::kChannels, channels, 2);
            set.setInt(Keys::kFrameCount, commFrames, 2);
            set.setFloat(Keys::kSampleRate, sampleRate, 2);
            if (isAifc) {
                if (FPath* path = file->getUrl()) {
                    path->setFileType(*aiffFileType(1));
                    std::u16string name = wideOf(aiffFileType(1)->getName());
                    set.setString16(AiffKeys::kFileType, name.c_str(), 10);
                }
                uint32 compression = 0;
                if (size < 22 || !stream->readInt32u(compression)) return false;
                switch (compression) {
                case kFl32:
                case kFL32:
                    bits = 32;
                    set.setInt(Keys::kSampleFormat, 2, 1);
                    break;
                case kIn24:
                    bits = 24;
                    break;
                case kIn32:
                    bits = 32;
                    break;
                case kSowt:
                    // Little-endian integers of the size COMM gives.
                    set.setInt(Keys::kByteOrder, 0, 1);
                    break;
                case kTwos:
                case kNONE:
                    break;
                default:
                    return false;
                }
            }
            const int32 bytes = (bits + 7) / 8;
            if (bytes < 1 || bytes > 4) return false;
            set.setInt(Keys::kFrameSize, channels * bytes, 1);
            set.setInt(Keys::kSampleSize, bytes * 8, 2);
            if (noPadWriter && bytes == 4) set.setInt(Keys::kSampleFormat, 2, 1);
            break;
        }
        case kSSND: {
            if (seenSsnd) break;
            uint32 offset = 0;
            // A recorder that never finished leaves the size 0: the offset field is there all the same.
            if (!stream->readInt32u(offset)) return false;
            if (offset > 0x7FFFFFFFu) offset = 0;
            seenSsnd = true;
            dataOffset = position + 16 + offset;
            if (size == 0) {
                if (commFrames == 0) framesFromLength = true;
                stop = true;
            }
            break;
        }
        case kMARK: {
            if (seenMark) break;
            seenMark = true;
            uint16 count = 0;
            if (size < 2 || !stream->readInt16u(count)) break;
            uint64 at = payload + 2;
            const uint64 end = std::min<uint64>(payload + chunkSize, limit);
            for (int32 i = 0; i < count && i < kMaxMarkers; ++i) {
                if (at + 7 > end) break;
                Marker marker;
                uint8 nameLength = 0;
                if (!stream->readInt16(marker.id) || !stream->readInt32u(marker.position) ||
                    !stream->readUChar8(nameLength))
                    break;
                const uint32 skip = nameLength + ((nameLength & 1) ? 0u : 1u);
                if (at + 7 + skip > end) break;
                std::string name(nameLength, '\0');
                if (nameLength && stream->readRaw(name.data(), nameLength) != nameLength) break;
                if (!(nameLength & 1)) {
                    uint8 pad = 0;
                    stream->readUChar8(pad);
                }
                at += 7 + skip;
                while (!name.empty() && name.back() == ' ')
                    name.pop_back();
                if (marker.id > 0) markers.push_back(marker);
                if (name == "Start") set.setInt(AiffKeys::kSampleStart, marker.position, 0);
                if (name == "End") set.setInt(AiffKeys::kSampleEnd, marker.position, 0);
            }
            break;
        }
        case kINST: {
            if (seenInst || size < 20) break;
            uint8 bytes[20] = {};
            if (stream->readRaw(bytes, 20) != 20) break;
            seenInst = true;
            if (bytes[0] < 128) set.setInt(AiffKeys::kRootKey, bytes[0], 0);
            const int8 detune = static_cast<int8>(bytes[1]);
            if (detune != 0) set.setInt(AiffKeys::kDetune, detune, 1);
            uint8 lowNote = bytes[2], highNote = bytes[3], lowVelocity = bytes[4], highVelocity = bytes[5];
            const int16 gain = static_cast<int16>((bytes[6] << 8) | bytes[7]);
            if (gain != 0) set.setInt(AiffKeys::kLevel, gain, 1);
            if (lowNote > highNote) std::swap(lowNote, highNote);
            if (lowVelocity > highVelocity) std::swap(lowVelocity, highVelocity);
            if (highNote >= 1 && highNote <= 127) {
                set.setInt(AiffKeys::kLowKey, lowNote, 1);
                set.setInt(AiffKeys::kHighKey, highNote, 1);
            }
            if (highVelocity >= 1 && highVelocity <= 127) {
                set.setInt(AiffKeys::kLowVelocity, lowVelocity, 1);
                set.setInt(AiffKeys::kHighVelocity, highVelocity, 1);
            }
            for (int32 k = 0; k < 2; ++k) {
                const uint8* loop = bytes + 8 + 6 * k;
                const int16 mode = static_cast<int16>((loop[0] << 8) | loop[1]);
                const int16 begin = static_cast<int16>((loop[2] << 8) | loop[3]);
                const int16 end = static_cast<int16>((loop[4] << 8) | loop[5]);
                if (mode != 0 && begin > 0 && end > 0) {
                    loopNamed[k] = true;
                    loopIds[k][0] = begin;
                    loopIds[k][1] = end;
                }
            }
            break;
        }
        case kAPPL: {
            uint32 signature = 0;
            if (size < 4 || !stream->readInt32u(signature)) break;
            if (signature == kCQev || signature == kCqev) {
                noPadWriter = true;
                if (seenComm && intOf(set, Keys::kSampleSize, 0) == 32) set.setInt(Keys::kSampleFormat, 2, 1);
            } else if (signature == kREX) {
                file->setWriteRefused(true);
                uint32 magic = 0, skipped = 0;
                uint16 version = 0, slices = 0;
                int32 tempo = 0;
                if (size < 1020 || !stream->readInt32u(magic) || magic != kSliceMagic || !stream->readInt16u(version) ||
                    !stream->readInt32u(skipped) || !stream->readInt16u(slices) || slices == 0 ||
                    !stream->readInt32(tempo))
                    break;
                int32 ppq = 960;
                if (version == 999 && !stream->readInt32(ppq)) break;
                // The whole table is read before any of it is kept: a table whose slices run past its chunk
                // or the file's end is left out as a whole.
                const uint64 table = payload + kSliceTableSize;
                if (chunkSize < kSliceTableSize + 12ull * slices || table + 12ull * slices > limit ||
                    seekTo(stream, table) != static_cast<int64>(table))
                    break;
                IPtr<PAudioSlices> list(new (std::nothrow) PAudioSlices(slices), false);
                if (!list) break;
                list->setTempo(tempo / 1000.0);
                list->setPPQBase(ppq);
                bool complete = true;
                for (int32 i = 0; complete && i < slices; ++i) {
                    int32 start = 0, end = 0, refTime = 0;
                    complete = stream->readInt32(start) && stream->readInt32(end) && stream->readInt32(refTime) &&
                               list->addSlice(start, end, refTime);
                }
                if (!complete) break;
                set.setInt(AiffKeys::kChunkREX, 1, 9);
                list->toAttributes(set);
            } else if (signature == kBext) {
                ABroadcastChunkHandler broadcast(&set);
                if (broadcast.read(stream, size - 4)) set.setInt(Keys::kChunkBroadcast, 1, 9);
            }
            break;
        }
        case kIXML: {
            if (size <= 0 || size > kMaxIXmlSize || payload + chunkSize > limit) break;
            FMemoryStream content;
            if (!content.copyFrom(stream, static_cast<uint32>(size)) || content.getSize() != size) break;
            content.seek(0, FStreamer::kSeekSet);
            AIXmlHandler handler(&set);
            handler.readStream(&content);
            break;
        }
        default:
            if (seenForm && seenComm && seenSsnd && ++unknown >= kUnknownChunkLimit) {
                if (commFrames == 0) framesFromLength = true;
                stop = true;
            }
            break;
        }
        if (stop) break;
        expectPad = (chunkSize & 1) && !noPadWriter;
        position = payload + chunkSize;
    }

    if (!seenForm || !seenComm || !seenSsnd) return false;
    if (limit > 0) {
        if (limit < dataOffset) return false;
        const int64 frameSize = intOf(set, Keys::kFrameSize, 0);
        const int64 available = frameSize > 0 ? static_cast<int64>((limit - dataOffset) / frameSize) : 0;
        if (!((available >= commFrames && !framesFromLength) || available < 1)) {
            set.setInt(Keys::kFrameCount, available, 2);
            file->setState(AudioFile::kModified, true);
        }
    }

    // Loops: the instrument's sustain and release loops through their markers, else pairs of markers.
    if (loopNamed[0] || loopNamed[1]) {
        int64 positions[4] = {-1, -1, -1, -1};
        const int16 ids[4] = {loopIds[0][0], loopIds[0][1], loopIds[1][0], loopIds[1][1]};
        for (const Marker& marker : markers)
            for (int32 i = 0; i < 4; ++i)
                if (ids[i] > 0 && ids[i] == marker.id) {
                    positions[i] = marker.position;
                    break;
                }
        if (loopNamed[0] && positions[0] >= 0 && positions[1] >= 0) {
            if (!loopNamed[1] || positions[2] < 0 || positions[3] < 0) {
                file->setLoopCapacity(1);
                file->addLoop(positions[0], positions[1]);
            } else if (positions[2] == positions[0] && positions[3] == positions[1]) {
                file->setLoopCapacity(1);
                if (ids[2] != ids[0] || ids[3] != ids[1]) file->setState(AudioFile::kFirstLoopMirrored, true);
                file->addLoop(positions[0], positions[1]);
            } else {
                file->setLoopCapacity(2);
                file->addLoop(positions[0], positions[1]);
                file->addLoop(positions[2], positions[3]);
            }
        }
    } else if (!seenInst && !markers.empty() && markers.size() % 2 == 0) {
        for (size_t k = 0; k + 1 < markers.size(); k += 2) {
            file->setLoopCapacity(static_cast<int16>(std::min<size_t>(k / 2 + 1, 0x7FFF)));
            file->addLoop(markers[k].position, markers[k + 1].position);
        }
    }
    return true;
}

// ---- Writing ----

bool AIFFFileHandler::writeHeader(FStream* stream) {
    if (!file || !stream) return false;
    KrMedia::PAttributes& set = file->attributeSet();
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kBigEndian;
    set.setInt(Keys::kByteOrder, 1, 1);
    set.setInt(Keys::kFrameFormat, 0, 1);

    const int32 loops = loopCount();
    const int64 rootKey = intOf(set, AiffKeys::kRootKey, -1);
    const int64 lowKey = intOf(set, AiffKeys::kLowKey, -1), highKey = intOf(set, AiffKeys::kHighKey, -1);
    const int64 lowVelocity = intOf(set, AiffKeys::kLowVelocity, -1);
    const int64 highVelocity = intOf(set, AiffKeys::kHighVelocity, -1);
    const int64 detune = intOf(set, AiffKeys::kDetune, 0), level = intOf(set, AiffKeys::kLevel, 0);
    const bool withInstrument = loops > 0 || rootKey >= 0 || lowKey >= 0 || highKey >= 0 || lowVelocity >= 0 ||
                                highVelocity >= 0 || detune != 0 || level != 0;
    const int32 markerCount = std::max(2, 2 * loops);
    const int64 bits = intOf(set, Keys::kSampleSize, 0);
    set.setInt(Keys::kFrameSize, intOf(set, Keys::kChannels, 0) * ((bits + 7) / 8), 1);
    const bool isFloat = bits == 32 && intOf(set, Keys::kSampleFormat, 0) == 2;
    const bool withBext = set.has(Keys::kChunkBroadcast);
    ABroadcastChunkHandler broadcast(&set);
    const int64 bextSize = withBext ? broadcast.chunkSize() : 0;

    // The slice table; its count field holds 65535 slices at most.
    IPtr<PAudioSlices> slices(PAudioSlices::fromAttributes(set), false);
    const int32 sliceCount = slices ? std::min<int32>(slices->countSlices(), 0xFFFF) : 0;

    int64 header = 54;
    if (withInstrument) header += 38 + 8 * static_cast<int64>(markerCount);
    if (sliceCount > 0) {
        header += 8 + static_cast<int64>(kSliceTableSize) + 12 * static_cast<int64>(sliceCount);
        file->setWriteRefused(false);
    }
    if (withBext) header += bextSize + 12 + (bextSize & 1);
    const int64 nameLength = static_cast<int64>(std::strlen(kFloatName));
    if (isFloat) header += 5 + nameLength;
    int64 padding = header % 4 ? 4 - header % 4 : 0;
    if (padding) header += padding + 8;

    double rate = 0;
    numberOf(set, Keys::kSampleRate, rate);
    uint8 extended[10];
    doubleToExtended(rate, extended);
    const int64 frames = intOf(set, Keys::kFrameCount, 0);

    bool ok = stream->writeInt32u(kFORM) && stream->writeInt32u(static_cast<uint32>(header - 8)) &&
              stream->writeInt32u(isFloat ? kAIFC : kAIFF);
    ok = ok && stream->writeInt32u(kCOMM) && stream->writeInt32u(static_cast<uint32>(isFloat ? 23 + nameLength : 18)) &&
         stream->writeInt16(static_cast<int16>(intOf(set, Keys::kChannels, 0))) &&
         stream->writeInt32u(frames > 0 && frames <= 0xFFFFFFFFll ? static_cast<uint32>(frames) : 0) &&
         stream->writeInt16(static_cast<int16>(bits)) && stream->writeRaw(extended, 10) == 10;
    if (isFloat)
        ok = ok && stream->writeInt32u(kFl32) && stream->writeUChar8(static_cast<uint8>(nameLength)) &&
             stream->writeRaw(kFloatName, nameLength) == nameLength;
    if (padding)
        ok = ok && stream->writeInt32u(kANNO) && stream->writeInt32u(static_cast<uint32>(padding)) &&
             stream->writeZeros(static_cast<uint32>(padding));
    if (withInstrument) {
        ok = ok && stream->writeInt32u(kMARK) && stream->writeInt32u(static_cast<uint32>(2 + 8 * markerCount)) &&
             stream->writeInt16u(static_cast<uint16>(markerCount));
        for (int32 k = 1; k <= markerCount; ++k) {
            int64 start = 0, end = 0;
            file->getLoop((k - 1) / 2, start, end);
            const int64 at = (k & 1) ? start : end;
            ok = ok && stream->writeInt16(static_cast<int16>(k)) && stream->writeInt32u(static_cast<uint32>(at)) &&
                 stream->writeInt16u(0);
        }
        auto byteOf = [](int64 value) { return value < 0 || value > 255 ? uint8{255} : static_cast<uint8>(value); };
        const uint8 head[6] = {byteOf(rootKey),     static_cast<uint8>(static_cast<int8>(detune)),
                               byteOf(lowKey),      byteOf(highKey),
                               byteOf(lowVelocity), byteOf(highVelocity)};
        ok = ok && stream->writeInt32u(kINST) && stream->writeInt32u(20) && stream->writeRaw(head, 6) == 6 &&
             stream->writeInt16(static_cast<int16>(level));
        const int16 release[3] = {1, static_cast<int16>(loops >= 2 ? 3 : 1), static_cast<int16>(loops >= 2 ? 4 : 2)};
        for (int32 k = 0; k < 2; ++k)
            for (int32 f = 0; f < 3; ++f) {
                const int16 sustain[3] = {1, 1, 2};
                const int16 value = loops == 0 ? 0 : (k == 0 ? sustain[f] : release[f]);
                ok = ok && stream->writeInt16(value);
            }
    }
    if (sliceCount > 0) {
        double tempo = 0, ppq = 0;
        numberOf(set, AiffKeys::kTempo, tempo);
        numberOf(set, AiffKeys::kPPQBase, ppq);
        ok = ok && stream->writeInt32u(kAPPL) &&
             stream->writeInt32u(static_cast<uint32>(kSliceTableSize + 12 * static_cast<uint64>(sliceCount))) &&
             stream->writeInt32u(kREX) && stream->writeInt32u(kSliceMagic) && stream->writeInt16u(999) &&
             stream->writeInt32u(0) && stream->writeInt16u(static_cast<uint16>(sliceCount)) &&
             stream->writeInt32(truncateToInt32(tempo * 1000 + 0.5)) &&
             stream->writeInt32(truncateToInt32(ppq + 0.5)) && stream->writeZeros(996);
        for (int32 i = 0; i < sliceCount; ++i) {
            const PAudioSlices::Slice& slice = slices->getSlice(i);
            ok = ok && stream->writeInt32(slice.position) && stream->writeInt32(slice.length) &&
                 stream->writeInt32(truncateToInt32(slice.ppq));
        }
    }
    if (withBext) {
        ok = ok && stream->writeInt32u(kAPPL) && stream->writeInt32u(static_cast<uint32>(bextSize + 4)) &&
             stream->writeInt32u(kBext) && broadcast.write(stream, -1);
        if (bextSize & 1) ok = ok && stream->writeZeros(1);
    }
    ok = ok && stream->writeInt32u(kSSND) && stream->writeInt32u(8) && stream->writeInt32u(0) && stream->writeInt32u(0);
    (void)ok; // write errors surface when the stream is closed
    dataOffset = static_cast<uint64>(header);
    return true;
}

bool AIFFFileHandler::rewriteHeader(FStream* stream) {
    if (!file || !stream) return false;
    KrMedia::PAttributes& set = file->attributeSet();
    double rate = 0;
    int64 frames = 0, frameSize = 0, bits = 0, format = 0;
    if (!set.getInt(Keys::kFrameCount, frames) || !set.getInt(Keys::kFrameSize, frameSize) ||
        !set.getInt(Keys::kSampleSize, bits) || !set.getInt(Keys::kSampleFormat, format) ||
        !numberOf(set, Keys::kSampleRate, rate))
        return false;
    stream->seek(0, FStreamer::kSeekSet);
    stream->byteOrder = FStreamer::kBigEndian;
    int64 length = stream->seek(0, FStreamer::kSeekEnd);
    if (length < 0) length = 0;
    const uint64 limit = static_cast<uint64>(length);
    const int32 loops = loopCount();

    bool seenForm = false, seenComm = false, seenSsnd = false, expectPad = false, isAifc = false;
    uint64 usedEnd = 0;
    uint64 position = 0;
    bool result = true;
    // The chunks as the walk meets them; filler chunks are "Fake", aligned to even positions.
    AiffChunkID fakeId(kFake);
    FChunkList list(&fakeId, 2);
    std::deque<AiffChunkID> ids;
    auto idObject = [&](uint32 id) -> AiffChunkID* {
        for (AiffChunkID& known : ids)
            if (known.getId() == id) return &known;
        return &ids.emplace_back(id);
    };
    auto record = [&](uint32 id, uint64 at, uint64 size, bool fixed) {
        list.add(idObject(id), static_cast<int64>(std::min<uint64>(at, INT64_MAX)),
                 static_cast<int64>(std::min<uint64>(size, INT64_MAX)), fixed);
    };
    for (;;) {
        if (position >= limit || seekTo(stream, position) != static_cast<int64>(position)) break;
        if (expectPad) {
            uint8 pad = 0;
            if (!stream->readUChar8(pad)) break;
            position += 1;
        }
        uint32 id = 0;
        int32 size = 0;
        if (!stream->readInt32u(id)) break;
        if (!stream->readInt32(size)) {
            result = false;
            break;
        }
        if (size < 0) break;
        const uint64 payload = position + 8;
        uint64 chunkSize = static_cast<uint64>(size);
        if (payload + chunkSize > limit && id != kSSND) break;
        switch (id) {
        case kFORM: {
            uint32 form = 0;
            if (seenForm) break;
            if (!stream->readInt32u(form) || (form != kAIFF && form != kAIFC)) return false;
            seenForm = true;
            isAifc = form == kAIFC;
            chunkSize = 4;
            break;
        }
        case kCOMM: {
            if (seenComm || size < 18) break;
            seenComm = true;
            uint8 extended[10];
            doubleToExtended(rate, extended);
            // The sample size field keeps the file's own value where a compression type defines it.
            int16 storedBits = 0;
            if (seekTo(stream, payload + 6) != static_cast<int64>(payload + 6) || !stream->readInt16(storedBits))
                return false;
            const bool floatType = isAifc && bits == 32 && format == 2;
            const int16 bitsField = isAifc && floatType ? storedBits : static_cast<int16>(bits);
            seekTo(stream, payload);
            stream->writeInt16(static_cast<int16>(intOf(set, Keys::kChannels, 0)));
            stream->writeInt32u(frames > 0 && frames <= 0xFFFFFFFFll ? static_cast<uint32>(frames) : 0);
            stream->writeInt16(bitsField);
            stream->writeRaw(extended, 10);
            break;
        }
        case kSSND: {
            if (seenSsnd) break;
            seenSsnd = true;
            const uint64 offset = dataOffset >= position + 16 ? dataOffset - position - 16 : 0;
            const uint64 total =
                offset +
                static_cast<uint64>(std::max<int64>(frames, 0)) * static_cast<uint64>(std::max<int64>(frameSize, 0)) +
                8;
            seekTo(stream, payload);
            stream->writeInt32u(static_cast<uint32>(offset));
            stream->writeInt32u(0);
            seekTo(stream, position + 4);
            if (total > 0xFFFFFFFFull) {
                stream->writeInt32u(0);
                return false;
            }
            stream->writeInt32u(static_cast<uint32>(total));
            chunkSize = total;
            // Odd sample data that ends the file gets its pad byte.
            if ((total & 1) && limit == payload + total && seekTo(stream, limit) == static_cast<int64>(limit))
                stream->writeZeros(1);
            break;
        }
        case kMARK: {
            uint16 count = 0;
            if (size < 2 || !stream->readInt16u(count)) break;
            uint64 at = payload + 2;
            const uint64 end = payload + chunkSize;
            int64 value = 0;
            for (int32 i = 0; i < count; ++i) {
                if (at + 7 > end || seekTo(stream, at + 6) != static_cast<int64>(at + 6)) break;
                uint8 nameLength = 0;
                if (!stream->readUChar8(nameLength)) break;
                int64 start = 0, stop = 0;
                if (file->getLoop(i / 2, start, stop)) value = (i & 1) ? stop : start;
                seekTo(stream, at);
                stream->writeInt16(static_cast<int16>(i + 1));
                stream->writeInt32u(static_cast<uint32>(value));
                at += 7 + nameLength + ((nameLength & 1) ? 0 : 1);
            }
            break;
        }
        case kINST:
            if (size >= 20 && loops > 0 && seekTo(stream, payload + 8) == static_cast<int64>(payload + 8)) {
                const int16 fields[6] = {
                    1, 1, 2, 1, static_cast<int16>(loops >= 2 ? 3 : 1), static_cast<int16>(loops >= 2 ? 4 : 2)};
                for (int16 field : fields)
                    stream->writeInt16(field);
            }
            break;
        case kAPPL: {
            uint32 signature = 0;
            if (size >= 4 && stream->readInt32u(signature) && signature == kBext) {
                ABroadcastChunkHandler broadcast(&set);
                if (!broadcast.write(stream, size - 4)) return false;
            }
            break;
        }
        default:
            break;
        }
        usedEnd = std::max(usedEnd, payload + chunkSize);
        // The form, the common chunk and the sound data stay where they are.
        record(id, position, chunkSize, id == kFORM || id == kCOMM || id == kSSND);
        expectPad = chunkSize & 1;
        position = payload + chunkSize;
    }
    if (!seenForm || !seenComm || !seenSsnd) return false;

    // A plain broadcast chunk is rewritten in place.
    AiffChunkID bextId(kBext);
    if (FChunkInfo* bext = list.find(&bextId)) {
        if (stream->seek(list.payloadPosition(bext), FStreamer::kSeekSet) == list.payloadPosition(bext)) {
            ABroadcastChunkHandler broadcast(&set);
            broadcast.write(stream, list.payloadSize(bext));
        }
    }
    // The iXML document: rebuilt from the attributes when they ask for one, dropped otherwise.
    FMemoryStream* xml = nullptr;
    AiffChunkID ixmlId(kIXML);
    if (set.has(Keys::kChunkIXML)) {
        AIXmlHandler handler(&set);
        FMemoryStream previous;
        IBStream* previousDocument = nullptr;
        FChunkInfo* old = list.find(&ixmlId);
        if (old && list.payloadSize(old) > 0 && list.payloadSize(old) <= kMaxIXmlSize &&
            stream->seek(list.payloadPosition(old), FStreamer::kSeekSet) == list.payloadPosition(old) &&
            previous.copyFrom(stream, static_cast<uint32>(list.payloadSize(old))) &&
            previous.getSize() == list.payloadSize(old)) {
            previous.seek(0, FStreamer::kSeekSet);
            previousDocument = &previous;
        }
        xml = handler.writeStream(previousDocument);
    }
    if (list.find(&ixmlId) || xml) {
        list.freeChunks(stream, &ixmlId);
        list.mergeFree(stream);
        if (xml) {
            xml->seek(0, FStreamer::kSeekSet);
            FChunkInfo* placed = list.allocate(stream, idObject(kIXML), xml);
            xml->release();
            if (!placed) return false;
        }
        usedEnd = static_cast<uint64>(std::max<int64>(list.usedEnd(), 0));
    }
    if (usedEnd & 1) ++usedEnd;
    if (stream->seek(4, FStreamer::kSeekSet) == 4 && usedEnd >= 8)
        stream->writeInt32u(static_cast<uint32>(std::min<uint64>(usedEnd - 8, 0xFFFFFFFFull)));
    return result;
}

} // namespace Korvane
