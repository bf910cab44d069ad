#include "ombrix4/streaming/pagestreams/clipstream.h"

#include "base/audiofiles/accessor/iaudiostreamaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/streams/audiostream.h"
#include "base/io/paths/fpath.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"

#include <algorithm>
#include <limits>

namespace Ombrix {

using namespace Korvane;

namespace {
constexpr int64 kPageRounding = 4096;
constexpr int64 kMaxClipPage = int64(1) << 31;
} // namespace

ClipStream::ClipStream(PAudioClip* audioClip) : clip(audioClip) {
    if (!clip) return;
    clip->addRef();
    if (AudioFile* file = clip->getAudioFile())
        if (FPath* url = file->getUrl()) url->getFullPath(path);
}

ClipStream::~ClipStream() {
    close();
    if (clip) clip->release();
}

bool ClipStream::getFileTimes(SampleFileFacts& facts) {
    facts.modificationTime = 0;
    facts.creationTime = 0;
    facts.fileSize = 0;
    return true;
}

bool ClipStream::setupPages(int32, int64 frames, int32 channels, int32 bytesPerSample, int64 dataOffset) {
    if (descriptors.load(std::memory_order_acquire)) return true;
    if (frames < 0 || channels < 0 || bytesPerSample < 0) return false;
    const int64 frameBytes = static_cast<int64>(channels) * bytesPerSample;
    if (frameBytes > 0 && frames > kMaxClipPage / frameBytes) return false;
    const int64 bytes = (frames * frameBytes + kPageRounding - 1) / kPageRounding * kPageRounding;
    if (bytes >= kMaxClipPage) return false;
    // A clip without data has no page; its page size only has to be valid.
    if (!FileStream::setupPages(static_cast<int32>(std::max(bytes, kPageRounding)), frames, channels, bytesPerSample,
                                dataOffset))
        return false;
    StreamPageDescriptor* page = pageAt(0);
    if (!page) return true;
    page->preloadHolds.store(1);
    return loadPages(0, 1);
}

bool ClipStream::loadPages(int32 first, int32 count) {
    if (!clip) return false;
    AudioStream* audio = clip->getStream();
    if (!audio) return false;
    const int32 channels = audio->getChannelCount();
    const int32 bytes = (audio->getSampleSize() + 7) / 8;
    const int64 frameBytes = static_cast<int64>(channels) * bytes;
    if (frameBytes < 1) return false;
    const int64 framesPerPage = getPageSize() / frameBytes;
    const int64 clipFrames = clip->getFrameCount();
    LockGuard guard(lock);
    for (int32 k = std::max(first, 0); k < first + count && k < getPageCount(); ++k) {
        StreamPageDescriptor* d = pageAt(k);
        if (d->getState() == kPageReady) continue;
        if (!d->getBuffer() && !d->allocatePreloadBuffer()) return false;
        IAudioStreamAccessor* reader = audio->createAccessor();
        if (!reader) return false;
        const int64 wanted = std::min(framesPerPage, clipFrames);
        bool complete = false;
        // The page holds the clip's frames packed as the stream describes them.
        if (reader->getFrameSize() != frameBytes) reader->setFrameSize(static_cast<int32>(frameBytes));
        if (reader->hasSource() && reader->getFrameSize() == frameBytes && reader->seekFrame(0) == 0 &&
            wanted <= std::numeric_limits<int32>::max())
            complete = reader->readFrames(static_cast<int32>(wanted), d->getBuffer()) == wanted;
        reader->release();
        if (!complete) return false;
        PageReadRequest* request = PageReadRequestPool::take();
        if (!request) return false;
        request->descriptor = d;
        request->completer = StreamCache::instance();
        request->bytesTransferred = d->size;
        d->setState(kPageReading);
        StreamCache::instance()->readCompleted(request);
        d->request.store(nullptr);
        PageReadRequestPool::give(request);
        if (!d->isReady()) return false;
    }
    return true;
}

} // namespace Ombrix
