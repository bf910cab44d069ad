// The handler of big-endian interchange audio files: plain AIFF, AIFC (uncompressed, byte-swapped and
// 32-bit floating point) and sliced loops stored as AIFF with a slice table; reading a header into the
// file's attributes, writing a new header and rewriting a written one in place.
#pragma once

#include "base/audiofiles/chunks/ichunkheader.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

class FFileType;
class FStream;

// Attribute keys the AIFF handler reads and writes beyond those of the audio file.
namespace AiffKeys {
inline constexpr const char8* kFileType = "FileType";
inline constexpr const char8* kRootKey = "MusicalRootKey";
inline constexpr const char8* kDetune = "MusicalDetune";
inline constexpr const char8* kLevel = "MusicalLevel";
inline constexpr const char8* kLowKey = "MusicalLowKey";
inline constexpr const char8* kHighKey = "MusicalHighKey";
inline constexpr const char8* kLowVelocity = "MusicalLowVelocity";
inline constexpr const char8* kHighVelocity = "MusicalHighVelocity";
inline constexpr const char8* kSampleStart = "MusicalSampleStart";
inline constexpr const char8* kSampleEnd = "MusicalSampleEnd";
inline constexpr const char8* kChunkREX = "ChunkREX";
inline constexpr const char8* kTempo = "MusicalTempo";
inline constexpr const char8* kPPQBase = "MusicalPPQBase";
inline constexpr const char8* kSignature = "MusicalSignature";
inline constexpr const char8* kBeats = "MusicalBeats";
inline constexpr const char8* kTempoSync = "TempoSync";
inline constexpr const char8* kHitpointList = "AudioHitpointList";
inline constexpr const char8* kSliceList = "AudioREXSliceList";
inline constexpr const char8* kMarkerStart = "AudioMarkerStart";
inline constexpr const char8* kMarkerEnd = "AudioMarkerEnd";
} // namespace AiffKeys

// Chunk identifiers as big-endian 32-bit values of their four characters.
namespace AiffIds {
constexpr uint32 fourCC(const char (&text)[5]) {
    return (static_cast<uint32>(static_cast<uint8>(text[0])) << 24) |
           (static_cast<uint32>(static_cast<uint8>(text[1])) << 16) |
           (static_cast<uint32>(static_cast<uint8>(text[2])) << 8) | static_cast<uint32>(static_cast<uint8>(text[3]));
}
inline constexpr uint32 kFORM = fourCC("FORM");
inline constexpr uint32 kAIFF = fourCC("AIFF");
inline constexpr uint32 kAIFC = fourCC("AIFC");
inline constexpr uint32 kCOMM = fourCC("COMM");
inline constexpr uint32 kSSND = fourCC("SSND");
inline constexpr uint32 kMARK = fourCC("MARK");
inline constexpr uint32 kINST = fourCC("INST");
inline constexpr uint32 kAPPL = fourCC("APPL");
inline constexpr uint32 kANNO = fourCC("ANNO");
inline constexpr uint32 kIXML = fourCC("iXML");
inline constexpr uint32 kBext = fourCC("bext");
inline constexpr uint32 kFake = fourCC("Fake");
inline constexpr uint32 kREX = fourCC("REX ");
inline constexpr uint32 kCQev = fourCC("CQev");
inline constexpr uint32 kCqev = fourCC("Cqev");
inline constexpr uint32 kFl32 = fourCC("fl32");
inline constexpr uint32 kFL32 = fourCC("FL32");
inline constexpr uint32 kIn24 = fourCC("in24");
inline constexpr uint32 kIn32 = fourCC("in32");
inline constexpr uint32 kSowt = fourCC("sowt");
inline constexpr uint32 kTwos = fourCC("twos");
inline constexpr uint32 kNONE = fourCC("NONE");
} // namespace AiffIds

// A 32-bit AIFF chunk identifier as an object, for the chunk directory. Id and size fields take 4 bytes
// each; sizes count the payload only.
class AiffChunkID : public CmObject, public IChunkHeader {
public:
    explicit AiffChunkID(uint32 id) noexcept : id(id) {}
    uint32 getId() const { return id; }
    bool isSameChunk(const IChunkHeader* other) const override;
    uint16 idSize() const override { return 4; }
    bool writeId(FStream* stream) const override;
    uint16 sizeFieldSize() const override { return 4; }
    bool writeSize(FStream* stream, const int64& size) const override;
    bool sizeIncludesHeader(const FChunkInfo*) const override { return false; }

private:
    uint32 id;
};

// 80-bit IEEE 754 extended numbers (the sample-rate field), big-endian.
void doubleToExtended(double value, uint8 bytes[10]);
double extendedToDouble(const uint8 bytes[10]);

// The AIFF file handler. Not creatable by class name: only the handler registry makes it.
class AIFFFileHandler : public AudioFileHandler {
    KR_DECLARE_CLASS(AIFFFileHandler, AudioFileHandler)

    // Sets the file's loop capacity to 2.
    explicit AIFFFileHandler(AudioFile* file = nullptr);
    AIFFFileHandler(const AIFFFileHandler& other);
    ~AIFFFileHandler() override;

    CmObject* clone() const override;

    // ---- Handler operations ----
    // Prepares the byte order and sample format for writing, then opens the file and writes its header.
    AudioAccessStream* createWriteStream(int32 mode) override;
    bool parseHeader(FStream* stream) override;
    bool canSave() override { return true; }
    bool writeHeader(FStream* stream) override;
    bool rewriteHeader(FStream* stream) override;
    void copyAttributes(const KrMedia::PAttributes& source) override;
    int64 getDataOffset() override { return static_cast<int64>(dataOffset); }
    // Rescales the slices' start and end to the new rate.
    void sampleRateChanged(float oldRate, float newRate) override;
    // 0x7FFFFFFF frame bytes at most; 0 without a frame size.
    int64 getMaxFrameCount() override;

    // The start-up registration of the three AIFF file types, their detectors and their handler; once only.
    static bool registerAiffTypes();

    // Further chunks read once the essential chunks were seen before the walk ends.
    static constexpr int32 kUnknownChunkLimit = 20;
    // Markers read from one MARK chunk at most.
    static constexpr int32 kMaxMarkers = 4096;

protected:
    int32 loopCount();
    uint64 dataOffset = 0;
};

// The three AIFF file types: 0 "AIFF File", 1 "AIFC File", 2 "REX File"; null for other indices.
const FFileType* aiffFileType(int32 index);
// The content detector: the AIFF or AIFC type the first bytes show, or null.
const FFileType* detectAiffFileType(const uint8* bytes, int32 length);

} // namespace Korvane
