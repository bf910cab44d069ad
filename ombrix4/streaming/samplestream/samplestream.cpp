#include "ombrix4/streaming/samplestream/samplestream.h"

#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/core/lockfree/lockfreestack.h"
#include "base/core/object/iptr.h"
#include "base/io/paths/fnpath.h"
#include "base/optimaudio/conversion/intfloatconverter.h"
#include "ombrix4/engine/components/streampreload.h"
#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/compressed/vm3csamplestreaminfo.h"
#include "ombrix4/streaming/filters/streamfilter.h"
#include "ombrix4/streaming/pagestreams/clipstream.h"
#include "ombrix4/streaming/pagestreams/pagestreamfactory.h"
#include "ombrix4/streaming/samplestream/compressedsamplestreaminfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Ombrix {

using namespace Korvane;

std::atomic<int32> gStreamUnderflowCount{0};

namespace {

constexpr int32 kStreamTrace = 1;
constexpr int32 kAudioThreadStreamTrace = 0x10001;
constexpr int32 kPostedNodesPerBlock = 1024;
constexpr int32 kReportNodesPerBlock = 256;
// Samples of one channel gathered at a time before conversion.
constexpr int32 kGatherSamples = 256;

// A reader's underflow, written out by the stream preload thread. The report holds a reference to the
// stream.
struct UnderflowReport {
    SampleStream* stream = nullptr;
    int64 frame = 0;
    int64 missing = 0;
};

// The posted-stream list and the underflow reports: audio threads push with nodes kept ready by the
// stream preload thread, which pops.
struct PostedLists {
    TLockFreeStack<SampleStream*> streams{kPostedNodesPerBlock, 1};
    TLockFreeStack<UnderflowReport> reports{kReportNodesPerBlock, 1};
    // Pushes that found no ready node since the last pass: the pass adds nodes.
    std::atomic<int32> streamShortfalls{0};
    std::atomic<int32> reportShortfalls{0};
};

PostedLists& postedLists() {
    static PostedLists lists;
    return lists;
}

[[maybe_unused]] const bool listsMade = (postedLists(), true);

// The stream's reference passes to the list. Never touches the heap while a node is ready; a full list
// (more streams posted in one pass than nodes kept ready) is the one case where it must grow.
void postStream(SampleStream* stream) {
    PostedLists& lists = postedLists();
    if (lists.streams.tryPush(stream)) return;
    lists.streamShortfalls.fetch_add(1);
    lists.streams.push(stream);
}

bool streamingEnabled() {
    StreamPreloadService* service = StreamPreloadService::getService(false);
    return service && service->isActive();
}

template <class T> T clampTo(int64 value) {
    return static_cast<T>(std::clamp<int64>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

} // namespace

//------------------------------------------------------------------------------------------------------
SampleStream::SampleStream() : converter(&getIntFloatConverter()) {}

SampleStream::~SampleStream() {
    close();
}

tresult SampleStream::queryInterface(const TUID queryIid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(queryIid, FUnknown::iid.toTUID()) || iidEqual(queryIid, SampleStream::iid.toTUID())) {
        addRef();
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 SampleStream::addRef() {
    return static_cast<uint32>(atomicAdd(refCount, 1));
}

uint32 SampleStream::release() {
    const int32 count = atomicAdd(refCount, -1);
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

bool SampleStream::close() {
    if (sourceClip) sourceClip->release();
    sourceClip = nullptr;
    if (pageStream) pageStream->release();
    pageStream = nullptr;
    delete decoder;
    decoder = nullptr;
    {
        std::lock_guard<std::mutex> guard(filterLock);
        for (std::atomic<StreamFilter*>& slot : filters)
            if (StreamFilter* filter = slot.exchange(nullptr, std::memory_order_acq_rel))
                StreamFilterFactory::destroy(filter);
    }
    path = String();
    return true;
}

StreamFilter* SampleStream::findFilter(int32 kind) const {
    if (kind < 0 || kind >= kFilterKinds) return nullptr;
    return filters[kind].load(std::memory_order_acquire);
}

StreamFilter* SampleStream::getFilter(int32 kind) {
    if (kind < 0 || kind >= kFilterKinds) return nullptr;
    std::lock_guard<std::mutex> guard(filterLock);
    if (StreamFilter* made = filters[kind].load(std::memory_order_acquire)) return made;
    StreamFilter* filter = StreamFilterFactory::create(kind, this);
    if (!filter) return nullptr;
    if (filter->getKind() != kind || !filter->prepareStream()) {
        StreamFilterFactory::destroy(filter);
        return nullptr;
    }
    filters[kind].store(filter, std::memory_order_release);
    return filter;
}

bool SampleStream::open(const ConstString& pathText, SampleFileInfo* info) {
    if (sourceClip) return false;
    entryOffset = 0;
    FileStream* candidate = nullptr;
    if (streamingEnabled() && (isArchiveUrl(pathText) || (info && areFactsValid(*info)))) {
        int64 offset = 0;
        candidate = openPageStream(pathText, offset);
        if (!candidate) return false;
        entryOffset = offset;
        const SampleFileFacts* facts = candidate->getEntryInfo(pathText);
        SampleFileFacts current;
        if (!facts && info && candidate->getFileTimes(current) && isSameFile(current, *info)) facts = info;
        if (facts && setFileInfo(*facts)) {
            if (dataOffset < entryOffset) dataOffset += entryOffset;
            if (pageStream) pageStream->release();
            pageStream = candidate;
            candidate = nullptr;
            if (!setupPages(StreamCache::instance()->getPageSize())) return false;
        } else {
            candidate->release();
            candidate = nullptr;
        }
    }
    if (!pageStream) {
        // The slow path: the file's header is parsed through the audio-file layer.
        IPtr<FNPath> native(new (std::nothrow) FNPath(pathText, FPath::kFile), false);
        if (!native) return false;
        IPtr<PAudioClip> clip(openAudioClip(native), false);
        if (!clip || !openClip(clip)) return false;
    }
    if (pageStream->isShared()) {
        path = String(pathText);
        int32 first = 0;
        int32 last = -1;
        getPageRange(0, frameCount, first, last);
        StreamPageDescriptor* page = pageStream->pageAt(first);
        traceLog(kStreamTrace, "SampleStream(%p)::open (%s) %d pages @ %llx", static_cast<void*>(this),
                 path.text8() ? path.text8() : "", last - first,
                 static_cast<unsigned long long>(page ? page->pagePosition() : 0));
    }
    if (info) getFileInfo(*info);
    return true;
}

bool SampleStream::openClip(PAudioClip* clip) {
    if (sourceClip || !clip) return false;
    AudioCluster* cluster = clip->getCluster();
    if (!cluster) return false;
    AudioFile* file = cluster->getAudioFile();
    AudioFileHandler* handler = file ? file->getHandler() : nullptr;
    if (!handler) return false;

    clip->addRef();
    sourceClip = clip;
    frameCount = clip->getFrameCount();
    IAudioStream* format = cluster;
    sampleFormat = format->getSampleFormat();
    byteOrder = format->getByteOrder();
    bytesPerSample = format->getSampleSize() >> 3;
    channelCount = format->getChannelCount();
    sampleRate = format->getSampleRate();
    int32 pageSize = StreamCache::instance()->getPageSize();

    if (handler->isMemoryBased()) {
        // The frames live in memory: one page holds the whole clip.
        auto* stream = new (std::nothrow) ClipStream(clip);
        if (!stream) return false;
        pageStream = stream;
        return setupPages(pageSize);
    }
    if (cluster->isWholeFile()) {
        dataOffset = handler->getDataOffset();
        ICompressedSampleStreamInfoCreator* creator = nullptr;
        if (handler->queryInterface(ICompressedSampleStreamInfoCreator::iid.toTUID(),
                                    reinterpret_cast<void**>(&creator)) == kResultOk &&
            creator) {
            decoder = creator->createSampleStreamInfo();
            creator->release();
        }
    } else {
        // Edited audio is read frame by frame: pages hold whole frames.
        dataOffset = 0;
        if (frameBytes() <= 0) return false;
        pageSize -= static_cast<int32>(pageSize % frameBytes());
    }

    FPath* url = file->getUrl();
    String fullPath;
    if (!url || !url->getFullPath(fullPath)) return false;
    int64 offset = 0;
    FileStream* stream = openPageStream(fullPath, offset);
    if (!stream) return false;
    entryOffset = offset;
    dataOffset += entryOffset;
    pageStream = stream;
    return setupPages(pageSize);
}

bool SampleStream::loadAll() {
    if (!pageStream) return false;
    int32 first = 0;
    int32 last = -1;
    getPageRange(0, frameCount, first, last);
    return pageStream->loadPages(first, last - first + 1);
}

int32 SampleStream::getBitsPerSample() {
    return bytesPerSample * 8;
}

int32 SampleStream::getChannelCount() {
    return channelCount;
}

int64 SampleStream::getFrameCount() {
    return frameCount;
}

float SampleStream::getSampleRate() {
    return sampleRate;
}

int64 SampleStream::getDataOffset() {
    return dataOffset;
}

//------------------------------------------------------------------------------------------------------
bool SampleStream::setFileInfo(const SampleFileInfo& info) {
    // The facts may come from a content archive's list: only a format this stream can play is taken.
    if (info.channelCount < 1 || info.channelCount > 1024 || info.bytesPerSample < 1 || info.bytesPerSample > 4 ||
        info.frameCount < 0 || info.dataOffset < 0 || !(info.sampleRate > 0.0f))
        return false;
    sampleFormat = static_cast<int32>(info.sampleFormat);
    byteOrder = (info.flags & SampleFileFacts::kBigEndian) ? 1 : 0;
    channelCount = static_cast<int32>(info.channelCount);
    bytesPerSample = static_cast<int32>(info.bytesPerSample);
    sampleRate = info.sampleRate;
    frameCount = info.frameCount;
    dataOffset = info.dataOffset;
    delete decoder;
    decoder = nullptr;
    const uint32 kind = info.compressedKind();
    if (kind == 0) return true;
    decoder = createCompressedSampleStreamInfo(static_cast<int32>(kind));
    if (!decoder || !decoder->restoreFileInfo(info)) {
        delete decoder;
        decoder = nullptr;
        return false;
    }
    return true;
}

bool SampleStream::getFileInfo(SampleFileInfo& info) {
    if (!pageStream) return false;
    clearFacts(info);
    if (!pageStream->getFileTimes(info)) return false;
    info.sampleFormat = static_cast<uint32>(sampleFormat);
    setByteOrderFlag(info, byteOrder);
    info.channelCount = static_cast<uint32>(channelCount);
    info.bytesPerSample = static_cast<uint32>(bytesPerSample);
    info.sampleRate = sampleRate;
    info.frameCount = frameCount;
    info.dataOffset = dataOffset;
    info.archiveOffset = entryOffset;
    if (decoder) {
        setCompressedKind(info, decoder->getCompressionKind());
        decoder->storeFileInfo(info);
    }
    return true;
}

bool SampleStream::byteRangeOf(int64 first, int64 count, int64& firstByte, int64& lastByte) {
    if (count <= 0) return false;
    if (decoder) {
        int32 size = 0;
        const int64 start = decoder->getBlockPosition(first, nullptr);
        const int64 end = decoder->getBlockPosition(first + count - 1, &size);
        if (start < 0 || end < 0 || size < 1) return false;
        firstByte = dataOffset + start;
        lastByte = dataOffset + end + size - 1;
        return true;
    }
    if (frameBytes() < 1) return false;
    firstByte = bytePositionOf(first);
    lastByte = bytePositionOf(first + count) - 1;
    return true;
}

void SampleStream::getPageRange(int64 first, int64 count, int32& firstPage, int32& lastPage) {
    firstPage = 0;
    lastPage = -1;
    if (first < 0) {
        count += first;
        first = 0;
    }
    if (count > frameCount - first) count = frameCount - first;
    FileStream* stream = pageStream;
    if (!stream || count <= 0) return;
    const int32 size = stream->getPageSize();
    const int32 pages = stream->getPageCount();
    int64 firstByte = 0;
    int64 lastByte = 0;
    if (size < 1 || pages < 1 || !byteRangeOf(first, count, firstByte, lastByte)) return;
    const int64 base = stream->getFirstPage();
    firstPage = clampTo<int32>(std::clamp<int64>(firstByte / size - base, 0, pages - 1));
    lastPage = clampTo<int32>(std::clamp<int64>(lastByte / size - base, 0, pages - 1));
}

bool SampleStream::setupPages(int32 pageSize) {
    if (!pageStream) return true;
    if (decoder && frameCount > 0) {
        int32 blockSize = 0;
        const int64 position = decoder->getBlockPosition(frameCount - 1, &blockSize);
        if (position < 0) return false;
        return pageStream->setupPages(pageSize, position + blockSize, 1, 1, dataOffset);
    }
    return pageStream->setupPages(pageSize, frameCount, channelCount, bytesPerSample, dataOffset);
}

bool SampleStream::setPageSize(int32 pageSize) {
    if (!pageStream) return true;
    if (decoder && frameCount > 0) {
        int32 blockSize = 0;
        const int64 position = decoder->getBlockPosition(frameCount - 1, &blockSize);
        if (position < 0) return false;
        return pageStream->changePageSize(pageSize, position + blockSize, 1, 1, dataOffset);
    }
    return pageStream->changePageSize(pageSize, frameCount, channelCount, bytesPerSample, dataOffset);
}

String SampleStream::getPath() const {
    if (path.isEmpty() && pageStream) return pageStream->getPath();
    return path;
}

void SampleStream::trigger() {
    FileStream* stream = pageStream;
    if (!stream) return;
    int32 first = 0;
    int32 last = -1;
    getPageRange(0, frameCount, first, last);
    stream->trigger(first, last, StreamCache::instance()->getCreationTime());
    StreamPageDescriptor* page = stream->pageAt(first);
    traceLog(kAudioThreadStreamTrace, "SampleStream(%p)::trigger(): stream=%p, pos=%lx", static_cast<void*>(this),
             static_cast<void*>(stream), static_cast<unsigned long>(page ? page->pagePosition() : 0));
}

//------------------------------------------------------------------------------------------------------
bool SampleStream::setPreloadRange(PageRange& range, int64 first, int64 count) {
    FileStream* stream = pageStream;
    if (!stream || stream->getPageCount() < 1) return false;
    int32 firstPage = 0;
    int32 lastPage = -1;
    getPageRange(first, count, firstPage, lastPage);
    const bool moved = stream->moveHoldRange(range, firstPage, lastPage, kPreloadHold);
    stream->raisePreloadChange();
    return moved;
}

bool SampleStream::setPlayRange(PageRange& range, int64 first, int64 count, double now, double speed, float vp) {
    FileStream* stream = pageStream;
    if (!stream || stream->getPageCount() < 1) return false;
    int32 firstPage = 0;
    int32 lastPage = -1;
    // While the cache gives pages back, play ranges shrink to nothing.
    if (!isShrinking.load(std::memory_order_relaxed)) getPageRange(first, count, firstPage, lastPage);
    stream->moveHoldRange(range, firstPage, lastPage, kVoiceHold);
    if (now != 0 && range.pageCount > 0) {
        const double rate = std::fabs(speed) * sampleRate * (decoder ? 1.0 : static_cast<double>(frameBytes()));
        const double secondsPerUnit = rate > 0 ? 1.0 / rate : 0.0;
        const int64 start = decoder ? std::max<int64>(first, 0) : bytePositionOf(std::max<int64>(first, 0));
        for (int32 k = range.firstPage; k < range.firstPage + range.pageCount; ++k) {
            StreamPageDescriptor* d = stream->pageAt(k);
            if (!d || d->voiceHolds.load(std::memory_order_relaxed) == 0) continue;
            int64 position = d->pagePosition();
            if (decoder) position = position <= dataOffset ? 0 : decoder->getBlockStartFrame(position - dataOffset);
            const double deadline = now + static_cast<double>(std::max<int64>(position - start, 0)) * secondsPerUnit;
            const double needed = d->needed.load(std::memory_order_relaxed);
            if (needed == 0 || d->voiceHolds.load(std::memory_order_relaxed) == 1 || deadline < needed)
                d->needed.store(deadline, std::memory_order_relaxed);
            if (vp > d->vp.load(std::memory_order_relaxed)) d->vp.store(vp, std::memory_order_relaxed);
        }
    }
    atomicAdd(playCounter, 1);
    postForRequests();
    return true;
}

bool SampleStream::waitForRange(const PageRange& range) {
    FileStream* stream = pageStream;
    if (!stream) return true;
    for (int32 k = range.firstPage; k < range.firstPage + range.pageCount; ++k) {
        StreamPageDescriptor* d = stream->pageAt(k);
        if (!d) continue;
        const uint8 state = d->getState();
        if (state == kPageReady || state == kPageFailed) continue;
        if (d->preloadHolds.load() == 0 && d->voiceHolds.load() == 0) continue;
        if (!stream->waitForPage(k, this)) return false;
    }
    return true;
}

int32 SampleStream::updatePlayRequests() {
    FileStream* stream = pageStream;
    if (!stream) return 0;
    const int32 play = playCounter.load();
    if (play == processedPlayCounter.load()) return 0;
    processedPlayCounter.store(play);
    int32 first = 0;
    int32 last = -1;
    getPageRange(0, frameCount, first, last);
    if (last < first) return 0;
    const int32 result = stream->updateVoiceHolds(first, last);
    if (result == 2) processedPlayCounter.store(play - 1);
    return result;
}

void SampleStream::forceRequestUpdate() {
    processedPlayCounter.store(playCounter.load() - 1);
    postForRequests();
}

void SampleStream::postForRequests() {
    if (requestsPosted.exchange(true)) return;
    atomicAdd(refCount, 1);
    PostedLists& lists = postedLists();
    if (lists.streams.tryPush(this)) return;
    // No node ready: the caller holds a reference of its own, so this one is dropped here without ending
    // the stream, and the next post tries again.
    lists.streamShortfalls.fetch_add(1);
    requestsPosted.store(false);
    atomicAdd(refCount, -1);
}

//------------------------------------------------------------------------------------------------------
int64 SampleStream::read(float* out, int64 first, int64 count, int32 channel, bool wait) {
    FileStream* stream = pageStream;
    if (!stream || count <= 0) return 0;
    if (decoder) return readCompressed(out, first, count, channel, wait);
    const int64 missing = stream->readSamples(out, bytePositionOf(first), count, channel, *this, wait);
    const int64 delivered = count - std::clamp<int64>(missing, 0, count);
    const int64 width = channel < 0 ? channelCount : 1;
    std::fill(out + delivered * width, out + count * width, 0.0f);
    return delivered;
}

int64 SampleStream::readCompressed(float* out, int64 first, int64 count, int32 channel, bool wait) {
    uint8 block[kBlockBufferSize];
    const int64 width = channel < 0 ? channelCount : 1;
    const int32 perBlock = decoder->getFramesPerBlock();
    if (perBlock < 1) return 0;
    int64 done = 0;
    while (done < count) {
        const int64 frame = first + done;
        int32 size = 0;
        const int64 position = decoder->getBlockPosition(frame, &size);
        // A block that does not fit the buffer is not read (no writer makes one).
        if (position < 0 || size < 1 || size > kBlockBufferSize) break;
        if (pageStream->readBytes(block, position + dataOffset, size, this, wait) != 0) break;
        const int64 blockStart = decoder->getBlockStartFrame(position);
        if (blockStart < 0 || frame < blockStart || frame - blockStart >= perBlock) break;
        const int32 offset = static_cast<int32>(frame - blockStart);
        const int32 n = static_cast<int32>(std::min<int64>(count - done, perBlock - offset));
        if (!decoder->decodeBlock(block, size, out + done * width, offset, n, channel)) break;
        done += n;
    }
    return done;
}

void SampleStream::convertSamples(float* out, const uint8* page, int64 offset, int64 n, int32 step) {
    IntFloatConverter& convert = *converter;
    auto run = [&](const uint8* source, float* destination, int32 count) {
        switch (bytesPerSample) {
        case 1:
            if (sampleFormat == 0)
                convert.uint8ToFloat(source, destination, count, 1.0f);
            else
                convert.int8ToFloat(source, destination, count, 1.0f);
            break;
        case 2:
            if (byteOrder == 1)
                convert.int16BEToFloat(source, destination, count, 1.0f);
            else
                convert.int16LEToFloat(source, destination, count, 1.0f);
            break;
        case 3:
            if (byteOrder == 1)
                convert.int24BEToFloat(source, destination, count, 1.0f);
            else
                convert.int24LEToFloat(source, destination, count, 1.0f);
            break;
        case 4:
            if (sampleFormat == 2) {
                if (byteOrder == 1)
                    convert.floatBEToFloat(source, destination, count, 1.0f);
                else
                    convert.floatLEToFloat(source, destination, count, 1.0f);
            } else if (byteOrder == 1) {
                convert.int32BEToFloat(source, destination, count, 1.0f, 0);
            } else {
                convert.int32LEToFloat(source, destination, count, 1.0f, 0);
            }
            break;
        default:
            break; // other sizes convert nothing
        }
    };
    const uint8* source = page + offset;
    if (step == 1) {
        while (n > 0) {
            const int32 m = static_cast<int32>(std::min<int64>(n, 1 << 28));
            run(source, out, m);
            source += static_cast<int64>(m) * bytesPerSample;
            out += m;
            n -= m;
        }
        return;
    }
    // One channel of several: its samples are gathered first, a run at a time, then converted.
    uint8 gathered[kGatherSamples * 4];
    const int64 stride = static_cast<int64>(step) * bytesPerSample;
    while (n > 0) {
        const int32 m = static_cast<int32>(std::min<int64>(n, kGatherSamples));
        for (int32 i = 0; i < m; ++i)
            std::memcpy(gathered + i * bytesPerSample, source + i * stride, static_cast<size_t>(bytesPerSample));
        run(gathered, out, m);
        source += m * stride;
        out += m;
        n -= m;
    }
}

float SampleStream::convertSplitSample(const uint8* page, int64 offset, int32 bytesOnFirst, const uint8* nextPage) {
    if (bytesPerSample < 2 || bytesPerSample > 4 || bytesOnFirst < 1 || bytesOnFirst >= bytesPerSample) return 0.0f;
    uint8 bytes[4] = {};
    std::memcpy(bytes, page + offset, static_cast<size_t>(bytesOnFirst));
    std::memcpy(bytes + bytesOnFirst, nextPage, static_cast<size_t>(bytesPerSample - bytesOnFirst));
    uint32 word = 0;
    for (int32 i = 0; i < bytesPerSample; ++i) {
        const uint8 b = byteOrder == 1 ? bytes[i] : bytes[bytesPerSample - 1 - i];
        word = (word << 8) | b;
    }
    switch (bytesPerSample) {
    case 2:
        return static_cast<float>(static_cast<int16>(word)) * (1.0f / 32768.0f);
    case 3:
        return static_cast<float>(static_cast<int32>(word << 8) >> 8) * (1.0f / 8388608.0f);
    default:
        if (sampleFormat == 2) {
            float value = 0;
            std::memcpy(&value, &word, 4);
            return value;
        }
        return static_cast<float>(static_cast<int32>(word)) * (1.0f / 2147483648.0f);
    }
}

void SampleStream::writeUnderflowReport(int64 frame, int64 missing) {
    if ((traceMask() & kStreamTrace) == 0) return;
    int64 position = bytePositionOf(frame);
    int32 size = static_cast<int32>(frameBytes());
    if (decoder) {
        position = decoder->getBlockPosition(frame, &size) + dataOffset;
    }
    traceLog(kStreamTrace,
             "SampleStream(%p)::setUnderflow ##### reading framepos=%llx, cnt=%x (bytepos=%llx, size=%x) #####",
             static_cast<void*>(this), static_cast<unsigned long long>(frame), static_cast<unsigned>(missing),
             static_cast<unsigned long long>(position), static_cast<unsigned>(size));
    FileStream* stream = pageStream;
    if (!stream) return;
    StreamPageDescriptor* first = stream->descriptorAt(position);
    if (first)
        traceLog(kStreamTrace, "SampleStream(%p)::setUnderflow ##### desc %s #####", static_cast<void*>(this),
                 first->describe(3));
    StreamPageDescriptor* second = stream->descriptorAt(decoder ? position + size : bytePositionOf(frame + size));
    if (second && second != first)
        traceLog(kStreamTrace, "SampleStream(%p)::setUnderflow ##### dsc2 %s #####", static_cast<void*>(this),
                 second->describe(3));
}

//------------------------------------------------------------------------------------------------------
SampleStreamReader::SampleStreamReader(SampleStream* sampleStream) : stream(sampleStream) {
    if (stream) stream->addRef();
}

SampleStreamReader::~SampleStreamReader() {
    releaseVoiceFilter();
    if (stream) stream->release();
}

void SampleStreamReader::releaseVoiceFilter() {
    VoiceStreamFilter* held = voiceFilter;
    voiceFilter = nullptr;
    if (!held) return;
    if (StreamFilter* owner = held->getStreamFilter()) owner->releaseVoiceFilter(held);
}

VoiceStreamFilter* SampleStreamReader::getVoiceFilter(int32 kind) {
    if (voiceFilter) {
        StreamFilter* owner = voiceFilter->getStreamFilter();
        if (owner && owner->getKind() == kind) return voiceFilter;
        releaseVoiceFilter();
    }
    StreamFilter* filter = stream ? stream->findFilter(kind) : nullptr;
    if (!filter) return nullptr;
    voiceFilter = filter->createVoiceFilter(this);
    return voiceFilter;
}

int64 SampleStreamReader::readFrames(float* out, int64 first, int64 count, int32 channel) {
    if (count <= 0) return 0;
    SampleStream* s = stream;
    const int64 width = channel < 0 ? (s ? std::max(s->channelCount, 1) : 1) : 1;
    if (!s) {
        std::fill(out, out + count * width, 0.0f);
        return 0;
    }
    if (first < -count) {
        std::fill(out, out + count * width, 0.0f);
        return count;
    }
    int64 result = 0;
    int64 at = first;
    int64 left = count;
    if (at < 0) {
        std::fill(out, out + (-at) * width, 0.0f);
        out += (-at) * width;
        result = -at;
        left += at;
        at = 0;
    }
    const int64 inside = std::clamp<int64>(s->frameCount - at, 0, left);
    const int64 got = inside > 0 ? s->read(out, at, inside, channel, waitForPages) : 0;
    result += got;
    if (got == inside) {
        // Past the end: silence, delivered.
        std::fill(out + inside * width, out + left * width, 0.0f);
        result += left - inside;
    }
    if (result < count && !underflowReported) {
        underflowReported = true;
        gStreamUnderflowCount.fetch_add(1);
        // The report is written by the stream preload thread; the report's reference keeps the stream.
        PostedLists& lists = postedLists();
        atomicAdd(s->refCount, 1);
        if (!lists.reports.tryPush(UnderflowReport{s, first + result, count - result})) {
            lists.reportShortfalls.fetch_add(1);
            atomicAdd(s->refCount, -1);
        }
    }
    return result;
}

void SampleStreamReader::finish() {
    releaseVoiceFilter();
    SampleStream* s = stream;
    stream = nullptr;
    if (s) postStream(s);
}

//------------------------------------------------------------------------------------------------------
int32 processPostedStreams() {
    PostedLists& lists = postedLists();
    UnderflowReport report;
    while (lists.reports.pop(report)) {
        report.stream->writeUnderflowReport(report.frame, report.missing);
        report.stream->release();
    }
    int32 result = 0;
    SampleStream* stream = nullptr;
    while (lists.streams.pop(stream)) {
        stream->requestsPosted.store(false);
        result = std::max(result, stream->updatePlayRequests());
        stream->release();
    }
    // Pushes found no ready node: keep more nodes ready for the audio threads.
    if (lists.streamShortfalls.exchange(0) > 0) lists.streams.reserve(lists.streams.capacity() + kPostedNodesPerBlock);
    if (lists.reportShortfalls.exchange(0) > 0) lists.reports.reserve(lists.reports.capacity() + kReportNodesPerBlock);
    return result;
}

ICompressedSampleStreamInfo* createCompressedSampleStreamInfo(int32 kind) {
    if (kind == VM3CSampleStreamInfo::kCompressionKind) return new (std::nothrow) VM3CSampleStreamInfo;
    return nullptr;
}

} // namespace Ombrix
