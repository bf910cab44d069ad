// Page streams: one file presented as an array of pages of the page cache's page size. A page stream lays
// its pages over the data of a sample, turns the holds that sample streams put on pages into buffers and
// disk requests, reads frames and bytes out of ready pages for the audio threads (waiting for late pages
// only when the caller allows it) and loads pages synchronously when a sample must be complete in memory.
//
// - FileStream serves one sample file.
// - ArchiveStream serves a whole content archive file: every sample stored in the archive streams through
//   the one archive stream of that file, and the archive's sample-format list gives their file facts.
// - ClipStream serves an audio clip whose data is held in memory: its data becomes one preloaded page.
//
// Page numbers: page n of a stream's file covers file bytes n x page size ... (n + 1) x page size - 1. A
// layout covers the pages firstPage ... firstPage + pageCount - 1 of the file; the operations below that
// take page numbers (holds, trigger, loadPages, updateVoiceHolds, waitForPage) count them within the
// layout, 0 being the layout's first page.
//
// Threads: audio threads call readSamples, readBytes and moveHoldRange for voice holds; they take no lock
// and wait only when the caller asked for it. The stream preload thread runs the hold processing under the
// stream lock; loading and user-interface threads open, lay out, load and close. Lock order: the stream
// lock, then the page cache's lock, then a scheduler queue's lock.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/funknown.h"
#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"
#include "ombrix4/engine/zoneops/samplefilefacts.h"
#include "ombrix4/streaming/cache/streampageowner.h"

#include <atomic>
#include <memory>

namespace Ombrix {

using Korvane::tresult;
using Korvane::TUID;

struct StreamPageDescriptor;
class ISampleStreamFile;
class DiskStreamManager;
class SampleStream;

// The pages on which one holder holds a count: first page (within the layout) and page count. {0, 0}
// holds nothing.
struct PageRange {
    int32 firstPage = 0;
    int32 pageCount = 0;
};

// Which hold count of a page a holder moves.
enum PageHoldKind : int32 {
    kPreloadHold = 0, // preload ranges: the pages get preload buffers that stay resident
    kVoiceHold = 1,   // voice play ranges: the pages get cache pages and deadlines
    kOtherHold = 2,   // other holders, treated like voices
};

class FileStream : public Korvane::FUnknown, public IStreamPageOwner {
public:
    // The page stream's interface identifier.
    static constexpr Korvane::FUID iid{0x74BC886E, 0x5C7543D3, 0x931D6928, 0x038182C6};
    // A layout of more pages is refused.
    static constexpr int64 kMaxPages = 22369620;
    // Waiting for a late page: steps on the scheduler's batch event, and the longest wait.
    static constexpr Korvane::uint32 kWaitStepMilliseconds = 100;
    static constexpr double kMaxWaitSeconds = 30.0;

    // One reference, closed, no layout.
    FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // --- virtual operations, in this order ---

    // FUnknown and the page stream identifier give this object (one reference added).
    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override;
    // Destroys the stream at 0.
    uint32 release() override;
    // Closes the stream.
    virtual ~FileStream();
    // True when the stream serves several samples (an archive stream).
    virtual bool isShared() const;
    // Opens the file of the path for unbuffered reading; false when it cannot be opened.
    virtual bool open(const Korvane::ConstString& pathText);
    // Withdraws every read, frees the layout, closes the file and forgets the scheduler (the path stays).
    // True.
    virtual bool close();
    // The file facts the stream keeps for the entry of a path or content URL, or null.
    virtual const SampleFileFacts* getEntryInfo(const Korvane::ConstString& pathOrUrl);
    // The file's times and size into the facts; false while closed.
    virtual bool getFileTimes(SampleFileFacts& facts);
    // IStreamPageOwner: the data of a page arrived; the stream accepts it (true).
    bool pageReadDone(StreamPageDescriptor* descriptor) override;
    // IStreamPageOwner: the time the pages were last triggered.
    double getTriggerTime(int32 pageIndex) override;
    // Stores the trigger time for the pages first ... last.
    virtual void trigger(int32 firstPage, int32 lastPage, double time);
    // Reads the pages first ... first + count - 1 that are not ready synchronously into preload buffers
    // (pages that hold a cache page keep it); false at the first page whose buffer or read fails.
    virtual bool loadPages(int32 firstPage, int32 count);
    // Lays pages of pageSize bytes over the bytes dataOffset ... dataOffset + frames x channels x
    // bytesPerSample - 1 (aligned to multiples of the page size in the file); false, the old layout
    // staying, for a page size below 1, negative or overflowing sizes, or more than kMaxPages pages.
    virtual bool setupPages(int32 pageSize, int64 frames, int32 channels, int32 bytesPerSample, int64 dataOffset);

