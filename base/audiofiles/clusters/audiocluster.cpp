// The audio of one edited sample: a timeline of ranges of other streams and silence.
#include "base/audiofiles/clusters/audiocluster.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/io/paths/fpath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AudioCluster, AudioStream)

namespace {

constexpr int64 kMaxFrame = std::numeric_limits<int64>::max();

// The list modes of the archive's list form: substreams are shared, segments owned.
constexpr int16 kListShared = 2;
constexpr int16 kListOwning = 1;

// The largest list a stored cluster may claim; anything beyond is refused before reading a single entry.
constexpr int32 kMaxStoredEntries = 1 << 24;

// a + b without overflowing.
int64 addClamped(int64 a, int64 b) {
    if (b > 0 && a > kMaxFrame - b) return kMaxFrame;
    if (b < 0 && a < std::numeric_limits<int64>::min() - b) return std::numeric_limits<int64>::min();
    return a + b;
}

bool isAudioFile(const AudioStream* stream) {
    return stream && stream->isTypeOf(AudioFile::staticClassName(), true);
}

// Streams equal for content comparison: the very same (strict), or naming the same path.
bool sameStream(AudioStream* a, AudioStream* b, bool strict) {
    if (a == b) return true;
    if (strict || !a || !b) return false;
    return a->equals(b);
}

// Segments that follow each other from 0 without gaps, with sane numbers and streams the cluster holds.
bool wellFormed(const AudioCluster::SegmentList& segments, const AudioCluster::StreamList& streams) {
    int64 expected = 0;
    for (const AClusterSegment* segment : segments) {
        if (segment->start != expected || segment->length < 0 || segment->offset < 0) return false;
        if (segment->length > kMaxFrame - expected || segment->offset > kMaxFrame - segment->length) return false;
        if (segment->stream && std::find(streams.begin(), streams.end(), segment->stream) == streams.end())
            return false;
        expected += segment->length;
    }
    return true;
}

} // namespace

AudioCluster::AudioCluster(FPath* path, bool forWriting) {
    auto* file = new AudioFile(path, forWriting);
    initWith(file);
    file->release();
}

AudioCluster::AudioCluster(AudioStream* file) {
    if (file) initWith(file);
}

AudioCluster::AudioCluster(const AudioCluster& other) : AudioStream(other) {
    for (AudioStream* stream : other.substreams)
        addSubstream(stream);
    for (const AClusterSegment* segment : other.segments)
        segments.push_back(new AClusterSegment(*segment));
}

AudioCluster::~AudioCluster() {
    clearSegments();
    clearSubstreams();
}

void AudioCluster::initWith(AudioStream* file) {
    addSubstream(file);
    segments.push_back(new AClusterSegment(file, 0, 0, std::max<int64>(0, file->getFrameCount())));
}

void AudioCluster::clearSegments() {
    SegmentList old;
    old.swap(segments);
    for (AClusterSegment* segment : old)
        segment->release();
}

void AudioCluster::clearSubstreams() {
    StreamList old;
    old.swap(substreams);
    for (AudioStream* stream : old)
        stream->release();
}

bool AudioCluster::hasSubstream(const AudioStream* stream) const {
    return std::find(substreams.begin(), substreams.end(), stream) != substreams.end();
}

void AudioCluster::addSubstream(AudioStream* stream) {
    if (!stream || hasSubstream(stream)) return;
    stream->addRef();
    substreams.push_back(stream);
}

bool AudioCluster::usesStream(const AudioStream* stream) const {
    for (const AClusterSegment* segment : segments)
        if (segment->stream == stream) return true;
    return false;
}

// --- CmObject ---

bool AudioCluster::equals(const CmObject* other) const {
    if (other == this) return true;
    if (!other || !other->isTypeOf(AudioCluster::staticClassName(), true)) return false;
    int64 total = 0;
    for (const AClusterSegment* segment : segments)
        total = addClamped(total, segment->length);
    return compareContent(*static_cast<const AudioCluster*>(other), 0, total, false);
}

