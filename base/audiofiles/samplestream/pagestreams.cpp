// The page streams a sample stream reads its data through, in the least form the opening of samples
// needs.
#include "base/audiofiles/samplestream/pagestreams.h"

#include "base/audiofiles/accessor/iaudiostreamaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/streams/iaudiostream.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"

#include <limits>
#include <new>

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr int32 kReadMode = 5;

} // namespace

StreamCache& StreamCache::instance() {
    static StreamCache cache;
    return cache;
}

bool StreamCache::setStreamPageSize(int32 size) {
    bool valid = size == kMinPageSize || (size > kMinPageSize && (size & (size - 1)) == 0);
    if (!valid) return false;
    streamPageSize = size;
    return true;
}

FileStream::FileStream(const ConstString& text) : pathText(text) {
    auto* path = new (std::nothrow) FNPath(text, FPath::kFile);
    if (!path) return;
    stream = FNFileSystem::instance().openStream(path, kReadMode);
    if (stream && stream->isTypeOf(FFileStream::staticClassName(), true) &&
        !static_cast<FFileStream*>(stream)->isOpen()) {
        FNFileSystem::instance().closeStream(stream);
        stream = nullptr;
    }
    path->release();
}

FileStream::~FileStream() {
    if (stream) FNFileSystem::instance().closeStream(stream);
}

bool FileStream::setUpPages(int32 size, int64 units, int32 channels, int32 bytesPerSample, int64 offset) {
    if (size < 1 || units < 0 || channels < 0 || bytesPerSample < 0 || offset < 0) return false;
    const int64 frameBytes = static_cast<int64>(channels) * bytesPerSample;
    if (frameBytes > 0 && units > (std::numeric_limits<int64>::max() - offset) / frameBytes) return false;
    const int64 length = units * frameBytes;
    int64 pages = 0;
    int64 first = offset / size;
    if (length > 0) pages = (offset + length - 1) / size - first + 1;
    if (pages > kMaxPages) return false;
    pageSize = size;
    firstPage = first;
    pageCount = pages;
    dataOffset = offset;
    byteLength = length;
    return true;
}

ClipStream::ClipStream(PAudioClip* clip) : clip(clip) {
    if (!clip) return;
    clip->addRef();
    if (AudioFile* file = clip->getAudioFile())
        if (FPath* path = file->getUrl()) path->getFullPath(pathText);
}

ClipStream::~ClipStream() {
    if (clip) clip->release();
}

bool ClipStream::setUpPages(int32, int64 units, int32 channels, int32 bytesPerSample, int64 offset) {
    if (hasPages()) return true;
    if (!clip || !clip->getStream() || units < 0 || channels < 1 || bytesPerSample < 1) return false;
    const int64 frameBytes = static_cast<int64>(channels) * bytesPerSample;
    if (units > std::numeric_limits<int32>::max() / frameBytes) return false;
    const int64 bytes = (units * frameBytes + kPageRounding - 1) / kPageRounding * kPageRounding;
    if (bytes >= 0x7FFFFFFF) return false;
    if (!FileStream::setUpPages(static_cast<int32>(std::max<int64>(bytes, kPageRounding)), units, channels,
                                bytesPerSample, offset))
        return false;
    try {
        page.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (units == 0) return true;
    IAudioStreamAccessor* accessor = clip->getStream()->createAccessor();
    if (!accessor) return false;
    bool complete = false;
    // The page holds the clip's frames packed as the stream describes them.
    if (accessor->getFrameSize() != frameBytes) accessor->setFrameSize(static_cast<int32>(frameBytes));
    if (accessor->hasSource() && accessor->getFrameSize() == frameBytes && accessor->seekFrame(0) == 0)
        complete = accessor->readFrames(static_cast<int32>(units), page.data()) == units;
    accessor->release();
    return complete;
}

FileStream* openPageStream(const ConstString& pathText, int64& archiveOffset) {
    archiveOffset = 0;
    auto* stream = new (std::nothrow) FileStream(pathText);
    if (stream && !stream->isOpen()) {
        stream->release();
        return nullptr;
    }
    return stream;
}

} // namespace Ombrix
