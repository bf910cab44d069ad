// The handler of the wave family: RIFF and RF64 wave files, wave-extensible, broadcast-wave and the
// sampler, instrument, ACID, stretch and iXML chunks; reading a header into the file's attributes,
// writing a new header and rewriting a written one in place.
#pragma once

#include "base/audiofiles/handlers/audiofilehandler.h"

#include <string>
#include <vector>

namespace Korvane {

class ASpeakerArrangement;
class FFileType;
class FPath;
class FStream;
class FStreamer;

// Attribute keys the wave handler reads and writes beyond those of the audio file.
namespace WaveKeys {
inline constexpr const char8* kInfo = "AudioInfo";
inline constexpr const char8* kCodecAttributes = "Codec Attributes";
inline constexpr const char8* kRF64FileFormat = "AudioRF64FileFormat";
inline constexpr const char8* kForceAlignment = "AudioWAVForceAlignment";
inline constexpr const char8* kNoExtensibleFormat = "NoWaveExtensibleFormat";
// Two distinct keys: the first steers the header layout and the frame limit, the second the update.
inline constexpr const char8* kNoRF64Reservation = "noWaveRF64Format";
inline constexpr const char8* kNoRF64Conversion = "NoWaveRF64Format";
inline constexpr const char8* kFileType = "FileType";
inline constexpr const char8* kRootKey = "MusicalRootKey";
inline constexpr const char8* kDetune = "MusicalDetune";
inline constexpr const char8* kLevel = "MusicalLevel";
inline constexpr const char8* kLowKey = "MusicalLowKey";
inline constexpr const char8* kHighKey = "MusicalHighKey";
inline constexpr const char8* kLowVelocity = "MusicalLowVelocity";
inline constexpr const char8* kHighVelocity = "MusicalHighVelocity";
inline constexpr const char8* kSignature = "MusicalSignature";
inline constexpr const char8* kBeats = "MusicalBeats";
inline constexpr const char8* kTempo = "MusicalTempo";
inline constexpr const char8* kTempoSync = "TempoSync";
inline constexpr const char8* kHitpointList = "AudioHitpointList";
inline constexpr const char8* kMarkerStart = "AudioMarkerStart";
inline constexpr const char8* kMarkerEnd = "AudioMarkerEnd";
inline constexpr const char8* kMarkerWeight = "AudioMarkerWeight";
} // namespace WaveKeys

// Chunk identifiers as little-endian 32-bit values of their four characters.
namespace WaveIds {
constexpr uint32 fourCC(const char (&text)[5]) {
    return static_cast<uint32>(static_cast<uint8>(text[0])) | (static_cast<uint32>(static_cast<uint8>(text[1])) << 8) |
           (static_cast<uint32>(static_cast<uint8>(text[2])) << 16) |
           (static_cast<uint32>(static_cast<uint8>(text[3])) << 24);
}
inline constexpr uint32 kRIFF = fourCC("RIFF");
inline constexpr uint32 kRF64 = fourCC("RF64");
inline constexpr uint32 kWAVE = fourCC("WAVE");
inline constexpr uint32 kDs64 = fourCC("ds64");
inline constexpr uint32 kFmt = fourCC("fmt ");
inline constexpr uint32 kData = fourCC("data");
inline constexpr uint32 kJUNK = fourCC("JUNK");
inline constexpr uint32 kJunk = fourCC("Junk");
inline constexpr uint32 kFake = fourCC("Fake");
inline constexpr uint32 kBext = fourCC("bext");
inline constexpr uint32 kIXML = fourCC("iXML");
inline constexpr uint32 kSmpl = fourCC("smpl");
inline constexpr uint32 kInst = fourCC("inst");
inline constexpr uint32 kAcid = fourCC("acid");
inline constexpr uint32 kStrc = fourCC("strc");
inline constexpr uint32 kCue = fourCC("cue ");
inline constexpr uint32 kElm1 = fourCC("elm1");
inline constexpr uint32 kUmid = fourCC("umid");
inline constexpr uint32 kMinf = fourCC("minf");
inline constexpr uint32 kOvwf = fourCC("ovwf");
inline constexpr uint32 kRegn = fourCC("regn");
} // namespace WaveIds

// True for the twenty identifiers the reader knows.
bool isKnownWaveChunkId(uint32 id);

// One entry of the "ds64" table.
struct ChunkSize64 {
    uint32 id = 0;
    uint64 size = 0;
};

// The "ds64" chunk of an RF64 file: 64-bit RIFF size, data size and sample count, and a table of further
// 64-bit chunk sizes. 64-bit values are stored as low then high 32-bit word.
class Ds64Record {
public:
    static constexpr int64 kFixedSize = 28;
    static constexpr int64 kEntrySize = 12;
    // Table entries kept when reading; a longer table in a file is not held in memory.
    static constexpr int64 kMaxTableEntries = 4096;

    uint64 riffSize = 0;
    uint64 dataSize = 0;
    uint64 sampleCount = 0;
    std::vector<ChunkSize64> table;

    // 28 + 12 per table entry.
    int64 chunkSize() const { return kFixedSize + kEntrySize * static_cast<int64>(table.size()); }
    // Reads a payload of chunkSize bytes from the stream's position; the table only as far as the chunk
    // and the stream hold entries. False when the fixed part could not be read.
    bool read(FStream* stream, int64 chunkSize);
    // Writes the record at the stream's position, at most room bytes of it. False on a short write.
    bool write(FStream* stream, int64 room) const;
};

// The wave file handler. Not creatable by class name: only the handler registry makes it.
class WaveFileHandler : public AudioFileHandler {
    KR_DECLARE_CLASS(WaveFileHandler, AudioFileHandler)

