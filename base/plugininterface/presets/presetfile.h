// The kit's preset file: the state of one plug-in class as chunks (processor state, controller state,
// program data, meta information) behind a 48-byte header, with a chunk list at the end.
//
//   0  "QEV3"   4  version (1)   8  class identifier, 32 hexadecimal digits   40  list position (int64)
//   48 chunks ...   list: "List", entry count (int32), entries of id (4), position (int64), size (int64)
//
// All integers little-endian. A file is outside input: the reader checks the header, the list and every
// entry against the stream's real size before anything is restored from it.
#pragma once

#include <functional>
#include <optional>

#include "base/core/object/fuid.h"
#include "base/plugininterface/interfaces/iunitinfo.h"

namespace Korvane {
class IBStream;
}

namespace Korvane::Qev {

class IComponent;
class IEditController;

using ChunkID = char8[4];

enum class ChunkType : int32 {
    kHeader,          // "QEV3"
    kComponentState,  // "Comp"
    kControllerState, // "Cont"
    kProgramData,     // "Prog"
    kMetaInfo,        // "Info"
    kChunkList,       // "List"
};

// The four bytes of a chunk type's identifier.
const ChunkID& getChunkID(ChunkType type);
bool isEqualID(const ChunkID id1, const ChunkID id2);

class PresetFile {
public:
    static constexpr int32 kFormatVersion = 1;
    static constexpr int32 kClassIDSize = 32;
    static constexpr int64 kHeaderSize = 48;
    static constexpr int64 kListPositionOffset = 40;
    static constexpr int32 kMaxEntries = 128;
    static constexpr int32 kEntrySize = 20;

    struct Entry {
        ChunkID id;
        int64 offset;
        int64 size;
    };

    // Asked by loadPreset when the file's class identifier differs from the expected one: true lets the
    // file be loaded anyway.
    using ClassIdCheck = std::function<bool(const FUID& fileClassId, const FUID& expectedClassId)>;

    // Holds a reference to the stream for the file's lifetime.
    explicit PresetFile(IBStream* stream);
    virtual ~PresetFile();

    PresetFile(const PresetFile&) = delete;
    PresetFile& operator=(const PresetFile&) = delete;

    IBStream* getStream() const { return stream; }
    const FUID& getClassID() const { return classID; }
    void setClassID(const FUID& id) { classID = id; }
    int32 getEntryCount() const { return entryCount; }
    const Entry& at(int32 index) const { return entries[index]; }
    // The first entry of that identifier, or null.
    const Entry* getEntry(const ChunkID id) const;
    const Entry* getEntry(ChunkType type) const { return getEntry(getChunkID(type)); }
    bool contains(const ChunkID id) const { return getEntry(id) != nullptr; }
    bool contains(ChunkType type) const { return getEntry(type) != nullptr; }

    // Reading. readChunkList reads and checks header and list; true when at least one entry was read.
    // A file that is not whole (bad magic, list or entries outside the file, overlapping chunks) is
    // refused and the entry table stays empty.
    bool readChunkList();
    bool seekToComponentState();
    bool seekToControllerState();
    // With a null buffer: size gets the meta information's byte count, true when above 0. Otherwise
    // reads at most size bytes of it into the buffer and stores the count read in size.
    bool getMetaInfo(char8* buffer, int32& size);
    bool restoreComponentState(IComponent* component);
    // Hands the processor state to the controller so that it can mirror it.
    bool restoreControllerComponentState(IEditController* controller);
    bool restoreControllerState(IEditController* controller);
    // Without an expected identifier the chunk's own is taken; with one, a chunk of another is refused
    // before the object is called.
    bool restoreProgramData(IProgramListData* data, std::optional<ProgramListID> expectedListId, int32 programIndex);
    bool restoreProgramData(IUnitData* data, std::optional<UnitID> expectedUnitId = std::nullopt);

    // Writing.
    bool writeHeader();
    bool writeComponentState(IComponent* component);
    bool writeControllerState(IEditController* controller);
    // size -1: the text up to its terminating zero. With replace, an existing "Info" chunk (which must
    // be the last chunk) is written over.
    bool writeMetaInfo(const char8* text, int32 size = -1, bool replace = false);
    // Positions the stream where a new "Info" chunk goes, dropping a last "Info" entry.
    bool prepareMetaInfoUpdate();
    // Each writes the header first when no chunk has been written yet, then one "Prog" chunk: the
    // identifier as int32, then the data.
    bool storeProgramData(IBStream* source, ProgramListID listId);
    bool storeProgramData(IProgramListData* data, ProgramListID listId, int32 programIndex);
    bool storeProgramData(IUnitData* data, UnitID unitId);
    // A chunk of the owner's own: begin records the identifier and the position, end the size and adds
    // the entry. Both fail only when the table is full.
    bool beginChunk(Entry& entry, const ChunkID id);
    bool endChunk(Entry& entry);
    bool writeChunkList();

    // A whole file: header, "Comp", "Cont" with a controller, "Info" with a text, the list.
    static bool savePreset(IBStream* stream, const FUID& classID, IComponent* component,
                           IEditController* controller = nullptr, const char8* metaInfo = nullptr,
                           int32 metaInfoSize = -1);
    // Reads the list, checks the class (asking classCheck when it differs; without one the file is
    // refused), restores the component and, with a controller, its component state and its own state.
    static bool loadPreset(IBStream* stream, const FUID& classID, IComponent* component,
                           IEditController* controller = nullptr, const ClassIdCheck& classCheck = {});

private:
    bool seekTo(int64 position);
    bool readExact(void* buffer, int32 size);
    bool writeExact(const void* buffer, int32 size);
    // The chunk checks of every writer: no entry of the same identifier and room in the table.
    bool canAppend(const ChunkID id) const;
    bool writeProgramChunk(int32 id, const std::function<bool()>& writeData);
    bool restoreWindow(const Entry* entry, const std::function<tresult(IBStream*)>& restore);
    // Finds "Prog", reads its identifier and hands a window over the data behind it to restore.
    bool restoreProgramChunk(std::optional<int32> expectedId, const std::function<tresult(int32, IBStream*)>& restore);
    bool positionMetaInfo(bool replace);
    void removeEntry(int32 index);

    IBStream* stream;
    FUID classID;
    Entry entries[kMaxEntries] = {};
    int32 entryCount = 0;
};

} // namespace Korvane::Qev
