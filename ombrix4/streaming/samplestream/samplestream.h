// One opened sample: its format, where its frames lie in a file, the page stream that caches the file's
// pages and, for a compressed sample, its decoder. One stream serves every zone and voice that plays the
// sample, through counted references; voices read it through a SampleStreamReader.
//
// Threads:
// - loading and engine threads open and close the stream and move its preload holds (setPreloadRange);
// - audio threads move their voices' play ranges (setPlayRange), read frames (SampleStreamReader) and hand
//   their last reference back (SampleStreamReader::finish); none of that allocates, frees, locks or waits
//   (a reader whose wait flag its owner set may wait: never on an audio thread);
// - the stream preload thread drains the posted-stream list (processPostedStreams): it turns moved play
//   ranges into page requests, writes the underflow reports of the readers and drops the references that
//   voices handed back.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/funknown.h"
#include "base/core/text/fstring.h"
#include "ombrix4/engine/zoneops/samplefilefacts.h"
#include "ombrix4/streaming/pagestreams/filestream.h"

#include <atomic>
#include <mutex>

namespace Korvane {
class IntFloatConverter;
class PAudioClip;
} // namespace Korvane

namespace Ombrix {

class ICompressedSampleStreamInfo;
class StreamFilter;
class VoiceStreamFilter;

// Readers that ran into missing frames (one count per reader); the performance display reads it.
extern std::atomic<Korvane::int32> gStreamUnderflowCount;

class SampleStream : public Korvane::FUnknown {
public:
    // The sample stream's interface identifier.
    static constexpr Korvane::FUID iid{0xFE5B0FEC, 0x51194122, 0xAF4343A2, 0x369F2723};
    // Bytes of the buffer a compressed block is fetched into.
    static constexpr Korvane::int32 kBlockBufferSize = 2048;

    // One reference, closed.
    SampleStream();
    SampleStream(const SampleStream&) = delete;
    SampleStream& operator=(const SampleStream&) = delete;

    // --- virtual operations, in this order ---

    // FUnknown and the sample stream identifier give this object (one reference added).
    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    virtual ~SampleStream();
    // Opens the sample of a path or content URL: from file facts (the archive's list, or the facts given when
    // they still describe the file) without parsing the file, else through an audio clip of the path. Fills
    // the facts given, if any. False when the stream holds a clip already or the sample cannot be opened.
    virtual bool open(const Korvane::ConstString& pathText, SampleFileInfo* info);
    // Opens the stream on a clip's data; true when the page stream is ready. False at once when the stream
    // holds a clip already, or the clip has no cluster, audio file or handler.
    virtual bool openClip(Korvane::PAudioClip* clip);
    // Releases the clip and the page stream, deletes the decoder, empties the path. True.
    virtual bool close();
    // Reads every page of the sample synchronously into memory; false without a page stream or when a
    // buffer or read fails.
    virtual bool loadAll();
    virtual int32 getBitsPerSample();
    virtual int32 getChannelCount();
    virtual int64 getFrameCount();
    virtual float getSampleRate();
    virtual int64 getDataOffset();

    // --- format and pages ---

    // Takes the format from file facts; false (no decoder kept) when a compressed kind's decoder cannot be
    // made or refuses them, or the facts describe no playable sample.
    bool setFileInfo(const SampleFileInfo& info);
    // The file's times and size and the stream's format into the facts; false without a page stream.
    bool getFileInfo(SampleFileInfo& info);
    // The pages (within the page stream's layout) holding the frames, clipped to the sample; an empty range
    // gives first 0 and last -1.
    void getPageRange(int64 firstFrame, int64 frameCount, int32& firstPage, int32& lastPage);
    // Lays the page stream's pages over the sample's data; true without a page stream.
    bool setupPages(int32 pageSize);
    // The same for a changed page size of the cache (the layout is made again only for a new size).
    bool setPageSize(int32 pageSize);
    // The sample's own path, or when that is empty the page stream's.
    Korvane::String getPath() const;
    // Marks the sample's pages as played now (the base of their cache keys).
    void trigger();

    // --- holds (the range is the holder's own record) ---

    // Moves a preload hold to the frames' pages (count <= 0 releases it). False without a page stream or
    // when nothing changed.
    bool setPreloadRange(PageRange& range, int64 firstFrame, int64 frameCount);
    // Moves a voice's play hold to the frames' pages; with now != 0 every held page gets the time the voice
    // reaches it (at the speed, 1 = recorded speed) and the voice's priority vp. Audio threads call it.
    bool setPlayRange(PageRange& range, int64 firstFrame, int64 frameCount, double now, double speed, float vp);
    // Waits (non-real-time callers only) for the held pages of a range that are neither ready nor failed.
    bool waitForRange(const PageRange& range);
    // Turns moved play ranges into page requests: 0 nothing to do, 1 reads queued, 2 out of pages or
    // requests (retried at the next call). The stream preload thread calls it.
    Korvane::int32 updatePlayRequests();
    // Makes the next updatePlayRequests run, and hands the stream to the stream preload thread for it.
    void forceRequestUpdate();

    // --- reading ---

    // Reads frames inside the sample: one channel (channel >= 0, frameCount floats) or all interleaved
    // (channel < 0). Frames whose pages are not ready are 0.0 (decoder: left untouched) unless wait is set.
    // Answers the frames delivered.
    int64 read(float* out, int64 firstFrame, int64 frameCount, Korvane::int32 channel, bool wait);
    // Called back by the page stream: converts n samples at the byte offset of a page, every step-th one.
    void convertSamples(float* out, const Korvane::uint8* page, int64 offset, int64 n, Korvane::int32 step);
    // One sample whose bytes straddle two pages: bytesOnFirst bytes at the offset of the first page, the
    // rest at the start of the next.
    float convertSplitSample(const Korvane::uint8* page, int64 offset, Korvane::int32 bytesOnFirst,
                             const Korvane::uint8* nextPage);