bool AudioCluster::compareContent(const AudioCluster& other, int64 start, int64 length, bool strict) const {
    if (start < 0) {
        length = addClamped(length, start);
        start = 0;
    }
    if (length <= 0) return true;
    int64 end = addClamped(start, length);
    size_t a = 0;
    size_t b = 0;
    while (a < segments.size() && segments[a]->lastFrame() < start)
        ++a;
    while (b < other.segments.size() && other.segments[b]->lastFrame() < start)
        ++b;
    for (;; ++a, ++b) {
        bool mineDone = a >= segments.size();
        bool theirsDone = b >= other.segments.size();
        if (mineDone || theirsDone) return mineDone && theirsDone;
        const AClusterSegment* mine = segments[a];
        const AClusterSegment* theirs = other.segments[b];
        if (!sameStream(mine->stream, theirs->stream, strict)) return false;
        int64 mineFirst = std::max(mine->start, start);
        int64 theirsFirst = std::max(theirs->start, start);
        if (mineFirst != theirsFirst) return false;
        if (mine->stream && mine->sourcePosition(mineFirst) != theirs->sourcePosition(theirsFirst)) return false;
        bool mineEnds = mine->endFrame() >= end;
        bool theirsEnds = theirs->endFrame() >= end;
        if (mineEnds && theirsEnds) return true;
        if (mineEnds != theirsEnds || mine->endFrame() != theirs->endFrame()) return false;
    }
}