    // --- IStreamPageOwner ---
    int32 getPageSize() const override { return pageSize.load(std::memory_order_acquire); }
    // The descriptor of the page holding the file position, or null outside the layout.
    StreamPageDescriptor* descriptorAt(int64 position) override;
    void forcePreloadUpdate() override;
    ISampleStreamFile* getStreamFile() override { return streamFile.get(); }
    DiskStreamManager* getScheduler() override { return scheduler.load(std::memory_order_acquire); }

    // --- page stream operations ---

    // True when the size is the current one; else a new layout with the arguments when there is one, or
    // only the size is stored when there is none yet.
    bool changePageSize(int32 newPageSize, int64 frames, int32 channels, int32 bytesPerSample, int64 dataOffset);
    // Moves a holder's range to the pages first ... last (clamped to the layout; last < first releases the
    // whole range): raises the chosen count on pages newly covered and lowers it on pages no longer
    // covered. False when nothing changed or there is no layout.
    bool moveHoldRange(PageRange& range, int32 first, int32 last, int32 which);
    // Turns the preload holds into preload buffers and preload reads, and frees what nothing holds, when
    // the preload holds moved since the last pass. Answers 0 nothing done, 1 reads queued, 2 out of budget,
    // pages or requests (the next pass tries again), never below the result handed in.
    int32 updatePreloadHolds(int32 result);
    // Makes the next updatePreloadHolds run again.
    void raisePreloadChange();
    // Turns the voice holds of the pages first ... last into cache pages and streaming reads, and withdraws
    // the reads of pages nobody holds: 0 nothing queued, 1 reads queued, 2 out of pages or requests.
    int32 updateVoiceHolds(int32 firstPage, int32 lastPage);
    // Converts frames of one channel (channel >= 0) or of all channels interleaved (channel < 0) starting at
    // the byte position out of ready pages; waits for late pages when wait is set. Answers the frames not
    // delivered (0 when all were); they are the last ones of the range.
    int64 readSamples(float* out, int64 position, int64 frames, int32 channel, SampleStream& stream, bool wait);
    // Copies bytes starting at the position out of ready pages, waiting as readSamples does. Answers the
    // bytes not copied.
    int64 readBytes(Korvane::uint8* out, int64 position, int64 count, SampleStream* stream, bool wait);
    // Waits (non-real-time callers only) until the page is ready: in steps of 100 ms on the scheduler's
    // batch event, at most 30 s. True when it is ready; false at once without a scheduler.
    bool waitForPage(int32 page, SampleStream* stream);
    // The states of all pages folded with combinePageStates, from 0.
    int32 getPageStateSummary();
    // Withdraws the read of every page (first without waiting, then waiting for batches in progress).
    void cancelAllReads();

    void setScheduler(DiskStreamManager* manager) { scheduler.store(manager, std::memory_order_release); }
    // Before a scheduler goes: every page stream that uses it withdraws its reads (waiting for a batch in
    // progress) and forgets it.
    static void detachScheduler(DiskStreamManager* manager);
    const Korvane::String& getPath() const { return path; }
    int32 getPageCount() const { return pageCount.load(std::memory_order_acquire); }
    // The file page number of the layout's first page.
    int64 getFirstPage() const { return firstPage.load(std::memory_order_acquire); }
    // The descriptor of a page of the layout (0 = the layout's first page), or null outside it.
    StreamPageDescriptor* pageAt(int32 page) const;
    bool isOpen() const { return streamFile != nullptr; }

protected:
    // Installs a new layout of count pages from the file page first, all of pageSize bytes but the last,
    // which holds lastSize. Under the stream lock; the old pages' reads are withdrawn and their buffers
    // go back. False when memory is short (the old layout stays).
    bool installLayout(int32 newPageSize, int64 first, int64 count, int64 lastSize);
    // Gives the page a buffer if it has none and reads it synchronously. Caller holds the stream lock.
    bool loadPage(StreamPageDescriptor* descriptor);
    // Ends the life of the stream (the reference count reached 0).
    virtual void destroy();

    Korvane::AtomicCounter refCount{1};
    std::unique_ptr<ISampleStreamFile> streamFile;
    std::atomic<DiskStreamManager*> scheduler{nullptr};
    std::atomic<StreamPageDescriptor*> descriptors{nullptr};
    std::atomic<int32> pageSize{1};
    std::atomic<int32> pageCount{0};
    std::atomic<int64> firstPage{0};
    Korvane::String path;
    Korvane::AtomicCounter preloadChanges{0};
    Korvane::AtomicCounter processedPreloadChanges{0};
    std::atomic<double> triggerTime{0};
    Korvane::FLock lock{"FLock"};
};

} // namespace Ombrix
