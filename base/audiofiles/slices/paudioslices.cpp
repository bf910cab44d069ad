#include "base/audiofiles/slices/paudioslices.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/values/truncation.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT_EX(PAudioSlices, CmObject, "AiffRexData", nullptr, 0)

namespace {

constexpr const char8* kSliceList = "AudioREXSliceList";
constexpr const char8* kTempo = "MusicalTempo";
constexpr const char8* kPPQBase = "MusicalPPQBase";
constexpr const char8* kMarkerStart = "AudioMarkerStart";
constexpr const char8* kMarkerEnd = "AudioMarkerEnd";
constexpr const char8* kMarkerRefTime = "AudioMarkerRefTime";

constexpr const char8* kSliceAttributes = "AIFREXSlice";

KrMedia::PAttributes* attributeSetOf(FUnknown* unknown) {
    CmObject* object = CmObject::fromUnknown(unknown);
    return object && object->isTypeOf("PAttributes") ? static_cast<KrMedia::PAttributes*>(object) : nullptr;
}

FUnknown* unknownOf(CmObject* object) {
    return object ? static_cast<FUnknown*>(static_cast<FObject*>(object)) : nullptr;
}

} // namespace

PAudioSlices::PAudioSlices(int32 capacity) : slices(capacity > 0 ? capacity : 0, 10) {}

PAudioSlices::PAudioSlices(const PAudioSlices& other)
    : CmObject(other), tempo(other.tempo), ppqBase(other.ppqBase), slices(other.slices.count(), 10) {
    for (int32 i = 0; i < other.slices.count(); ++i)
        slices.add(other.slices.at(i));
}

PAudioSlices::~PAudioSlices() = default;

bool PAudioSlices::addSlice(int32 position, int32 length, double ppq) {
    Slice slice;
    slice.position = position;
    slice.length = length;
    slice.ppq = ppq;
    return slices.add(slice);
}

PAudioSlices* PAudioSlices::fromAudioFile(AudioFile* file) {
    if (!file) return nullptr;
    file->ensureHeader();
    return fromAttributes(file->attributeSet());
}

PAudioSlices* PAudioSlices::fromAttributes(const KrMedia::PAttributes& set) {
    IHostList* list = AudioFile::asObjectList(set.getObject(kSliceList));
    if (!list) return nullptr;
    int32 count = list->count();
    PAudioSlices* result = nullptr;
    if (count > 0) result = new (std::nothrow) PAudioSlices(count);
    if (result) {
        double tempo = 0;
        int64 ppqBase = 0;
        if (set.getFloat(kTempo, tempo)) result->tempo = tempo;
        if (set.getInt(kPPQBase, ppqBase)) result->ppqBase = static_cast<int32>(ppqBase);
        for (int32 i = 0; i < count; ++i) {
            KrMedia::PAttributes* marker = attributeSetOf(list->at(i));
            if (!marker) continue; // only marker attribute sets describe slices
            double start = 0, end = 0, ppq = 0;
            marker->getFloat(kMarkerStart, start);
            marker->getFloat(kMarkerEnd, end);
            marker->getFloat(kMarkerRefTime, ppq);
            result->addSlice(truncateToInt32(start), truncateToInt32(end), ppq);
        }
    }
    list->release();
    return result;
}

int32 PAudioSlices::toAudioFile(AudioFile* file) const {
    if (!file) return 0;
    return toAttributes(file->attributeSet());
}

int32 PAudioSlices::toAttributes(KrMedia::PAttributes& set) const {
    auto* list = new (std::nothrow) UHostList;
    if (!list) return 0;
    set.setObject(kSliceList, unknownOf(list), 0);
    set.setFloat(kTempo, tempo, 0);
    set.setInt(kPPQBase, ppqBase, 1);
    int32 written = 0;
    for (int32 i = 0; i < slices.count(); ++i) {
        KrMedia::PAttributes* marker = AudioFile::newAttributeSet();
        if (!marker) continue;
        const Slice& slice = slices.at(i);
        marker->setFloat(kMarkerStart, slice.position, 0);
        marker->setFloat(kMarkerEnd, slice.length, 0);
        marker->setFloat(kMarkerRefTime, slice.ppq, 0);
        if (list->append(unknownOf(marker))) ++written;
        marker->release();
    }
    list->release();
    return written;
}

bool PAudioSlices::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    double newTempo = 0;
    int32 newBase = 0;
    int32 count = 0;
    if (!streamer->readDouble(newTempo) || !streamer->readInt32(newBase) || !streamer->readInt32(count)) return false;
    tempo = newTempo;
    ppqBase = newBase;
    // Each slice is read before it is kept, so a count larger than the data ends at the data's end.
    for (int32 i = 0; i < count; ++i) {
        Slice slice;
        if (!streamer->readInt32(slice.position) || !streamer->readInt32(slice.length) ||
            !streamer->readDouble(slice.ppq))
            return false;
        slices.add(slice);
    }
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool PAudioSlices::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    bool ok = streamer->writeDouble(tempo) && streamer->writeInt32(ppqBase) && streamer->writeInt32(slices.count());
    for (int32 i = 0; ok && i < slices.count(); ++i) {
        const Slice& slice = slices.at(i);
        ok = streamer->writeInt32(slice.position) && streamer->writeInt32(slice.length) &&
             streamer->writeDouble(slice.ppq);
    }
    return ok && archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool PAudioSlices::storeAttributes(FAttributes& attributes) {
    attributes.setFloat("Tempo", tempo);
    attributes.setInt("PPQBase", ppqBase);
    for (int32 i = 0; i < slices.count(); ++i) {
        const Slice& slice = slices.at(i);
        auto* entry = new (std::nothrow) FAttributes;
        if (!entry) continue;
        entry->setInt("Position", slice.position);
        entry->setInt("Length", slice.length);
        entry->setFloat("PPQ", slice.ppq);
        if (!attributes.queueAttributes(kSliceAttributes, entry)) entry->release();
    }
    return true;
}

bool PAudioSlices::restoreAttributes(FAttributes& attributes) {
    double newTempo = 0;
    int32 newBase = 0;
    if (attributes.getDouble("Tempo", newTempo)) tempo = newTempo;
    if (attributes.getInt32("PPQBase", newBase)) ppqBase = newBase;
    int32 count = attributes.getQueueCount(kSliceAttributes);
    for (int32 i = 0; i < count; ++i) {
        FAttributes* entry = attributes.unqueueAttributes(kSliceAttributes);
        if (!entry) continue;
        Slice slice;
        entry->getInt32("Position", slice.position);
        entry->getInt32("Length", slice.length);
        entry->getDouble("PPQ", slice.ppq);
        slices.add(slice);
        entry->release();
    }
    return true;
}

} // namespace Korvane
