// The base of every source of audio frames: files, clusters and the streams of the editors.
#pragma once

#include "base/audiofiles/streams/iaudiostream.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

class AudioAccessStream;
class AudioFile;
class ASpeakerArrangement;
class FFileType;
class FNPathMapper;
class FPath;

// An audio source: answers its format through IAudioStream (the only view that crosses subsystem
// borders) and hands out access streams, the cursors that read and write its frames. The IAudioStream
// defaults describe 16-bit signed mono little-endian interleaved frames at 44100 frames per second, none
// of them.
//
// Access modes are the file system's open-mode bits (1 read, 2 write; further bits pass on unchanged).
// Not synchronised: one thread at a time uses a stream and its access streams.
class AudioStream : public CmObject, public IAudioStream {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(AudioStream, CmObject)

    // Bits of the flags word this class reads; the others belong to subclasses.
    static constexpr uint32 kModifiedFlag = 1;
    static constexpr uint32 kRefusesWriteFlag = 4;
    // The access-mode bit that asks for writing.
    static constexpr int32 kWriteMode = 2;

    // All flags clear.
    AudioStream() noexcept = default;
    // A stream of its own: flags copied, its own reference count.
    AudioStream(const AudioStream& other) noexcept : CmObject(other), IAudioStream(), flags(other.flags) {}
    ~AudioStream() override;

    // The IAudioStream identifier answers the stream's view; anything else as FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // --- CmObject ---

    // Streams naming the same path (both getUrl non-null, the other an AudioStream): the paths' equals;
    // anything else false.
    bool equals(const CmObject* other) const override;
    // The same condition, then the paths' compare; otherwise 0.
    int32 compare(const CmObject* other) const override;
    // Reads nothing; true when the archive shows no error.
    bool read(FObjectArchive& archive) override;
    // Nothing to do: true.
    bool write(FObjectArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
    // Every stream kind makes its own copy.
    CmObject* clone() const override = 0;

    // --- the stream operations, in this order ---

    // True here.
    virtual bool isValid() const;
    // The path object (FNPath or FUrl) naming the stream's data, or null; no reference added.
    virtual FPath* getUrl() const;
    // Points the stream at another path. Refused here (false).
    virtual bool setUrl(FPath* path);
    // For a stream whose file moved: unless the stream is valid and force is clear, asks the mapper for an
    // existing path for getUrl (an FNPath only), telling it whether the stream was invalid, and sets it.
    // True when the path was changed.
    virtual bool relocate(FNPathMapper* mapper, bool force);
    // A new access stream for writing, or null.
    virtual AudioAccessStream* createWriteStream(int32 mode) = 0;
    // A new access stream for reading, or null.
    virtual AudioAccessStream* createReadStream(int32 mode) = 0;
    // Sets or clears kModifiedFlag.
    virtual void setModified(bool state);
    virtual bool isModified() const;
    // Removes the stream's data; nothing to remove here (false).
    virtual bool deleteData(bool flag);
    // kRefusesWriteFlag: access with the write bit is refused.
    virtual bool refusesWriteAccess() const;
    // Fills the arrangement from the channel count (see fillSpeakerArrangement); true.
    virtual bool getSpeakerArrangement(ASpeakerArrangement& arrangement);
    // The audio file behind the stream, or null.
    virtual AudioFile* getAudioFile();

    // --- IAudioStream defaults ---
    IPath* getLocation() override;
    int32 getFrameFormat() override { return 0; }
    int32 getFrameSize() override { return 2; }
    int32 getByteOrder() override { return 0; }
    int32 getChannelCount() override { return 1; }
    float getSampleRate() override { return 44100.0f; }
    int64 getFrameCount() override { return 0; }
    int32 getSampleFormat() override { return 1; }
    // getFrameSize / getChannelCount (truncated) * 8; 0 for no channels.
    int32 getSampleSize() override;
    // getSampleRate * getFrameSize * 8.
    float getBitRate() override;
    // A new AudioAccessor reading with mode 5 and the quality flag (invalid when there is no read stream).
    IAudioStreamAccessor* createAccessor() override;

    // --- non-virtual ---

    // The file type of getUrl when it is an FNPath, else null.
    const FFileType* getFileType() const;
    uint32 getFlags() const { return flags; }

    // The standard arrangement of a channel count: 1 mono, 2 stereo, 4 quadro, 5 "5.0", 6 "5.1", 8
    // "7.1 Cine"; any other count that many undefined speakers (0: none).
    static void fillSpeakerArrangement(int32 channels, ASpeakerArrangement& arrangement);

protected:
    uint32 flags = 0;
};

} // namespace Korvane