    // The reading state: bits set once as the walk meets the chunks.
    enum ReadFlags : uint16 {
        kReadContainer = 0x1,
        kReadFormat = 0x2,
        kReadData = 0x4,
        kReadAcid = 0x8,
        kReadBext = 0x10,
        kReadIXML = 0x20,
        kReadSampler = 0x40,
        kReadInstrument = 0x80,
        kReadIsRF64 = 0x100,
        kReadDs64 = 0x200,
        kEssentials = kReadContainer | kReadFormat | kReadData,
    };

    // Format tags of the format chunk.
    static constexpr uint16 kTagPCM = 1;
    static constexpr uint16 kTagFloat = 3;
    static constexpr uint16 kTagExtensible = 0xFFFE;

    // Sets the file's loop capacity to 2.
    explicit WaveFileHandler(AudioFile* file = nullptr);
    WaveFileHandler(const WaveFileHandler& other);
    ~WaveFileHandler() override;

    CmObject* clone() const override;

    // ---- Handler operations ----
    // With write access, first keeps a copy of the chunks another program put behind the sample data:
    // frames appended to the data overwrite them, and the header update puts them back behind the data.
    AudioAccessStream* createReadStream(int32 mode) override;
    AudioAccessStream* createWriteStream(int32 mode) override;
    bool parseHeader(FStream* stream) override;
    bool canSave() override { return true; }
    bool writeHeader(FStream* stream) override;
    bool rewriteHeader(FStream* stream) override;
    void copyAttributes(const KrMedia::PAttributes& source) override;
    void removeUnsupportedAttributes() override;
    bool isMemoryBased() override { return false; }
    bool isSupported() override { return true; }
    int64 getDataOffset() override { return static_cast<int64>(dataOffset); }
    void sampleRateChanged(float oldRate, float newRate) override;
    int64 getMaxFrameCount() override;

    // ---- Operations shared with the other chunked-file handlers; each forwards to the audio file ----
    void setLoopCapacity(int16 capacity);
    int32 getLoopCount();
    bool getLoop(int32 index, int64& start, int64& end);
    bool addLoop(int64 start, int64 end);
    void clearLoops();
    void clearAttributes();
    // Sets the file's modified bit, also while the file is loading.
    void markModified();
    uint16 getBlockAlign();
    int32 getAverageBytesPerSecond();
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement);
    void setSpeakerArrangement(const ASpeakerArrangement& arrangement);
    static bool writeInt8(FStreamer& streamer, int8 value);
    static bool writeUInt8(FStreamer& streamer, uint8 value);

    // Gives the file's path the wave type its "ChunkBroadast" and "AudioRF64FileFormat" values call for and
    // stores its description as "FileType".
    void applyFileTypeRule();

    // One walk over the chunk headers with the alignment; false when the stream holds no wave file.
    static bool probeChunkAlignment(FStream* stream, int64 fileSize, int32 alignment, int32& known, int32& suspicious);

    // The start-up registration of the "Wave File" type, its detector and its handler; once only.
    static bool registerWaveType();

    // Limits of what the reader accepts from a file.
    static constexpr int32 kProbeChunkLimit = 99;
    static constexpr int32 kUnknownChunkLimit = 20;
    static constexpr uint16 kMaxExtensibleExtension = 64;

protected:
    bool readHeader(FStream* stream, int64 fileSize, bool padded);
    // A container header ("RIFF" or "RF64") met by a walk, the stream behind its size field: marks an RF64
    // file; the first one must hold the form type "WAVE" and sets the container flags. 1 for the first,
    // 0 for a later one, -1 for another form type.
    int32 readContainerHeader(FStream* stream, uint32 id, uint16& flags);
    bool readFormatChunk(FStream* stream, int64 chunkSize);
    void readSamplerChunk(FStream* stream, int64 chunkSize);
    void readInstrumentChunk(FStream* stream, int64 chunkSize);
    void readAcidChunk(FStream* stream, int64 chunkSize);
    void readStretchChunk(FStream* stream, int64 chunkSize);
    void readIXmlChunk(FStream* stream, int64 chunkSize);

    bool writeSamplerChunk(FStream* stream, int32 loopCount, int32 rootKey);
    bool rewriteFormatChunk(FStream* stream, uint16& blockAlign);
    bool updateDataChunkSize(FStream* stream, bool isRF64, uint16 blockAlign, uint64& dataSize);
    // Copies the whole chunks between the end of the sample data and the end of the file into
    // trailingChunks; nothing when the bytes there are no plain run of chunks.
    void keepTrailingChunks();
    // Puts the kept chunks back at next, the position behind the data (dataEnd) as it is now, unless they
    // still lie there; answers the end of the restored chunks, or 0 when nothing was written.
    uint64 restoreTrailingChunks(FStream* stream, uint64 dataEnd, uint64 next);

    uint64 dataOffset = 0;
    // The chunks found behind the sample data when a stream with write access was opened, and where they
    // started; the next header update puts them behind the data again.
    std::string trailingChunks;
    uint64 trailingFrom = 0;
};

// The four wave file types: 0 "Wave File", 1 "Broadcast Wave File", 2 "RF64 Wave File", 3 "RF64 Broadcast
// Wave File"; null for other indices.
const FFileType* waveFileType(int32 index);
// The index of "Broadcast Wave File".
int32 getBroadcastWaveFileType();
// True when the path's file type equals one of the four.
bool isWaveFileType(FPath* path);
// The content detector: the wave type the first bytes show, or null.
const FFileType* detectWaveFileType(const uint8* bytes, int32 length);

} // namespace Korvane
