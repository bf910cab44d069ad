// The process-wide registry of mounted archives and the rules that split archive paths.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"

#include <string>
#include <vector>

namespace Korvane {

class CmContainer;
class FFileIterator;
class FFileSystem;
class FNPath;
class FPath;

// One mounted archive: the scheme word it was mounted under, its identifier (upper case; the table key),
// the file system that presents it (a counted reference) and how many times it was mounted.
class ArchiveEntry : public CmObject {
public:
    KR_DECLARE_CLASS(ArchiveEntry, CmObject)

    // Takes a reference on the file system; the identifier is stored upper-cased.
    ArchiveEntry(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& identifier);
    // Copies all four fields and takes a reference of its own on the file system.
    ArchiveEntry(const ArchiveEntry& other);
    ArchiveEntry& operator=(const ArchiveEntry&) = delete;
    ~ArchiveEntry() override;

    CmObject* clone() const override;

    String scheme;
    String identifier;
    FFileSystem* fileSystem = nullptr;
    int32 mountCount = 0;
};

// Services of the plug-in archive layer the manager calls on. That layer installs them at start-up;
// until then a "vfs" path finds no archive, other schemes list nothing, and no removable file system is
// recognised as idle.
struct PluginArchiveServices {
    // A new plug-in archive file system for the archive file (one reference for the caller), or null.
    FFileSystem* (*createPluginArchiveFileSystem)(FNPath* archiveFile) = nullptr;
    // A new iterator over a folder of the file system whose items come back as archive paths below the
    // root text (scheme, separator, identifier).
    FFileIterator* (*newUrlWrapperIterator)(FFileSystem* fileSystem, FPath* folder, const String& rootText) = nullptr;
    // The file system is a removable file system with no open streams: it is shut down and true answered.
    bool (*terminateIfIdle)(FFileSystem* fileSystem) = nullptr;
};

// Archive paths ("qevsound://ABCD/Drums/Kick.wav") are a scheme word, the separator "://", an archive
// identifier and the entry path inside the archive ("/Drums/Kick.wav"). The manager keeps a table from
// identifier to the file system that presents the archive and answers which file system holds a path.
//
// Every instance operation takes the manager's lock, so archives may be mounted and unmounted while
// other threads look paths up. findArchive hands out a counted reference, so a file system found stays
// alive while its finder uses it even when another thread unmounts it meanwhile.
class FArchiveManager : public CmObject {
public:
    KR_DECLARE_CLASS(FArchiveManager, CmObject)

    // The separator between scheme and identifier, and the longest scheme recognised.
    static const char16 kSeparator[]; // "://"
    static constexpr int32 kMaxSchemeLength = 12;
    // Buckets of the identifier table.
    static constexpr uint32 kBucketCount = 10;

    FArchiveManager();
    FArchiveManager(const FArchiveManager&) = delete;
    FArchiveManager& operator=(const FArchiveManager&) = delete;
    // Releases every entry (and so its file system).
    ~FArchiveManager() override;

    // A single process-wide object: a clone is a new, empty manager.
    CmObject* clone() const override;

    // ---- Path rules (no instance needed) ----
    // A URL ("FUrl") becomes a new FPath whose name is the URL's full text, percent-decoded, with an empty
    // folder and kind file; any other path is answered itself with one more reference. Null for null.
    static FPath* toArchivePath(FPath* path);
    static bool getArchiveScheme(FPath* path, String& scheme);
    // The identifier, upper-cased; for "vfs" the archive file path (not case-folded).
    static bool getArchiveId(FPath* path, String& identifier);
    // Scheme, separator and identifier ("file://" alone for the scheme "file").
    static bool getArchiveRootText(FPath* path, String& rootText);
    // A new FPath holding the path inside the archive (beginning with '/'), of the converted path's kind.
    // Null when the root is not found, or when ".." steps would climb above the archive's root.
    static FPath* getArchiveEntryPath(FPath* path);
    static bool isArchiveRoot(FPath* path);
    // Scheme, separator, identifier and at most one trailing '/'.
    static bool isArchiveRootText(const ConstString& text);
    static bool hasVirtualFileSystemPrefix(const ConstString& text);
    // False only for a "vfs:" path whose extension is exactly "aaf" or "mxf".
    static bool isPlainFilePath(FPath* path);

    // Made on first use; never null afterwards.
    static FArchiveManager& instance();
    // Releases the instance; a later instance call makes a new, empty one.
    static void releaseInstance();

    // Installs the plug-in archive layer's services (copied; null clears them).
    static void installPluginArchiveServices(const PluginArchiveServices* services);
    // The services installed now.
    static PluginArchiveServices installedPluginArchiveServices();

    // ---- Instance operations ----
    // The file system that holds the path (a counted reference), or null. A "vfs" path whose archive is
    // not mounted yet gets a plug-in archive file system made and mounted on demand.
    IPtr<FFileSystem> findArchive(FPath* path);
    int32 isInArchive(FPath* path);
    // A new iterator over the archive folder the path names, or null.
    FFileIterator* newArchiveIterator(FPath* path);
    bool mount(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& identifier);
    bool mountWithUid(FFileSystem* fileSystem, const ConstString& scheme, const uint8 identifier[16]);
    // True when the entry was removed; a further mount count only lowers the count (unless forced).
    bool unmount(const ConstString& scheme, const ConstString& identifier, bool force);
    bool unmountFileSystem(FFileSystem* fileSystem);
    bool isMounted(FPath* path);
    bool isMountedText(const ConstString& text);
    // A new folder FNPath whose text is the entry's root text; null when not mounted.
    FNPath* getRootFolder(const ConstString& identifier);
    // Adds one new folder FNPath per entry to the container, in table order.
    void collectRootFolders(CmContainer& container);
    // Shuts down, removes and releases idle removable file systems mounted once.
    void dropIdleArchives();

    // Number of mounted archives.
    int32 countEntries();

private:
    struct Slot {
        String key;
        ArchiveEntry* entry;
    };

    static uint32 bucketOf(const String& key);
    // Lookup by identifier: as given, then upper-cased, then lower-cased. Lock held by the caller.
    ArchiveEntry* lookup(const ConstString& identifier) const;
    bool mountLocked(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& identifier);
    // Removes the entry from the table (the caller releases it after unlocking).
    void removeLocked(ArchiveEntry* entry);
    template <typename Visit> void forEachLocked(Visit visit) const;

    std::vector<Slot> buckets[kBucketCount];
    FLock lock{"FLock"};
};

// The path's own full text begins (case-sensitively) with "qevsound:", "fendrix:", "krf:", "vfs:" or
// "archive:". False for null.
bool isVirtualFileSystemPath(FPath* path);

} // namespace Korvane
