// An audio stream whose frames live in a file; every format fact is held in its attribute set.
#pragma once

#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/file/iaudiofilecreator.h"
#include "base/audiofiles/file/iaudiofilereader.h"
#include "base/audiofiles/mediaattributes/imedium.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/audiofiles/streams/audiostream.h"

#include <vector>

namespace Korvane {

class AudioFileHandler;
class FPath;
class String;
class ILock;
class IHostList;

// The audio file. Opening a path picks a handler, which reads the header into the attribute set;
// all format questions are then answered from that set. Writing fills the set and lets the handler
// write the header and frames. One thread at a time uses a file; header reads of all files are
// serialised by one process-wide lock.
class AudioFile : public AudioStream, public KrMedia::IMedium, public IAudioFileCreator, public IAudioFileReader {
public:
    KR_DECLARE_CMOBJECT(AudioFile, AudioStream)

    // The most channels a file may have. The widest channel layout anything in the system represents is
    // the plug-in interface's bus arrangement, one channel per bit of 64 (a wave channel mask has 32 bits,
    // the speaker table 28 named speakers, the largest arrangement type 14 speakers): no output takes
    // more. Handlers refuse a header that claims more, as any other header they cannot read.
    static constexpr int32 kMaxChannels = 64;

    // Bits of the state word.
    enum State : uint16 {
        kHeaderLoaded = 0x0001,
        kModified = 0x0002,
        kUnreadable = 0x0004,
        kTemporary = 0x0008,
        kHeaderRejected = 0x0010,
        kLoading = 0x0020,
        kFirstLoopMirrored = 0x0040,
        kEncoded = 0x0080,
        kPersisted = 0x0200,
    };

    // Without a path only the attribute set is reset; forWriting marks the header loaded so that
    // no header is ever read.
    explicit AudioFile(FPath* path = nullptr, bool forWriting = false);
    AudioFile(const AudioFile& other);
    AudioFile& operator=(const AudioFile&) = delete;
    ~AudioFile() override;

    // FUnknown
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(AudioStream)

    // CmObject
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    bool storeAttributes(FAttributes& list) override;
    bool restoreAttributes(FAttributes& list) override;

    // AudioStream
    bool isValid() const override;
    FPath* getUrl() const override;
    bool setUrl(FPath* newPath) override;
    AudioAccessStream* createWriteStream(int32 mode) override;
    AudioAccessStream* createReadStream(int32 mode) override;
    bool deleteData(bool toBin) override;
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override;
    AudioFile* getAudioFile() override;
    // An operation of the audio file family; false in every audio file class.
    virtual bool isSpecialFile();
    // Marks the byte order, frame format, frame size, sample format and sample size held back (flags 1).
    virtual void protectFormatAttributes();

    // IAudioStream
    int32 getFrameFormat() override;
    int32 getFrameSize() override;
    int32 getByteOrder() override;
    int32 getChannelCount() override;
    float getSampleRate() override;
    int64 getFrameCount() override;
    int32 getSampleFormat() override;
    int32 getSampleSize() override;
    float getBitRate() override;

    // IAudioFileCreator / IAudioFileReader
    int32 getFileTypeCount() override;
    bool getFileTypeAt(int32 index, FFileType& type) override;
    bool setFile(FUnknown* pathObject) override;
    bool setSampleFormat(int32 value) override;
    bool setSampleSize(int32 bits) override;
    bool setChannelCount(int32 count) override;
    bool setSampleRate(float rate) override;
    IAudioStreamAccessor* createWriter() override;
    int32 getStatus() override;

    // KrMedia::IMedium
    KrMedia::IAttributes* getAttributes() override;
    bool save() override;
    bool setChunkEnabled(const char8* name, bool on) override;
    bool canSave() override;

    // ---- Non-virtual ----

    // Reads the header when it is not loaded yet; true when it is loaded or the read was tried now.
    bool ensureHeader();
    bool hasPlainFrames();

    bool hasAttribute(const char8* key) const;
    bool getIntAttribute(const char8* key, int64& value) const;
    bool getFloatAttribute(const char8* key, double& value) const;
    const char8* getTextAttribute(const char8* key) const;
    FUnknown* getObjectAttribute(const char8* key) const;
    bool getStringAttribute(const char8* key, String& text) const;
    bool setStringAttribute(const char8* key, const char16* text, bool flag);
    bool setFloatAttribute(const char8* key, double value, bool flag);
    bool setObjectAttribute(const char8* key, FUnknown* object, bool flag);
    bool removeAttribute(const char8* key);

    void setOriginTime(double seconds);
    double getOriginTime() const;
    void setMUID(const char8* text);
    const char8* getMUID() const;
    void setFrameCount(int64 count);
    void setSpeakerArrangement(const ASpeakerArrangement& arrangement);
    void copyFormatFrom(AudioStream* source, bool allAttributes);
    void resetFormat();

    bool hasLoops() const { return loopCapacity > 0; }
    int32 getLoopCount();
    bool getLoop(int32 index, int64& start, int64& end) const;
    bool addLoop(int64 start, int64 end);
    bool setLoop(int32 index, int64 start, int64 end);
    // Drops every loop without marking the file modified (a handler does this before reading a header).
    void clearLoops();
    int16 getLoopCapacity() const { return loopCapacity; }
    void setLoopCapacity(int16 capacity) { loopCapacity = capacity; }

    // Turns a frame origin left by a handler into seconds and the frame count into a duration.
    static bool convertOriginSamples(KrMedia::PAttributes& attributes);
    bool writeHeaderIfModified(bool force);
    // A new empty attribute set made through the class factory (one reference for the caller).
    static KrMedia::PAttributes* newAttributeSet();
    // The object's host list view (one reference for the caller), or null.
    static IHostList* asObjectList(FUnknown* object);

    // The state word and its bits.
    uint16 getState() const { return state; }
    bool hasState(uint16 bits) const { return (state & bits) != 0; }
    void setState(uint16 bits, bool on) {
        state = on ? static_cast<uint16>(state | bits) : static_cast<uint16>(state & ~bits);
    }
    // Sets kModified unless the handler is filling the set (kLoading).
    void markModified();

    // The attribute set itself (owned by the file).
    KrMedia::PAttributes& attributeSet() { return *attributes; }
    const KrMedia::PAttributes& attributeSet() const { return *attributes; }
    AudioFileHandler* getHandler() const { return handler; }
    // Takes ownership of a handler, destroying the previous one (the registry's findHandler uses it).
    void setHandler(AudioFileHandler* newHandler);
    // Sets or clears the stream's refuse-write flag (registrations without the writable bit).
    void setWriteRefused(bool refused);
    // Makes sure "AudioMUID" exists; true when one was created now.
    bool ensureMUID();
    // Frame size = channels * whole bytes per sample; stored when it differs.
    void fixFrameSize();
    // The process-wide lock of header reads.
    static ILock& fileModelLock();

protected:
    void resetAttributes(bool keepFormat);
    void storeChannelList(const ASpeakerArrangement& arrangement);
    void findHandler();

    AudioFileHandler* handler = nullptr;
    uint16 state = 0;
    KrMedia::PAttributes* attributes = nullptr;
    FPath* path = nullptr;
    int16 loopCapacity = 0;
    std::vector<int64> loops;
};

} // namespace Korvane
