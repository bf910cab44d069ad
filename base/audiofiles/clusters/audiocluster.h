// The audio of one edited sample: a timeline of ranges of other streams and silence.
#pragma once

#include "base/audiofiles/clusters/aclustersegment.h"
#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/audiofiles/streams/audiostream.h"

#include <vector>

namespace Korvane {

class AudioAccessor;
class AudioFile;

// Segments lie end to end from frame 0 without gaps or overlaps. Editing changes only the segment list;
// reading reads each segment's range from its source stream. The first substream is the cluster's own
// audio file when it was made from one, and answers the format questions. Not synchronised: edits and
// reads through its access streams must not overlap.
class AudioCluster : public AudioStream {
public:
    KR_DECLARE_CMOBJECT(AudioCluster, AudioStream)

    using SegmentList = std::vector<AClusterSegment*>;
    using StreamList = std::vector<AudioStream*>;

    // Empty: no substreams, no segments.
    AudioCluster() noexcept = default;
    // Makes its own audio file on the path and shows it whole.
    AudioCluster(FPath* path, bool forWriting);
    // Shows the given stream (normally an audio file) whole; the caller keeps its own reference.
    explicit AudioCluster(AudioStream* file);
    // Same substreams (shared), copies of the segments.
    AudioCluster(const AudioCluster& other);
    AudioCluster& operator=(const AudioCluster&) = delete;
    ~AudioCluster() override;

    // --- CmObject ---
    bool equals(const CmObject* other) const override;
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // --- AudioStream ---
    bool isValid() const override;
    FPath* getUrl() const override;
    bool setUrl(FPath* path) override;
    bool relocate(FNPathMapper* mapper, bool force) override;
    AudioAccessStream* createWriteStream(int32 mode) override;
    AudioAccessStream* createReadStream(int32 mode) override;
    void setModified(bool state) override;
    bool isModified() const override;
    bool deleteData(bool flag) override;
    bool refusesWriteAccess() const override;
    bool getSpeakerArrangement(ASpeakerArrangement& arrangement) override;
    AudioFile* getAudioFile() override;

    // --- IAudioStream ---
    int32 getFrameFormat() override { return 0; }
    int32 getFrameSize() override;
    int32 getByteOrder() override;
    int32 getChannelCount() override;
    float getSampleRate() override;
    int64 getFrameCount() override;
    int32 getSampleFormat() override;
    int32 getSampleSize() override;

    // --- queries ---
    AudioStream* getFirstStream() const;
    // The index-th substream that is an audio file (subclasses included), or null.
    AudioFile* getAudioFileAt(int32 index) const;
    // Substreams of the class "AudioFile" itself.
    int32 countAudioFiles() const;
    // True when the cluster shows its audio file whole and unedited.
    bool isWholeFile() const;
    // The first segment with a stream whose last frame is at or after position (position <= 0: the first
    // segment with a stream), or null.
    AClusterSegment* findSourceSegmentAt(int64 position) const;
    // The next segment with a stream after segment, or null.
    AClusterSegment* nextSourceSegment(const AClusterSegment* segment) const;

    // --- edits ---
    // Removes [start, start + length) and closes the gap. True.
    bool removeRange(int64 start, int64 length);
    // Inserts length frames of stream from its frame offset (silence for null) at position.
    bool insertRange(int64 position, int64 length, AudioStream* stream, int64 offset);
    bool replaceRange(int64 start, int64 length, AudioStream* stream);
    // A new cluster (one reference for the caller) holding [start, start + length), or null.
    AudioCluster* copyRange(int64 start, int64 length) const;
    // Shortens the only segment on the index-th audio file to the file's length; false when the file is
    // missing or invalid or another segment reaches beyond it.
    bool fitSegmentsToFile(int32 index);
    // Drops audio-file substreams, except the first, that no segment uses. True.
    bool pruneSubstreams();

    const SegmentList& getSegments() const { return segments; }
    const StreamList& getSubstreams() const { return substreams; }
    SegmentList& segmentList() { return segments; }

    // Compares the content of two clusters over [start, start + length); strict asks for the very same
    // streams, otherwise streams naming the same path count as equal.
    bool compareContent(const AudioCluster& other, int64 start, int64 length, bool strict) const;

private:
    void initWith(AudioStream* file);
    void clearSegments();
    void clearSubstreams();
    bool hasSubstream(const AudioStream* stream) const;
    void addSubstream(AudioStream* stream);
    bool usesStream(const AudioStream* stream) const;
    void mergeSegments();
    // The index of the segment that begins at position after splitting one that spans it, or -1.
    int32 splitAt(int64 position);
    // Shortens segments reaching beyond their stream (only one segment: shortened; else false).
    bool fitSegments(const AudioStream* stream, bool mutate) const;

    StreamList substreams;
    SegmentList segments;
};

// Reads and writes a cluster's frames in the cluster's format. Read streams keep a copy of the segment
// list taken when they were made (unless they were made with the write bit: then they follow the
// cluster's own list).
class AudioClusterAccessStream : public AudioAccessStream {
public:
    // A read stream: one accessor per substream (null entries for substreams that could not be opened
    // and that no segment uses).
    AudioClusterAccessStream(AudioCluster* cluster, int32 mode);
    // A write stream on the accessor (taken over).
    AudioClusterAccessStream(AudioCluster* cluster, AudioAccessor* writer);
    ~AudioClusterAccessStream() override;

    int32 readFrames(int32 count, void* buffer) override;
    int32 writeFrames(int32 count, const void* buffer) override;
    int64 seekFrame(int64 position) override;
    int64 tellFrame() override;
    bool closeStream() override;

    bool isInvalid() const { return invalid; }
    bool isLive() const { return live; }

private:
    AudioCluster* cluster() const;
    AudioAccessor* accessorFor(const AudioStream* stream) const;
    void releaseAccessors();

    int64 position = 0;
    std::vector<AudioAccessor*> accessors;
    std::vector<AClusterSegment*> snapshot;
    bool live = false;
    bool invalid = false;
};

} // namespace Korvane
