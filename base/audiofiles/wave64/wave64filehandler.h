// The handler of Wave64 files, the 64-bit wave format whose chunks are named by 128-bit identifiers and
// whose sizes are 64 bits wide: reading a header into the file's attributes, writing a new header and
// rewriting a written one in place.
#pragma once

#include "base/audiofiles/chunks/ichunkheader.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/fuid.h"

namespace Korvane {

class FFileType;
class FStream;

// Attribute keys the Wave64 handler reads and writes beyond those of the audio file.
namespace Wave64Keys {
inline constexpr const char8* kInfo = "AudioInfo";
inline constexpr const char8* kCodecAttributes = "Codec Attributes";
inline constexpr const char8* kSignature = "MusicalSignature";
inline constexpr const char8* kBeats = "MusicalBeats";
inline constexpr const char8* kTempo = "MusicalTempo";
inline constexpr const char8* kHitpointList = "AudioHitpointList";
} // namespace Wave64Keys

// A 128-bit Wave64 chunk identifier as an object, for the chunk directory. On disk: a 32-bit field and two
// 16-bit fields in the stream's byte order, then 8 bytes as they are. Sizes are 64 bits and count the
// 24-byte chunk header.
class AUID : public FUID, public CmObject, public IChunkHeader {
public:
    AUID() noexcept = default;
    explicit AUID(const FUID& id) noexcept : FUID(id) {}

    // Reads the 16 bytes at the stream's position; false when fewer are there.
    bool read(FStream* stream);
    bool isSameChunk(const IChunkHeader* other) const override;
    uint16 idSize() const override { return 16; }
    bool writeId(FStream* stream) const override;
    uint16 sizeFieldSize() const override { return 8; }
    bool writeSize(FStream* stream, const int64& size) const override;
    bool sizeIncludesHeader(const FChunkInfo*) const override { return true; }
};

// The chunk identifiers of Wave64 files.
namespace Wave64Ids {
inline constexpr FUID kRiff(0x66666972, 0x912E11CF, 0xA5D628DB, 0x04C10000);
inline constexpr FUID kWave(0x65766177, 0xACF311D3, 0x8CD100C0, 0x4F8EDB8A);
inline constexpr FUID kFmt(0x20746D66, 0xACF311D3, 0x8CD100C0, 0x4F8EDB8A);
inline constexpr FUID kData(0x61746164, 0xACF311D3, 0x8CD100C0, 0x4F8EDB8A);
inline constexpr FUID kBext(0x74786562, 0xACF311D3, 0x8CD100C0, 0x4F8EDB8A);
inline constexpr FUID kIXML(0x4C4D5869, 0xACF311D3, 0x8CD100C0, 0x4F8EDB8A);
inline constexpr FUID kMarker(0xABF76256, 0x392D11D2, 0x86C700C0, 0x4F8EDB8A);
inline constexpr FUID kJunk(0x6B6E756A, 0xACF311D3, 0x8CD100C0, 0x4F8EDB8A);
inline constexpr FUID kFloatSubFormat(0x00000003, 0x00000010, 0x800000AA, 0x00389B71);
inline constexpr FUID kPcmSubFormat(0x00000001, 0x00000010, 0x800000AA, 0x00389B71);
} // namespace Wave64Ids

// The Wave64 file handler. Not creatable by class name: only the handler registry makes it.
class Wave64FileHandler : public AudioFileHandler {
    KR_DECLARE_CLASS(Wave64FileHandler, AudioFileHandler)

    static constexpr uint16 kTagPCM = 1;
    static constexpr uint16 kTagFloat = 3;
    static constexpr uint16 kTagExtensible = 0xFFFE;

    // Sets the file's loop capacity to 1.
    explicit Wave64FileHandler(AudioFile* file = nullptr);
    Wave64FileHandler(const Wave64FileHandler& other);
    ~Wave64FileHandler() override;

    CmObject* clone() const override;

    // ---- Handler operations ----
    // A new Wave64 file carries no broadcast chunk.
    AudioAccessStream* createWriteStream(int32 mode) override;
    bool parseHeader(FStream* stream) override;
    bool canSave() override { return true; }
    bool writeHeader(FStream* stream) override;
    bool rewriteHeader(FStream* stream) override;
    void copyAttributes(const KrMedia::PAttributes& source) override;
    // Removes the codec attributes of files with fewer than 3 channels.
    void removeUnsupportedAttributes() override;
    int64 getDataOffset() override { return static_cast<int64>(dataOffset); }
    int64 getMaxFrameCount() override;

    // The start-up registration of the "Wave 64 File" type, its detector and its handler; once only.
    static bool registerWave64Type();

    // Limits of what the reader takes from a file.
    static constexpr uint16 kMaxExtensibleExtension = 64;
    static constexpr uint32 kMaxMarkers = 4096;
    static constexpr int32 kChunkLimit = 4096;

protected:
    bool readFormatChunk(FStream* stream, uint64 payloadSize);
    void readMarkerChunk(FStream* stream, uint64 payloadSize);
    int32 loopCount();
    uint16 blockAlign();

    uint64 dataOffset = 0;
};

// The "Wave 64 File" type.
const FFileType* wave64FileType();
// The content detector: the Wave64 type when the first bytes show one, or null.
const FFileType* detectWave64FileType(const uint8* bytes, int32 length);

} // namespace Korvane
