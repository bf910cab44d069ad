// The audio-file handler of compressed sample files ("VM3 Audio File", extension "vm3c"): reads and checks
// their header into the file's attributes, writes new files through the block encoder, hands out frame
// access streams, and gives a sample stream the block decoder of its file.
#pragma once

#include "base/audiofiles/handlers/audiofilehandler.h"
#include "ombrix4/streaming/compressed/vm3decoderinfo.h"
#include "ombrix4/streaming/samplestream/compressedsamplestreaminfo.h"

namespace Korvane {
class FFileType;
}

namespace Ombrix {

class VM3CFileHandler : public Korvane::AudioFileHandler, public ICompressedSampleStreamInfoCreator {
public:
    KR_DECLARE_CMOBJECT(VM3CFileHandler, AudioFileHandler)

    // The capability word of the handler registration: listed among the readable types, writable, and
    // kept for type filters.
    static constexpr int32 kRegistrationFlags = kImportable | kWritable | kFilterable;

    explicit VM3CFileHandler(Korvane::AudioFile* file = nullptr);
    // The copy has its own header record.
    VM3CFileHandler(const VM3CFileHandler& other);
    ~VM3CFileHandler() override;

    // Also answers ICompressedSampleStreamInfoCreator.
    Korvane::tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(AudioFileHandler)

    // ---- Handler operations ----

    // Reading only (null for a mode with write access): an access stream over the file's blocks, or null
    // when the header was not accepted or the file cannot be opened.
    Korvane::AudioAccessStream* createReadStream(int32 mode) override;
    // Creates the file with a header of no blocks and answers an access stream that codes the frames
    // written; the blocks and the final header reach the file when the stream is closed. Only 16-bit
    // integer little-endian frames of 1 to 255 channels are taken (null otherwise, the file untouched).
    Korvane::AudioAccessStream* createWriteStream(int32 mode) override;
    // Reads the 420-byte header and checks it against the file (see vm3CheckHeader); when it passes, keeps
    // it and sets the file's attributes: 16-bit integer little-endian frames (what the decoder delivers), the
    // channel count, rate and frame count. False, with nothing changed, otherwise.
    bool parseHeader(Korvane::FStream* stream) override;
    bool canSave() override { return true; }
    // The header of a new file: a block table without blocks.
    bool writeHeader(Korvane::FStream* stream) override;
    // Called by a writing access stream's close: flushes its block stream (the last partial block padded
    // with zero frames), which writes all blocks, and writes the final header with the fitted block table.
    // False for any stream other than a block stream over an encoder stream.
    bool rewriteHeader(Korvane::FStream* stream) override;
    // The frames the block table can hold: 63 runs of 65535 blocks of 128 frames.
    int64 getMaxFrameCount() override;

    // Fills the header's frame count ("MediaFrameCount", 0 when absent), rate ("AudioSampleRate", 44100 when
    // absent, whole Hz), 16 bits, the channel count, 128 frames per block and data size (the stream's length
    // less the header) from the file, and writes it at the start of the stream. True when all 420 bytes were
    // written.
    bool writeHeader(Korvane::FStream* stream, VM3CHeader& header);

    // ICompressedSampleStreamInfoCreator: a decoder over this file's block table (the header is loaded
    // first when it is not yet), owned by the caller; null when the file has no accepted header.
    ICompressedSampleStreamInfo* createSampleStreamInfo() override;

    const VM3CHeader& getHeader() const { return header; }
    const VM3DecoderInfo& getIndex() const { return index; }

    // The file type "VM3 Audio File" (Mac type "VM3C", extension "vm3c", MIME type "audio/x-vm3c").
    static const Korvane::FFileType& fileType();
    // The content detector: the type when the bytes begin like a compressed sample file, else null.
    static const Korvane::FFileType* detectFileType(const Korvane::uint8* bytes, int32 count);
    // The start-up registration: the type (with its translated description) and its detector, and the
    // handler with kRegistrationFlags; once only.
    static bool registerVM3CType();

private:
    VM3CHeader header;    // the header read or written last
    VM3DecoderInfo index; // its block index; empty until a header was accepted
};

} // namespace Ombrix
