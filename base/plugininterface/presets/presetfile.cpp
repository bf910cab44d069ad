#include "base/plugininterface/presets/presetfile.h"

#include <algorithm>
#include <cstring>

#include "base/core/object/iptr.h"
#include "base/core/streamer/ibstreamer.h"
#include "base/core/streams/ibstream.h"
#include "base/plugininterface/interfaces/icomponent.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/presets/readonlybstream.h"

namespace Korvane::Qev {

namespace {

constexpr ChunkID kChunkIDs[] = {
    {'Q', 'E', 'V', '3'}, {'C', 'o', 'm', 'p'}, {'C', 'o', 'n', 't'},
    {'P', 'r', 'o', 'g'}, {'I', 'n', 'f', 'o'}, {'L', 'i', 's', 't'},
};

// Optional data counts as handled when the object either did it or does not implement it.
bool verify(tresult result) {
    return result == kResultOk || result == kNotImplemented;
}

} // namespace

const ChunkID& getChunkID(ChunkType type) {
    return kChunkIDs[static_cast<int32>(type)];
}

bool isEqualID(const ChunkID id1, const ChunkID id2) {
    return std::memcmp(id1, id2, sizeof(ChunkID)) == 0;
}

PresetFile::PresetFile(IBStream* stream) : stream(stream) {
    if (stream) stream->addRef();
}

PresetFile::~PresetFile() {
    if (stream) stream->release();
}

const PresetFile::Entry* PresetFile::getEntry(const ChunkID id) const {
    for (int32 i = 0; i < entryCount; ++i)
        if (isEqualID(entries[i].id, id)) return &entries[i];
    return nullptr;
}

//------------------------------------------------------------------------------------------------------
// Stream helpers

bool PresetFile::seekTo(int64 position) {
    if (!stream) return false;
    int64 landed = -1;
    stream->seek(position, 0, &landed);
    return landed == position;
}

bool PresetFile::readExact(void* buffer, int32 size) {
    if (!stream) return false;
    int32 count = 0;
    stream->read(buffer, size, &count);
    return count == size;
}

bool PresetFile::writeExact(const void* buffer, int32 size) {
    if (!stream) return false;
    int32 count = 0;
    stream->write(buffer, size, &count);
    return count == size;
}

//------------------------------------------------------------------------------------------------------
// Reading

bool PresetFile::readChunkList() {
    entryCount = 0;
    if (!stream) return false;

    // The real size of the file: every position read below must lie inside it.
    int64 fileSize = -1;
    if (stream->seek(0, 2, &fileSize) != kResultOk || fileSize < kHeaderSize) return false;
    if (!seekTo(0)) return false;

    IBStreamer streamer(stream);
    ChunkID magic;
    int32 version = 0;
    char8 classText[kClassIDSize + 1] = {};
    int64 listPosition = 0;
    if (!readExact(magic, 4) || !isEqualID(magic, getChunkID(ChunkType::kHeader))) return false;
    if (!streamer.readInt32(version)) return false;
    if (!readExact(classText, kClassIDSize)) return false;
    if (!streamer.readInt64(listPosition)) return false;
    // The list follows the header and its tag and count lie inside the file.
    if (listPosition < kHeaderSize || listPosition > fileSize - 8) return false;
    if (!seekTo(listPosition)) return false;

    ChunkID listTag;
    int32 count = 0;
    if (!readExact(listTag, 4) || !isEqualID(listTag, getChunkID(ChunkType::kChunkList))) return false;
    if (!streamer.readInt32(count) || count <= 0) return false;
    // A longer list keeps its first entries; entries must lie inside the file, so the count is also
    // limited by the bytes that are there.
    const int64 entriesThere = (fileSize - listPosition - 8) / kEntrySize;
    count = static_cast<int32>(std::min<int64>({count, kMaxEntries, entriesThere}));

    Entry read[kMaxEntries] = {};
    int32 readCount = 0;
    for (; readCount < count; ++readCount) {
        Entry& entry = read[readCount];
        if (!readExact(entry.id, 4) || !streamer.readInt64(entry.offset) || !streamer.readInt64(entry.size)) break;
        // Every chunk lies between the header and the list.
        if (entry.offset < kHeaderSize || entry.size < 0 || entry.offset > listPosition ||
            entry.size > listPosition - entry.offset)
            return false;
    }
    if (readCount == 0) return false;

    // Chunks must not overlap one another.
    Entry sorted[kMaxEntries];
    std::copy(read, read + readCount, sorted);
    std::sort(sorted, sorted + readCount, [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
    for (int32 i = 1; i < readCount; ++i)
        if (sorted[i].offset < sorted[i - 1].offset + sorted[i - 1].size) return false;

    std::copy(read, read + readCount, entries);
    entryCount = readCount;
    classID.fromString(classText); // a text that is not 32 digits leaves the identifier
    return true;
}

bool PresetFile::seekToComponentState() {
    const Entry* entry = getEntry(ChunkType::kComponentState);
    return entry && seekTo(entry->offset);
}

bool PresetFile::seekToControllerState() {
    const Entry* entry = getEntry(ChunkType::kControllerState);
    return entry && seekTo(entry->offset);
}

bool PresetFile::getMetaInfo(char8* buffer, int32& size) {
    const Entry* entry = getEntry(ChunkType::kMetaInfo);
    if (!buffer) {
        size = entry ? static_cast<int32>(std::min<int64>(entry->size, 0x7FFFFFFF)) : 0;
        return size > 0;
    }
    if (!entry || size < 0 || !seekTo(entry->offset)) return false;
    // Never more than the caller's buffer holds.
    const int32 wanted = static_cast<int32>(std::min<int64>(entry->size, size));
    int32 count = 0;
    const tresult result = stream->read(buffer, wanted, &count);
    size = std::clamp(count, 0, wanted);
    return verify(result);
}

bool PresetFile::restoreWindow(const Entry* entry, const std::function<tresult(IBStream*)>& restore) {
    if (!entry || !stream) return false;
    const IPtr<ReadOnlyBStream> window(new ReadOnlyBStream(stream, entry->offset, entry->size), false);
    return verify(restore(window));
}

bool PresetFile::restoreComponentState(IComponent* component) {
    if (!component) return false;
    return restoreWindow(getEntry(ChunkType::kComponentState),
                         [component](IBStream* window) { return component->setState(window); });
}

bool PresetFile::restoreControllerComponentState(IEditController* controller) {
    if (!controller) return false;
    return restoreWindow(getEntry(ChunkType::kComponentState),
                         [controller](IBStream* window) { return controller->setComponentState(window); });
}

bool PresetFile::restoreControllerState(IEditController* controller) {
    if (!controller) return false;
    return restoreWindow(getEntry(ChunkType::kControllerState),
                         [controller](IBStream* window) { return controller->setState(window); });
}

bool PresetFile::restoreProgramChunk(std::optional<int32> expectedId,
                                     const std::function<tresult(int32, IBStream*)>& restore) {
    const Entry* entry = getEntry(ChunkType::kProgramData);
    if (!entry || entry->size < 4 || !seekTo(entry->offset)) return false;
    IBStreamer streamer(stream);
    int32 id = 0;
    if (!streamer.readInt32(id)) return false;
    if (expectedId && *expectedId != id) return false;
    const IPtr<ReadOnlyBStream> window(new ReadOnlyBStream(stream, entry->offset + 4, entry->size - 4), false);
    return verify(restore(id, window));
}

bool PresetFile::restoreProgramData(IProgramListData* data, std::optional<ProgramListID> expectedListId,
                                    int32 programIndex) {
    if (!data) return false;
    return restoreProgramChunk(expectedListId, [data, programIndex](int32 id, IBStream* window) {
        return data->setProgramData(id, programIndex, window);
    });
}

bool PresetFile::restoreProgramData(IUnitData* data, std::optional<UnitID> expectedUnitId) {
    if (!data) return false;
    return restoreProgramChunk(expectedUnitId,
                               [data](int32 id, IBStream* window) { return data->setUnitData(id, window); });
}

//------------------------------------------------------------------------------------------------------
// Writing

bool PresetFile::writeHeader() {
    if (!seekTo(0)) return false;
    IBStreamer streamer(stream);
    char8 classText[FUID::kStringSize] = {};
    classID.toString(classText);
    return writeExact(getChunkID(ChunkType::kHeader), 4) && streamer.writeInt32(kFormatVersion) &&
           writeExact(classText, kClassIDSize) && streamer.writeInt64(0);
}

bool PresetFile::canAppend(const ChunkID id) const {
    return !contains(id) && entryCount < kMaxEntries;
}

bool PresetFile::beginChunk(Entry& entry, const ChunkID id) {
    if (!stream || entryCount >= kMaxEntries) return false;
    std::memcpy(entry.id, id, sizeof(ChunkID));
    entry.offset = -1;
    stream->tell(&entry.offset);
    entry.size = 0;
    return entry.offset >= 0;
}

bool PresetFile::endChunk(Entry& entry) {
    if (!stream || entryCount >= kMaxEntries) return false;
    int64 position = -1;
    stream->tell(&position);
    if (position < entry.offset) return false;
    entry.size = position - entry.offset;
    entries[entryCount++] = entry;
    return true;
}

bool PresetFile::writeComponentState(IComponent* component) {
    const ChunkID& id = getChunkID(ChunkType::kComponentState);
    if (!component || !canAppend(id)) return false;
    Entry entry;
    return beginChunk(entry, id) && verify(component->getState(stream)) && endChunk(entry);
}

bool PresetFile::writeControllerState(IEditController* controller) {
    const ChunkID& id = getChunkID(ChunkType::kControllerState);
    if (!controller || !canAppend(id)) return false;
    Entry entry;
    return beginChunk(entry, id) && verify(controller->getState(stream)) && endChunk(entry);
}

void PresetFile::removeEntry(int32 index) {
    std::copy(entries + index + 1, entries + entryCount, entries + index);
    --entryCount;
}

bool PresetFile::positionMetaInfo(bool replace) {
    const ChunkID& id = getChunkID(ChunkType::kMetaInfo);
    int64 target = kHeaderSize;
    if (entryCount > 0) {
        const Entry& last = entries[entryCount - 1];
        const Entry* info = getEntry(id);
        if (!info) {
            target = last.offset + last.size;
        } else {
            // Only a last "Info" chunk can be written over without damaging the chunks behind it.
            if (!replace || info != &last) return false;
            target = last.offset;
            removeEntry(entryCount - 1);
        }
    }
    return seekTo(target);
}

bool PresetFile::writeMetaInfo(const char8* text, int32 size, bool replace) {
    const ChunkID& id = getChunkID(ChunkType::kMetaInfo);
    if (!text) return false;
    if (size < 0) size = static_cast<int32>(std::min<size_t>(std::strlen(text), 0x7FFFFFFF));
    if (contains(id) && !replace) return false;
    if (!contains(id) && entryCount >= kMaxEntries) return false;
    if (!positionMetaInfo(replace)) return false;
    Entry entry;
    return beginChunk(entry, id) && writeExact(text, size) && endChunk(entry);
}

bool PresetFile::prepareMetaInfoUpdate() {
    return positionMetaInfo(true);
}

bool PresetFile::writeProgramChunk(int32 id, const std::function<bool()>& writeData) {
    const ChunkID& chunkId = getChunkID(ChunkType::kProgramData);
    if (!stream || !canAppend(chunkId)) return false;
    // Program data usually makes a file of its own: the header goes first. Once chunks exist, the
    // header is there and writing it again would put the new chunk over the first one.
    if (entryCount == 0) {
        int64 landed = -1;
        stream->seek(0, 0, &landed);
        if (landed == 0 && !writeHeader()) return false;
    }
    IBStreamer streamer(stream);
    Entry entry;
    return beginChunk(entry, chunkId) && streamer.writeInt32(id) && writeData() && endChunk(entry);
}

bool PresetFile::storeProgramData(IBStream* source, ProgramListID listId) {
    if (!source) return false;
    return writeProgramChunk(listId, [this, source]() {
        char8 block[8192];
        for (;;) {
            int32 count = 0;
            if (source->read(block, sizeof block, &count) != kResultOk || count <= 0) return true;
            if (!writeExact(block, std::min<int32>(count, sizeof block))) return false;
        }
    });
}

bool PresetFile::storeProgramData(IProgramListData* data, ProgramListID listId, int32 programIndex) {
    if (!data) return false;
    return writeProgramChunk(listId, [&]() { return verify(data->getProgramData(listId, programIndex, stream)); });
}

bool PresetFile::storeProgramData(IUnitData* data, UnitID unitId) {
    if (!data) return false;
    return writeProgramChunk(unitId, [&]() { return verify(data->getUnitData(unitId, stream)); });
}

bool PresetFile::writeChunkList() {
    if (!stream) return false;
    int64 listPosition = -1;
    stream->tell(&listPosition);
    if (listPosition < 0) return false;
    IBStreamer streamer(stream);
    if (!seekTo(kListPositionOffset) || !streamer.writeInt64(listPosition) || !seekTo(listPosition)) return false;
    if (!writeExact(getChunkID(ChunkType::kChunkList), 4) || !streamer.writeInt32(entryCount)) return false;
    for (int32 i = 0; i < entryCount; ++i) {
        if (!writeExact(entries[i].id, 4) || !streamer.writeInt64(entries[i].offset) ||
            !streamer.writeInt64(entries[i].size))
            return false;
    }
    return true;
}

//------------------------------------------------------------------------------------------------------
// Whole presets

bool PresetFile::savePreset(IBStream* stream, const FUID& classID, IComponent* component, IEditController* controller,
                            const char8* metaInfo, int32 metaInfoSize) {
    if (!stream || !component) return false;
    PresetFile file(stream);
    file.setClassID(classID);
    if (!file.writeHeader() || !file.writeComponentState(component)) return false;
    if (controller && !file.writeControllerState(controller)) return false;
    if (metaInfo && !file.writeMetaInfo(metaInfo, metaInfoSize)) return false;
    return file.writeChunkList();
}

bool PresetFile::loadPreset(IBStream* stream, const FUID& classID, IComponent* component, IEditController* controller,
                            const ClassIdCheck& classCheck) {
    if (!stream || !component) return false;
    PresetFile file(stream);
    if (!file.readChunkList()) return false;
    if (file.getClassID() != classID && !(classCheck && classCheck(file.getClassID(), classID))) return false;
    if (!file.restoreComponentState(component)) return false;
    if (controller) {
        if (!file.restoreControllerComponentState(controller)) return false;
        if (file.contains(ChunkType::kControllerState) && !file.restoreControllerState(controller)) return false;
    }
    return true;
}

} // namespace Korvane::Qev