bool AudioCluster::write(FObjectArchive& archive) {
    AudioFile* file = getAudioFile();
    FPath* path = file ? file->getUrl() : nullptr;
    if (!archive.writeObject(path, true)) return false;
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    if (!streamer->writeInt16(kListShared) || !streamer->writeInt32(static_cast<int32>(substreams.size())))
        return false;
    for (AudioStream* stream : substreams)
        if (!archive.writeObject(stream, true)) return false;
    if (!streamer->writeInt16(kListOwning) || !streamer->writeInt32(static_cast<int32>(segments.size()))) return false;
    for (AClusterSegment* segment : segments)
        if (!archive.writeObject(segment, true)) return false;
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool AudioCluster::read(FObjectArchive& archive) {
    clearSegments();
    clearSubstreams();
    // The leading path lets a reader find the file without the lists; the archive keeps it for later
    // references to the same object.
    if (CmObject* path = archive.readObject(FPath::staticClassName())) {
        archive.holdObject(path);
        path->release();
    }
    FStreamer* streamer = archive.getStreamer();
    bool ok = streamer != nullptr;
    int16 mode = 0;
    int32 count = 0;
    ok = ok && streamer->readInt16(mode) && streamer->readInt32(count) && count >= 0 && count <= kMaxStoredEntries;
    for (int32 i = 0; ok && i < count; ++i) {
        auto* stream = static_cast<AudioStream*>(archive.readObject(AudioStream::staticClassName()));
        if (!stream) {
            ok = false;
        } else {
            if (!hasSubstream(stream)) addSubstream(stream);
            stream->release();
        }
    }
    ok = ok && streamer->readInt16(mode) && streamer->readInt32(count) && count >= 0 && count <= kMaxStoredEntries;
    for (int32 i = 0; ok && i < count; ++i) {
        auto* segment = static_cast<AClusterSegment*>(archive.readObject(AClusterSegment::staticClassName()));
        if (!segment) {
            ok = false;
            break;
        }
        // The segment holds the stream its read produced until it is known to be one of ours.
        segments.push_back(segment);
    }
    ok = ok && wellFormed(segments, substreams);
    for (AClusterSegment* segment : segments)
        segment->dropReadReference();
    if (!ok) {
        clearSegments();
        clearSubstreams();
        if (archive.getArchiveStatus() == FObjectArchive::kStatusOk)
            archive.setArchiveError(FObjectArchive::kErrorBadRecord, AudioCluster::staticClassName());
        return false;
    }
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool AudioCluster::storeAttributes(FAttributes& attributes) {
    for (AudioStream* stream : substreams) {
        stream->addRef();
        if (!attributes.queueObject("Substreams", stream, true)) stream->release();
    }
    for (AClusterSegment* segment : segments) {
        segment->addRef();
        if (!attributes.queueObject("Segments", segment, true)) segment->release();
    }
    return true;
}

bool AudioCluster::restoreAttributes(FAttributes& attributes) {
    clearSegments();
    clearSubstreams();
    int32 streamCount = attributes.getQueueCount("Substreams");
    for (int32 i = 0; i < streamCount; ++i) {
        CmObject* object = attributes.unqueueObject("Substreams", AudioStream::staticClassName());
        if (!object) continue;
        addSubstream(static_cast<AudioStream*>(object));
        object->release();
    }
    int32 segmentCount = attributes.getQueueCount("Segments");
    for (int32 i = 0; i < segmentCount; ++i) {
        CmObject* object = attributes.unqueueObject("Segments", AClusterSegment::staticClassName());
        if (!object) continue;
        auto* copy = new AClusterSegment(*static_cast<AClusterSegment*>(object));
        object->release();
        // A segment restored on its own brings the reference its read took; its stream becomes ours.
        if (copy->stream && !hasSubstream(copy->stream)) addSubstream(copy->stream);
        copy->dropReadReference();
        segments.push_back(copy);
    }
    if (!wellFormed(segments, substreams)) {
        clearSegments();
        clearSubstreams();
        return false;
    }
    return true;
}

// --- AudioStream ---

bool AudioCluster::isValid() const {
    for (AudioStream* stream : substreams)
        if (!stream->isValid() && (substreams.size() == 1 || usesStream(stream))) return false;
    for (const AudioStream* stream : substreams)
        if (!fitSegments(stream, true)) return false;
    return true;
}

bool AudioCluster::fitSegments(const AudioStream* stream, bool mutate) const {
    for (AClusterSegment* segment : segments) {
        if (!segment->stream || segment->stream != stream) continue;
        int64 available = segment->stream->getFrameCount();
        if (addClamped(segment->offset, segment->length) <= available) continue;
        if (segments.size() == 1 && segment->offset < available) {
            if (mutate) segment->length = available - segment->offset;
            continue;
        }
        return false;
    }
    return true;
}

bool AudioCluster::fitSegmentsToFile(int32 index) {
    AudioFile* file = getAudioFileAt(index);
    if (!file || !file->isValid()) return false;
    return fitSegments(file, true);
}

FPath* AudioCluster::getUrl() const {
    AudioStream* first = getFirstStream();
    return first ? first->getUrl() : nullptr;
}

bool AudioCluster::setUrl(FPath* path) {
    AudioStream* first = getFirstStream();
    if (!isAudioFile(first)) return true;
    auto* file = static_cast<AudioFile*>(first);
    if (segments.size() <= 1 && isWholeFile() && !file->isValid()) {
        file->setUrl(path);
        // A moved file that was missing shows its real length.
        if (file->isValid() && !segments.empty()) segments.front()->length = std::max<int64>(0, file->getFrameCount());
    } else {
        file->setUrl(path);
    }
    return true;
}

bool AudioCluster::relocate(FNPathMapper* mapper, bool force) {
    bool moved = AudioStream::relocate(mapper, force);
    for (AudioStream* stream : substreams)
        if (stream->relocate(mapper, force)) moved = true;
    return moved;
}

AudioAccessStream* AudioCluster::createReadStream(int32 mode) {
    auto* stream = new AudioClusterAccessStream(this, mode);
    if (stream->isInvalid()) {
        stream->releaseStream();
        return nullptr;
    }
    return stream;
}

AudioAccessStream* AudioCluster::createWriteStream(int32 mode) {
    if (substreams.size() != 1) return nullptr;
    AudioAccessStream* target = substreams.front()->createWriteStream(mode);
    if (!target) return nullptr;
    auto* writer = new AudioAccessor(target, true, true);
    writer->takeFormatOfStream(static_cast<FObject*>(this), true);
    return new AudioClusterAccessStream(this, writer);
}

void AudioCluster::setModified(bool state) {
    AudioStream* first = getFirstStream();
    if (isAudioFile(first)) first->setModified(state);
}

bool AudioCluster::isModified() const {
    AudioStream* first = getFirstStream();
    return isAudioFile(first) && first->isModified();
}

bool AudioCluster::deleteData(bool flag) {
    bool all = true;
    for (AudioStream* stream : substreams)
        if (isAudioFile(stream) && !stream->deleteData(flag)) all = false;
    return all;
}

bool AudioCluster::refusesWriteAccess() const {
    if (segments.size() > 1) return true;
    AudioStream* first = getFirstStream();
    return isAudioFile(first) && first->refusesWriteAccess();
}

bool AudioCluster::getSpeakerArrangement(ASpeakerArrangement& arrangement) {
    AudioStream* first = getFirstStream();
    return first ? first->getSpeakerArrangement(arrangement) : AudioStream::getSpeakerArrangement(arrangement);
}

AudioFile* AudioCluster::getAudioFile() {
    AudioStream* first = getFirstStream();
    return isAudioFile(first) ? static_cast<AudioFile*>(first) : nullptr;
}

// --- IAudioStream ---

int32 AudioCluster::getFrameSize() {
    AudioStream* first = getFirstStream();
    return first ? first->getFrameSize() : AudioStream::getFrameSize();
}

int32 AudioCluster::getByteOrder() {
    AudioStream* first = getFirstStream();
    return first ? first->getByteOrder() : AudioStream::getByteOrder();
}

int32 AudioCluster::getChannelCount() {
    AudioStream* first = getFirstStream();
    return first ? first->getChannelCount() : AudioStream::getChannelCount();
}

float AudioCluster::getSampleRate() {
    AudioStream* first = getFirstStream();
    return first ? first->getSampleRate() : AudioStream::getSampleRate();
}

int32 AudioCluster::getSampleFormat() {
    AudioStream* first = getFirstStream();
    return first ? first->getSampleFormat() : AudioStream::getSampleFormat();
}

int32 AudioCluster::getSampleSize() {
    AudioStream* first = getFirstStream();
    return first ? first->getSampleSize() : AudioStream::getSampleSize();
}

int64 AudioCluster::getFrameCount() {
    int64 total = 0;
    for (const AClusterSegment* segment : segments)
        total = addClamped(total, segment->length);
    return total;
}

// --- queries ---

AudioStream* AudioCluster::getFirstStream() const {
    return substreams.empty() ? nullptr : substreams.front();
}

AudioFile* AudioCluster::getAudioFileAt(int32 index) const {
    if (index < 0) return nullptr;
    for (AudioStream* stream : substreams) {
        if (!isAudioFile(stream)) continue;
        if (index-- == 0) return static_cast<AudioFile*>(stream);
    }
    return nullptr;
}

int32 AudioCluster::countAudioFiles() const {
    int32 count = 0;
    for (AudioStream* stream : substreams)
        if (stream->isA(AudioFile::staticClassName())) ++count;
    return count;
}

bool AudioCluster::isWholeFile() const {
    if (segments.size() > 1) return false;
    AudioStream* first = getFirstStream();
    AudioStream* file = isAudioFile(first) ? first : nullptr;
    if (segments.size() == 1) {
        const AClusterSegment* segment = segments.front();
        if (segment->stream != file) return false;
        if (!file) return true;
        return segment->offset == 0 && segment->length == file->getFrameCount();
    }
    return !file || file->getFrameCount() == 0;
}

AClusterSegment* AudioCluster::findSourceSegmentAt(int64 position) const {
    for (AClusterSegment* segment : segments) {
        if (!segment->stream) continue;
        if (position <= 0 || segment->lastFrame() >= position) return segment;
    }
    return nullptr;
}

AClusterSegment* AudioCluster::nextSourceSegment(const AClusterSegment* segment) const {
    if (!segment) return nullptr;
    auto found = std::find(segments.begin(), segments.end(), segment);
    if (found == segments.end()) return nullptr;
    for (++found; found != segments.end(); ++found)
        if ((*found)->stream) return *found;
    return nullptr;
}

// --- edits ---

void AudioCluster::mergeSegments() {
    SegmentList kept;
    kept.reserve(segments.size());
    for (AClusterSegment* segment : segments) {
        if (segment->length <= 0) {
            segment->release();
            continue;
        }
        if (!kept.empty()) {
            AClusterSegment* previous = kept.back();
            bool continues = previous->stream == segment->stream &&
                             (!segment->stream || segment->offset == previous->offset + previous->length);
            if (continues) {
                previous->length += segment->length;
                segment->release();
                continue;
            }
        }
        kept.push_back(segment);
    }
    segments.swap(kept);
}

int32 AudioCluster::splitAt(int64 position) {
    for (size_t i = 0; i < segments.size(); ++i) {
        AClusterSegment* segment = segments[i];
        if (segment->endFrame() == position) return static_cast<int32>(i + 1);
        if (segment->start < position && position < segment->endFrame()) {
            auto* tail = new AClusterSegment(segment->stream, segment->sourcePosition(position), position,
                                             segment->endFrame() - position);
            segment->length = position - segment->start;
            segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
            return static_cast<int32>(i + 1);
        }
    }
    return -1;
}

bool AudioCluster::removeRange(int64 start, int64 length) {
    if (start == 0 && length >= getFrameCount()) {
        clearSegments();
        segments.push_back(new AClusterSegment(nullptr, 0, 0, 0));
        return true;
    }
    // Frames before 0 do not exist: only the part of the range from 0 on is removed.
    int64 from = std::max<int64>(start, 0);
    int64 to = addClamped(start, length);
    if (to <= from) return true;
    int64 removed = to - from;
    SegmentList kept;
    kept.reserve(segments.size() + 1);
    for (AClusterSegment* segment : segments) {
        int64 segmentStart = segment->start;
        int64 segmentEnd = segment->endFrame();
        if (segmentEnd <= from) {
            kept.push_back(segment);
        } else if (segmentStart >= to) {
            segment->start -= removed;
            kept.push_back(segment);
        } else {
            bool head = segmentStart < from;
            bool tail = segmentEnd > to;
            if (head) {
                segment->length = from - segmentStart;
                kept.push_back(segment);
            }
            if (tail) {
                int64 cut = to - segmentStart;
                auto* rest = head ? new AClusterSegment(*segment) : segment;
                rest->offset = segment->offset + cut;
                rest->start = from;
                rest->length = segmentEnd - to;
                kept.push_back(rest);
            }
            if (!head && !tail) segment->release();
        }
    }
    segments.swap(kept);
    mergeSegments();
    return true;
}

bool AudioCluster::insertRange(int64 position, int64 length, AudioStream* stream, int64 offset) {
    if (length <= 0) return false;
    if (stream && stream->getFrameCount() < length) return false;

    SegmentList inserted;
    int64 total = 0;
    if (!stream) {
        inserted.push_back(new AClusterSegment(nullptr, 0, position, length));
        total = length;
    } else if (stream->isTypeOf(AudioCluster::staticClassName(), true)) {
        auto* source = static_cast<AudioCluster*>(stream);
        int64 end = addClamped(offset, length);
        for (const AClusterSegment* segment : source->segments) {
            if (segment->endFrame() <= offset || segment->start >= end) continue;
            int64 first = std::max(segment->start, offset);
            int64 last = std::min(segment->endFrame(), end);
            inserted.push_back(new AClusterSegment(segment->stream,
                                                   segment->stream ? segment->sourcePosition(first) : 0,
                                                   addClamped(position, first - offset), last - first));
            total += last - first;
        }
    } else {
        inserted.push_back(new AClusterSegment(stream, offset, position, length));
        total = length;
    }
    for (AClusterSegment* segment : inserted)
        addSubstream(segment->stream);
    if (total <= 0) {
        for (AClusterSegment* segment : inserted)
            segment->release();
        return false;
    }

    if (segments.empty() || (segments.size() == 1 && segments.front()->length == 0 && segments.front()->start == 0))
        clearSegments();
    int64 end = segments.empty() ? 0 : segments.back()->endFrame();
    if (position >= end && position >= 0) {
        if (position > end) segments.push_back(new AClusterSegment(nullptr, 0, end, position - end));
        segments.insert(segments.end(), inserted.begin(), inserted.end());
        mergeSegments();
        return true;
    }
    int32 index = position == 0 ? 0 : splitAt(position);
    if (index < 0) {
        for (AClusterSegment* segment : inserted)
            segment->release();
        return false;
    }
    for (size_t i = static_cast<size_t>(index); i < segments.size(); ++i)
        segments[i]->start = addClamped(segments[i]->start, total);
    segments.insert(segments.begin() + index, inserted.begin(), inserted.end());
    mergeSegments();
    return true;
}

bool AudioCluster::replaceRange(int64 start, int64 length, AudioStream* stream) {
    removeRange(start, length);
    return insertRange(start, length, stream, 0);
}

AudioCluster* AudioCluster::copyRange(int64 start, int64 length) const {
    AudioStream* first = getFirstStream();
    if (!first) return nullptr;
    auto* copy = new AudioCluster(first);
    copy->clearSegments();
    int64 placed = 0;
    if (start < 0) {
        int64 silence = std::min(-start, length);
        if (silence > 0) {
            copy->segments.push_back(new AClusterSegment(nullptr, 0, 0, silence));
            placed = silence;
        }
        length = addClamped(length, start);
        start = 0;
    }
    int64 end = addClamped(start, length);
    for (const AClusterSegment* segment : segments) {
        if (length <= 0) break;
        if (segment->endFrame() <= start || segment->start >= end) continue;
        int64 from = std::max(segment->start, start);
        int64 to = std::min(segment->endFrame(), end);
        copy->segments.push_back(new AClusterSegment(
            segment->stream, segment->stream ? segment->sourcePosition(from) : 0, placed, to - from));
        copy->addSubstream(segment->stream);
        placed += to - from;
    }
    if (copy->segments.empty()) {
        copy->release();
        return nullptr;
    }
    return copy;
}

bool AudioCluster::pruneSubstreams() {
    AudioStream* first = getFirstStream();
    StreamList kept;
    StreamList dropped;
    for (AudioStream* stream : substreams) {
        if (stream != first && isAudioFile(stream) && !usesStream(stream))
            dropped.push_back(stream);
        else
            kept.push_back(stream);
    }
    substreams.swap(kept);
    for (AudioStream* stream : dropped)
        stream->release();
    return true;
}

// --- AudioClusterAccessStream ---

AudioClusterAccessStream::AudioClusterAccessStream(AudioCluster* cluster, int32 mode)
    : AudioAccessStream(cluster), live((mode & AudioStream::kWriteMode) != 0) {
    for (const AClusterSegment* segment : cluster->getSegments())
        snapshot.push_back(new AClusterSegment(*segment));
    for (AudioStream* stream : cluster->getSubstreams()) {
        auto* accessor = new AudioAccessor(stream, mode, true);
        if (!accessor->hasSource()) {
            accessor->release();
            bool used = std::any_of(snapshot.begin(), snapshot.end(),
                                    [stream](const AClusterSegment* segment) { return segment->stream == stream; });
            if (used) {
                releaseAccessors();
                invalid = true;
                return;
            }
            continue;
        }
        accessor->takeFormatOfStream(static_cast<FObject*>(cluster), true);
        accessors.push_back(accessor);
    }
}

AudioClusterAccessStream::AudioClusterAccessStream(AudioCluster* cluster, AudioAccessor* writer)
    : AudioAccessStream(cluster), live(true) {
    if (writer) accessors.push_back(writer);
    invalid = !writer || !writer->hasSource();
}

AudioClusterAccessStream::~AudioClusterAccessStream() {
    releaseAccessors();
    for (AClusterSegment* segment : snapshot)
        segment->release();
}

AudioCluster* AudioClusterAccessStream::cluster() const {
    return static_cast<AudioCluster*>(owner);
}

void AudioClusterAccessStream::releaseAccessors() {
    std::vector<AudioAccessor*> old;
    old.swap(accessors);
    for (AudioAccessor* accessor : old)
        accessor->release();
}

AudioAccessor* AudioClusterAccessStream::accessorFor(const AudioStream* stream) const {
    for (AudioAccessor* accessor : accessors)
        if (accessor->getSource() && accessor->getSource()->getOwner() == stream) return accessor;
    return nullptr;
}

int32 AudioClusterAccessStream::readFrames(int32 count, void* buffer) {
    AudioCluster* source = cluster();
    int32 frameSize = source->getFrameSize();
    if (count < 0 || frameSize <= 0 || (count > 0 && !buffer)) return kAudioAccessFailed;
    const uint8 fill = source->getSampleFormat() == 0 && source->getSampleSize() == 8 ? 0x80 : 0;
    auto* out = static_cast<uint8*>(buffer);
    auto at = [out, frameSize](int64 frame) {
        return out + static_cast<size_t>(frame) * static_cast<size_t>(frameSize);
    };
    auto silence = [&](int64 frame, int64 frames) {
        std::memset(at(frame), fill, static_cast<size_t>(frames) * static_cast<size_t>(frameSize));
    };

    int64 done = 0;
    if (position < 0) {
        int64 frames = std::min<int64>(count, -position);
        silence(0, frames);
        done = frames;
        position += frames;
        if (position < 0) return static_cast<int32>(done);
    }
    std::vector<AClusterSegment*>& list = live ? source->segmentList() : snapshot;
    bool stopped = false;
    for (size_t i = 0; i < list.size() && done < count; ++i) {
        AClusterSegment* segment = list[i];
        if (segment->lastFrame() < position) continue;
        if (segment->start > position) {
            // A gap in the list reads as silence.
            int64 gap = std::min<int64>(count - done, segment->start - position);
            silence(done, gap);
            done += gap;
            position += gap;
            if (done >= count) break;
        }
        int64 frames = std::min<int64>(count - done, segment->endFrame() - position);
        if (frames <= 0) continue;
        if (!segment->stream) {
            silence(done, frames);
        } else {
            AudioAccessor* accessor = accessorFor(segment->stream);
            if (!accessor) return -1;
            accessor->seekFrame(segment->sourcePosition(position));
            int32 got = accessor->readFrames(static_cast<int32>(frames), at(done));
            if (got < 0) return got;
            if (got < frames) {
                if (i + 1 != list.size()) return kAudioAccessFailed;
                // The last segment's source ended early: the segment ends there too.
                segment->length = std::max<int64>(0, accessor->tellFrame() - segment->offset);
                done += got;
                position += got;
                stopped = true;
                break;
            }
        }
        done += frames;
        position += frames;
    }
    if (!stopped && done < count) {
        // Beyond its end a cluster is silent.
        silence(done, count - done);
        position += count - done;
        done = count;
    }
    return static_cast<int32>(done);
}

int32 AudioClusterAccessStream::writeFrames(int32 count, const void* buffer) {
    AudioCluster* target = cluster();
    std::vector<AClusterSegment*>& list = target->segmentList();
    if (list.empty() || accessors.empty() || count < 0) return -1;
    AudioAccessor* writer = accessors.front();
    AudioAccessStream* sink = writer->getSource();
    if (!sink) return -1;
    bool data = buffer != nullptr;
    if (data == list.back()->isSilent()) {
        if (list.back()->length == 0) {
            list.back()->release();
            list.pop_back();
        }
        if (data)
            list.push_back(new AClusterSegment(sink->getOwner(), std::max<int64>(0, sink->tellFrame()), position, 0));
        else
            list.push_back(new AClusterSegment(nullptr, 0, position, 0));
    }
    AClusterSegment* last = list.back();
    int32 written = count;
    if (data) {
        int64 sourcePosition = last->sourcePosition(position);
        if (writer->tellFrame() != sourcePosition && writer->seekFrame(sourcePosition) != sourcePosition) return -1;
        written = writer->writeFrames(count, buffer, false);
        if (written <= 0) return written;
    }
    position += written;
    if (position - last->start > last->length) last->length = position - last->start;
    return written;
}

int64 AudioClusterAccessStream::seekFrame(int64 target) {
    if (live && cluster()->getSegments().size() > 1) return position;
    position = target;
    return position;
}

int64 AudioClusterAccessStream::tellFrame() {
    return position;
}

bool AudioClusterAccessStream::closeStream() {
    releaseAccessors();
    return true;
}

} // namespace Korvane
