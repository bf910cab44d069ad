// The resource file: a folder tree kept in one file, presented as a file system.
#pragma once

#include "base/core/object/fuid.h"
#include "base/io/archive/ffilearchive.h"

#include <vector>

namespace Korvane {

class FCompressionEngine;
class FFileType;
class FResourceArchive;

// One directory record in memory.
class FResourceEntry : public FFileArchiveNode {
public:
    KR_DECLARE_CMOBJECT(FResourceEntry, FFileArchiveNode)

    enum Flags : int32 {
        kFolder = 1,
        kFile = 2,
        kCompressed = 4, // the uncompressed size follows in the record
        kNameForm = 8,   // the name is 7-bit text or marked UTF-8 (every record written has it)
    };

    // An empty file entry.
    FResourceEntry() noexcept : FResourceEntry(false) {}
    explicit FResourceEntry(bool folder) noexcept;
    FResourceEntry(const FResourceEntry& other);
    ~FResourceEntry() override;

    bool isFolder() const override { return (flags & kFolder) != 0; }
    void getName(String& result) const override { result.assign(name); }
    void getNameText(String& result) const override { result.assign(name); }
    void setName(const ConstString& text) override;
    int64 getOffset() const override { return offset; }
    int64 getStoredSize() const override { return storedSize; }
    int64 getUncompressedSize() const override { return uncompressedSize; }

    int32 flags = kFile;
    int64 offset = 0;
    int64 storedSize = 0;
    int64 uncompressedSize = 0;
    FString name;
};

// Chooses what goes into an archive being built or rebuilt and hears about entries written. Not counted.
class IResourceArchivePathFilter {
public:
    virtual ~IResourceArchivePathFilter() = default;
    virtual bool acceptPath(FPath* /*path*/) { return true; }
    virtual void entryWillBeWritten(FResourceArchive* /*archive*/, FResourceEntry* /*entry*/) {}
    // The abort flag arrives set; clearing it lets a rebuild skip the entry.
    virtual void entryDataMissing(FResourceArchive* /*archive*/, FResourceEntry* /*entry*/, bool& /*abort*/) {}
};

// A resource file (little-endian):
//   header     "Korvane Resource File" CR LF
//   entry data the stored bytes of the file entries
//   directory  the records, depth first; a folder record is followed by its children's records and an end
//              record (folder flag, name ".."); the top level has none
//   trailer    [32 hex digits of the engine's class id (versions 2, 3)] int32 directory size, int32 record
//              count, int32 trailer size (16 or 48), magic "KRFF" (1), "KRF2" (2) or "KRF3" (3)
//   record     uint32 flags, offset, stored size, [uncompressed size with flag 4] (int32 in versions 1 and
//              2, int64 in version 3), name up to a zero byte (7-bit, or EF BB BF and UTF-8)
// Version 3 is written when the archive has a compression engine, else version 1.
//
// A file read is outside input: sizes, counts and offsets are checked against the file's real length
// before use, and entry names that would leave their folder are never written to disk.
class FResourceArchive : public FFileArchive {
public:
    KR_DECLARE_CMOBJECT(FResourceArchive, FFileArchive)

    enum BuildFlags : int32 { kRecursive = 1, kCompress = 2, kSkipEmptyFolders = 4 };
    enum RebuildFlags : int32 { kRebuildWithDefaultEngine = 2 };

    static constexpr char8 kHeader[] = "Korvane Resource File\r\n";
    static constexpr int32 kHeaderSize = 23;
    static constexpr int32 kMaxNameLength = 255;
    static constexpr int32 kCopyBlock = 65536;
    static constexpr float kCompressionLevel = 0.5f;

    FResourceArchive() : FFileArchive(static_cast<FPath*>(nullptr)) {}
    explicit FResourceArchive(FPath* path) : FFileArchive(path) {}
    explicit FResourceArchive(FStream* stream) : FFileArchive(stream) {}
    FResourceArchive(const FResourceArchive& other);
    ~FResourceArchive() override;

    FStream* openStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    int64 getStreamSize(FStream* stream) override;
    bool buildFromFolder(FPath* folder, int32 flags, UProgressHook* progress, const FUID* engineId) override;
    bool open() override;
    bool rebuild(int32 flags, FPath* target, UProgressHook* progress) override;
    bool close() override;
    FFileArchiveNode* newEntry(bool folder) override;

    virtual bool create(int32 flags, const FUID* engineId);
    virtual void setFilter(IResourceArchivePathFilter* filter);
    virtual bool setEngine(const FUID* engineId);
    virtual bool writeDirectory();

    // Writes one entry's data from the source to the target (this archive's stream or, in a rebuild, the
    // new archive's) and records offset, sizes and the compressed flag in the entry.
    bool writeEntryData(FStream* source, FStream* target, FResourceEntry* entry, UProgressHook* progress);

    FCompressionEngine* getEngine() const { return engine; }
    IResourceArchivePathFilter* getFilter() const { return filter; }
    // The format version of the file last opened (0 when none).
    int32 getVersion() const { return version; }

    // The file type "Korvane Resource File" ("KRFF", "krf"), its detector and the archive handler.
    static bool registerFileType();
    static const FFileType& fileType();
    // The magic of a version, as the four bytes in file order read little-endian; 0 for other versions.
    static uint32 magicOf(int32 version);
    // Whether opening shows an alert for an engine that is missing (on at start).
    // (The alert itself belongs to the interface layer; a refused engine makes open answer false.)
    static void setReportArchiveErrors(bool state);
    static bool isReportingArchiveErrors();

private:
    bool writeDirectoryOf(FFileArchiveNode* tree);
    bool addFolderContents(FPath* folder, FResourceEntry* target, int32 flags, UProgressHook* progress, uint8& cancel,
                           int32 depth);
    bool copyEntries(FFileArchiveNode* folder, FResourceArchive& target, UProgressHook* progress, uint8& cancel);

    FCompressionEngine* engine = nullptr;
    IResourceArchivePathFilter* filter = nullptr;
    int32 version = 0;
};

} // namespace Korvane
