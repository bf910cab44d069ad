// The base of every source of audio frames: files, clusters and the streams of the editors.
#include "base/audiofiles/streams/audiostream.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/core/archive/fobjectarchive.h"
#include "base/io/paths/fnpath.h"
#include "base/platform/paths/fnpathmapper.h"

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(AudioStream, CmObject)

namespace {

// The access mode of the accessor a stream hands out: read, with the first sharing bit.
constexpr int32 kAccessorMode = 5;

// The two streams name paths and both are audio streams.
bool namedPaths(const AudioStream& self, const CmObject* other, FPath*& mine, FPath*& theirs) {
    if (!other || !other->isTypeOf(AudioStream::staticClassName(), true)) return false;
    mine = self.getUrl();
    theirs = static_cast<const AudioStream*>(other)->getUrl();
    return mine && theirs;
}

} // namespace

AudioStream::~AudioStream() = default;

tresult AudioStream::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IAudioStream)
    return CmObject::queryInterface(queryIid, obj);
}

bool AudioStream::equals(const CmObject* other) const {
    FPath* mine = nullptr;
    FPath* theirs = nullptr;
    return namedPaths(*this, other, mine, theirs) && mine->equals(theirs);
}

int32 AudioStream::compare(const CmObject* other) const {
    FPath* mine = nullptr;
    FPath* theirs = nullptr;
    return namedPaths(*this, other, mine, theirs) ? mine->compare(theirs) : 0;
}

bool AudioStream::read(FObjectArchive& archive) {
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool AudioStream::write(FObjectArchive&) {
    return true;
}

bool AudioStream::storeAttributes(FAttributes&) {
    return true;
}

bool AudioStream::restoreAttributes(FAttributes&) {
    return true;
}

bool AudioStream::isValid() const {
    return true;
}

FPath* AudioStream::getUrl() const {
    return nullptr;
}

bool AudioStream::setUrl(FPath*) {
    return false;
}

bool AudioStream::relocate(FNPathMapper* mapper, bool force) {
    bool valid = isValid();
    if (valid && !force) return false;
    FPath* path = getUrl();
    if (!mapper || !path || !path->isTypeOf(FNPath::staticClassName(), true)) return false;
    FNPath* found = mapper->mapPath(*static_cast<FNPath*>(path), !valid);
    if (!found) return false;
    setUrl(found);
    found->release();
    return true;
}

void AudioStream::setModified(bool state) {
    if (state)
        flags |= kModifiedFlag;
    else
        flags &= ~kModifiedFlag;
}

bool AudioStream::isModified() const {
    return (flags & kModifiedFlag) != 0;
}

bool AudioStream::deleteData(bool) {
    return false;
}

bool AudioStream::refusesWriteAccess() const {
    return (flags & kRefusesWriteFlag) != 0;
}

bool AudioStream::getSpeakerArrangement(ASpeakerArrangement& arrangement) {
    fillSpeakerArrangement(getChannelCount(), arrangement);
    return true;
}

AudioFile* AudioStream::getAudioFile() {
    return nullptr;
}

IPath* AudioStream::getLocation() {
    FPath* path = getUrl();
    return path ? static_cast<IPath*>(path) : nullptr;
}

int32 AudioStream::getSampleSize() {
    int32 channels = getChannelCount();
    if (channels <= 0) return 0;
    return getFrameSize() / channels * 8;
}

float AudioStream::getBitRate() {
    return getSampleRate() * static_cast<float>(getFrameSize()) * 8.0f;
}

IAudioStreamAccessor* AudioStream::createAccessor() {
    auto* accessor = new (std::nothrow) AudioAccessor(this, kAccessorMode, true);
    return accessor ? static_cast<IAudioStreamAccessor*>(accessor) : nullptr;
}

const FFileType* AudioStream::getFileType() const {
    FPath* path = getUrl();
    if (!path || !path->isTypeOf(FNPath::staticClassName(), true)) return nullptr;
    return &path->getFileType();
}

void AudioStream::fillSpeakerArrangement(int32 channels, ASpeakerArrangement& arrangement) {
    switch (channels) {
    case 1:
        arrangement.setArrangementType(ASpeakerArrangement::kMono);
        return;
    case 2:
        arrangement.setArrangementType(ASpeakerArrangement::kStereo);
        return;
    case 4:
        arrangement.setArrangementType(ASpeakerArrangement::kQuadro);
        return;
    case 5:
        arrangement.setArrangementType(ASpeakerArrangement::k50);
        return;
    case 6:
        arrangement.setArrangementType(ASpeakerArrangement::k51);
        return;
    case 8:
        arrangement.setArrangementType(ASpeakerArrangement::k71Cine);
        return;
    default:
        arrangement.removeAllSpeakers();
        for (int32 i = 0; i < channels; ++i)
            arrangement.appendSpeaker(Speaker::kUndefined);
        return;
    }
}

} // namespace Korvane
