// One stretch of a cluster's timeline: a range of a source stream, or silence.
#include "base/audiofiles/clusters/aclustersegment.h"

#include "base/audiofiles/streams/audiostream.h"
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AClusterSegment, CmObject)

AClusterSegment::AClusterSegment(const AClusterSegment& other) noexcept
    : CmObject(other), stream(other.stream), offset(other.offset), length(other.length), start(other.start) {
    // A copy of a segment still holding its read reference holds one of its own.
    if (other.holdsStream && stream) {
        stream->addRef();
        holdsStream = true;
    }
}

AClusterSegment::~AClusterSegment() {
    dropReadReference();
}

void AClusterSegment::dropReadReference() {
    if (holdsStream && stream) stream->release();
    holdsStream = false;
}

bool AClusterSegment::read(FObjectArchive& archive) {
    dropReadReference();
    CmObject* object = archive.readObject(AudioStream::staticClassName());
    stream = static_cast<AudioStream*>(object);
    holdsStream = stream != nullptr;
    FStreamer* streamer = archive.getStreamer();
    if (!streamer || !streamer->readInt64(offset) || !streamer->readInt64(length) || !streamer->readInt64(start))
        return false;
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool AClusterSegment::write(FObjectArchive& archive) {
    if (!archive.writeObject(stream, true)) return false;
    FStreamer* streamer = archive.getStreamer();
    if (!streamer || !streamer->writeInt64(offset) || !streamer->writeInt64(length) || !streamer->writeInt64(start))
        return false;
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool AClusterSegment::storeAttributes(FAttributes& attributes) {
    if (stream) attributes.setObject("Stream", stream, false);
    attributes.setInt64("Offset", offset);
    attributes.setInt64("Length", length);
    attributes.setInt64("Start", start);
    return true;
}

bool AClusterSegment::restoreAttributes(FAttributes& attributes) {
    dropReadReference();
    stream = static_cast<AudioStream*>(attributes.getObjectOfType("Stream", AudioStream::staticClassName()));
    holdsStream = stream != nullptr;
    bool complete = attributes.getInt64("Offset", offset);
    complete = attributes.getInt64("Length", length) && complete;
    complete = attributes.getInt64("Start", start) && complete;
    return complete;
}

} // namespace Korvane
