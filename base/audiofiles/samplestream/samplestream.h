// The stream through which a sample's frames are paged in, in the least form that opening it from an
// audio clip needs.
#pragma once

#include "base/audiofiles/samplestream/pagestreams.h"
#include "base/core/object/fobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {
class PAudioClip;
} // namespace Korvane

namespace Ombrix {

// The block map of a compressed sample.
class ICompressedSampleStreamInfo {
public:
    virtual ~ICompressedSampleStreamInfo() = default;
    // The kind of compression the map decodes.
    virtual int32 getCompressionKind() = 0;
    // The position of the block holding the frame, counted from the sample's data offset; blockSize, when
    // given, receives the block's size in bytes.
    virtual int64 getBlockPosition(int64 frame, int32* blockSize) = 0;
};

// Answered by the handler of compressed sample files: makes the block map of its file.
class ICompressedSampleStreamInfoCreator : public Korvane::FUnknown {
public:
    static constexpr Korvane::FUID iid{0x821132A9, 0x2F704DC0, 0x92FE95CD, 0xDF3C0767};
    // A new block map bound to the handler's block table, owned by the caller.
    virtual ICompressedSampleStreamInfo* createSampleStreamInfo() = 0;

protected:
    ~ICompressedSampleStreamInfoCreator() = default;
};

// What a sample stream remembers of a sample's file so that later opens need no clip.
struct SampleFileInfo {
    bool valid = false;
    int32 sampleFormat = 2;
    int32 byteOrder = 0;
    int32 channelCount = 0;
    int32 bytesPerSample = 4;
    float sampleRate = 44100.0f;
    int64 frameCount = 0;
    int64 dataOffset = 0;
    int64 archiveOffset = 0;
};

// A sample's frames: their format, where they lie in a file and the page stream that reads them.
// Reference counted: the last release ends it (closing it first).
class SampleStream : public Korvane::FObject {
public:
    KR_DECLARE_CLASS(SampleStream, Korvane::FObject)

    SampleStream() = default;
    SampleStream(const SampleStream&) = delete;
    SampleStream& operator=(const SampleStream&) = delete;
    ~SampleStream() override;

    // --- in this order ---

    // Opens the sample on the path text: from the file information when it is given and valid, else
    // through an audio clip of the path (and then fills the information given). False when the stream
    // holds a clip already.
    virtual bool open(const Korvane::ConstString& pathText, SampleFileInfo* info);
    // Opens the stream on the clip's data; true when the page stream is ready. False at once when the
    // stream holds a clip already, or the clip has no cluster, audio file or handler.
    virtual bool openClip(Korvane::PAudioClip* clip);
    // Releases the clip and the page stream, destroys the compressed information, empties the path. True.
    virtual bool close();

    // Hands the extent of the data to the page stream; true without a page stream.
    bool setUpPages(int32 pageSize);

    FileStream* getPageStream() const { return pageStream; }
    Korvane::PAudioClip* getSourceClip() const { return sourceClip; }
    const Korvane::String& getPathText() const { return pathText; }
    int32 getSampleFormat() const { return sampleFormat; }
    int32 getByteOrder() const { return byteOrder; }
    int32 getChannelCount() const { return channelCount; }
    int32 getBytesPerSample() const { return bytesPerSample; }
    float getSampleRate() const { return sampleRate; }
    int64 getFrameCount() const { return frameCount; }
    int64 getDataOffset() const { return dataOffset; }
    int64 getArchiveOffset() const { return archiveOffset; }
    ICompressedSampleStreamInfo* getCompressedInfo() const { return compressedInfo; }

private:
    FileStream* pageStream = nullptr;
    Korvane::PAudioClip* sourceClip = nullptr;
    Korvane::String pathText;
    int32 sampleFormat = 2;
    int32 byteOrder = 0;
    int32 channelCount = 0;
    int32 bytesPerSample = 4;
    float sampleRate = 44100.0f;
    int64 frameCount = 0;
    int64 dataOffset = 0;
    int64 archiveOffset = 0;
    ICompressedSampleStreamInfo* compressedInfo = nullptr;
};

} // namespace Ombrix