    // --- read-outs ---
    FileStream* getPageStream() const { return pageStream; }
    Korvane::PAudioClip* getSourceClip() const { return sourceClip; }
    Korvane::int32 getSampleFormat() const { return sampleFormat; }
    Korvane::int32 getByteOrder() const { return byteOrder; }
    Korvane::int32 getBytesPerSample() const { return bytesPerSample; }
    int64 getEntryOffset() const { return entryOffset; }
    ICompressedSampleStreamInfo* getCompressedInfo() const { return decoder; }

    // The stream filter of a kind (0 to 4), made through the stream filter factory and prepared when first
    // asked for; none for another kind or when it cannot be made or prepared. Not for the audio thread.
    StreamFilter* getFilter(Korvane::int32 kind);
    // The filter of a kind already made, or none; for the audio thread (no lock, nothing made).
    StreamFilter* findFilter(Korvane::int32 kind) const;
    static constexpr Korvane::int32 kFilterKinds = 5;
    // The byte position of a frame in the page stream's file (without a decoder).
    int64 bytePositionOf(int64 frame) const { return dataOffset + frame * frameBytes(); }

private:
    friend class SampleStreamReader;
    friend Korvane::int32 processPostedStreams();

    int64 frameBytes() const { return static_cast<int64>(channelCount) * bytesPerSample; }
    // The byte range of the frames (decoder: of their blocks); false when empty.
    bool byteRangeOf(int64 firstFrame, int64 frameCount, int64& firstByte, int64& lastByte);
    // Hands the stream (with a new reference) to the stream preload thread unless it is waiting there.
    void postForRequests();
    // The decoder's read: whole blocks through a stack buffer. Frames decoded.
    int64 readCompressed(float* out, int64 firstFrame, int64 frameCount, Korvane::int32 channel, bool wait);
    // Writes the trace lines of a reader's underflow (non-real-time).
    void writeUnderflowReport(int64 frame, int64 missing);

    Korvane::AtomicCounter refCount{1};
    FileStream* pageStream = nullptr;
    Korvane::PAudioClip* sourceClip = nullptr;
    Korvane::String path;
    Korvane::int32 sampleFormat = 2;
    Korvane::int32 byteOrder = 0;
    Korvane::int32 channelCount = 0;
    Korvane::int32 bytesPerSample = 4;
    float sampleRate = 44100.0f;
    int64 frameCount = 0;
    int64 dataOffset = 0;
    int64 entryOffset = 0;
    Korvane::AtomicCounter playCounter{0};
    Korvane::AtomicCounter processedPlayCounter{0};
    ICompressedSampleStreamInfo* decoder = nullptr;
    Korvane::IntFloatConverter* converter = nullptr;
    // Set while the stream waits on the posted-stream list for its requests to be processed.
    std::atomic<bool> requestsPosted{false};
    // At most one filter per kind, published for the audio threads; made and destroyed under filterLock.
    std::atomic<StreamFilter*> filters[kFilterKinds] = {};
    std::mutex filterLock;
};

// The per-voice reader of a sample stream. Its owner constructs it (on any thread, with a reference the
// reader takes) and destroys it after finish.
class SampleStreamReader {
public:
    explicit SampleStreamReader(SampleStream* stream);
    // Releases the stream if finish was not called (off the audio thread).
    ~SampleStreamReader();
    SampleStreamReader(const SampleStreamReader&) = delete;
    SampleStreamReader& operator=(const SampleStreamReader&) = delete;

    // Reads frames at any position: frames before 0 and after the end are 0.0 and count as delivered;
    // frames whose pages are missing are 0.0 and do not count, and the first such read of the reader raises
    // gStreamUnderflowCount and hands an underflow report to the stream preload thread. Answers the frames
    // delivered (the delivered ones come first).
    int64 readFrames(float* out, int64 firstFrame, int64 frameCount, Korvane::int32 channel);
    // Hands the stream back through the posted-stream list: the reader's reference is dropped later by the
    // stream preload thread, never on the calling (audio) thread.
    void finish();
    // The voice filter of a kind for this reader's voice: the one held when its stream filter has that kind;
    // otherwise the held one goes back and a new one is taken from the stream's filter of the kind (one
    // already made only). None when the stream has no filter of the kind or its pool is empty.
    VoiceStreamFilter* getVoiceFilter(Korvane::int32 kind);
    VoiceStreamFilter* getHeldVoiceFilter() const { return voiceFilter; }

    SampleStream* getStream() const { return stream; }
    bool hasReportedUnderflow() const { return underflowReported; }
    // Set by the owner when reads may wait for missing pages (offline processing; never on an audio thread).
    void setWaitForPages(bool wait) { waitForPages = wait; }

private:
    // Gives the held voice filter back to its stream filter.
    void releaseVoiceFilter();

    SampleStream* stream;
    VoiceStreamFilter* voiceFilter = nullptr;
    bool underflowReported = false;
    bool waitForPages = false;
};

// The stream preload thread's pass over the posted-stream list: writes pending underflow reports, runs
// updatePlayRequests of every posted stream and drops the posted references. Answers the largest
// updatePlayRequests result (0 for an empty list).
Korvane::int32 processPostedStreams();

} // namespace Ombrix
