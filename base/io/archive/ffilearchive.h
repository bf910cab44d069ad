// The base of every file system whose files live inside one archive file.
#pragma once

#include "base/core/collections/intrusive/cmilink.h"
#include "base/core/collections/intrusive/cmilinkedlist.h"
#include "base/core/text/fstring.h"
#include "base/io/archive/fstreamproxy.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/files/uprogresshook.h"

namespace Korvane {

class CmIterator;
class FFileArchive;
class FNPath;

// One entry of an archive's directory tree. Children are held with one reference each, in the order they
// were added; the parent is not counted. The format's subclass supplies name, offset and sizes.
class FFileArchiveNode : public CmILink {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FFileArchiveNode, CmILink)

    enum NodeFlags : int32 {
        kRemoved = 1,          // removed: no longer found, left out when the directory is written
        kInCache = 2,          // the data is in the cache file or an attached file
        kKeepUncompressed = 4, // never compressed when written
    };

    FFileArchiveNode() noexcept;
    FFileArchiveNode(const FFileArchiveNode& other) noexcept;
    FFileArchiveNode& operator=(const FFileArchiveNode&) = delete;
    ~FFileArchiveNode() override;

    // Same class family, same name ignoring case, same folder flag.
    bool equals(const CmObject* other) const override;
    // Folders before files, then by name ignoring case; other classes by address.
    int32 compare(const CmObject* other) const override;

    CmObject* clone() const override = 0;
    virtual bool isFolder() const = 0;
    virtual void getName(String& name) const = 0;
    virtual void getNameText(String& name) const = 0;
    virtual void setName(const ConstString& name) = 0;
    virtual int64 getOffset() const = 0;
    virtual int64 getStoredSize() const = 0;
    virtual int64 getUncompressedSize() const = 0;

    FFileArchiveNode* getParent() const { return parent; }
    CmILinkedList& getChildren() { return children; }
    const CmILinkedList& getChildren() const { return children; }
    // Appends a child (taking over the caller's reference) and becomes its parent.
    void addChild(FFileArchiveNode* child);
    // The child of that name (ignoring case), optionally only among folders; null when none.
    FFileArchiveNode* findChild(const ConstString& name, bool foldersOnly = false) const;

    int32 getNodeFlags() const { return nodeFlags; }
    void setNodeFlags(int32 flags) { nodeFlags = flags; }
    bool isRemoved() const { return (nodeFlags & kRemoved) != 0; }
    bool isInCache() const { return (nodeFlags & kInCache) != 0; }

    FNPath* getCacheFile() const { return cacheFile; }
    // Attaches a native file (one reference taken; null detaches).
    void setCacheFile(FNPath* file);

    // The path that names this entry inside its archive (see FFileArchive); a new object.
    FPath* makeEntryPath() const;
    // True when every name from the top folder down to this entry is a plain name: not empty, not "." or
    // "..", and without '/', '\' or a zero. Only such entries may become files on disk.
    bool hasSafeNames() const;

protected:
    FFileArchiveNode* parent = nullptr;
    CmILinkedList children;
    int32 nodeFlags = 0;
    FNPath* cacheFile = nullptr;
};

// Walks the children of one folder entry; answers the path of each in turn.
class FFileArchiveIterator : public FFileIterator {
public:
    KR_DECLARE_CLASS(FFileArchiveIterator, FFileIterator)

    FFileArchiveIterator(FPath* folder, FFileArchiveNode* node);
    ~FFileArchiveIterator() override;

    CmObject* clone() const override;
    FPath* current() override;
    FPath* next() override;
    void reset() override;

private:
    FPath* answer(FFileArchiveNode* child);

    FFileArchiveNode* node = nullptr; // one reference
    CmILink* position = nullptr;      // the child answered last
    bool started = false;
    FPath* currentPath = nullptr;
};

// An entry stream on a file handle of its own; holds the archive while it lives.
class FFileArchiveSubStream : public FStreamProxy {
public:
    KR_DECLARE_CLASS(FFileArchiveSubStream, FStreamProxy)

    FFileArchiveSubStream(FStream* file, int64 windowStart, int64 windowSize, FFileArchive* archive);
    FFileArchiveSubStream(const FFileArchiveSubStream& other);
    ~FFileArchiveSubStream() override;

    CmObject* clone() const override;

private:
    FFileArchive* archive = nullptr;
};

// Forwards to a parent hook, with positions that continue from the parent's value at creation.
class OffsetProgressHook : public UProgressHook {
public:
    explicit OffsetProgressHook(UProgressHook* parent);

    bool isActive() const override;
    bool isCanceled() const override;
    void begin() override;
    void end() override;
    void setText(const ConstString&) override {}
    void setCancelFlag(uint8* flag) override;
    uint8* getCancelFlag() const override;
    void setMinimum(int32) override {}
    void setMaximum(int32) override {}
    void setValue(int32 value) override;
    int32 getValue() const override;
    int32 getScale() const override;

private:
    UProgressHook* parent;
    int32 offset;
};

// A file system over the directory tree of one archive file, with a cache folder on disk where entries
// are written, replaced or extracted. A subclass reads the directory and makes the entries.
//
// Entry paths: an FPath whose name is the entry's name and whose folder text is the names of its folders
// from the top down, each followed by a backslash, beginning with the top folder's empty name.
class FFileArchive : public FFileSystem {
public:
    KR_DECLARE_CLASS(FFileArchive, FFileSystem)

    enum Options : int32 {
        kPersistentCache = 1,
        kOwnFileHandles = 2,
        kBufferedReading = 4,
    };
    static constexpr int32 kMaxCachePathLength = 260;
    static constexpr int32 kMaxDepth = 256;
    static constexpr uint32 kReadBufferSize = 4096;

    explicit FFileArchive(FPath* path);
    explicit FFileArchive(FStream* stream);
    FFileArchive(const FFileArchive& other);
    FFileArchive& operator=(const FFileArchive&) = delete;
    ~FFileArchive() override;

    const MetaClass* getMetaClass() const override { return &FFileSystem::metaClassRecord; }

    FStream* createStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    FStream* openStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    bool closeStream(FStream* stream) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool rename(FPath* path, const String& newName) override;
    bool getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation) override;
    int64 getStreamSize(FStream* stream) override;
    int64 getFileSize(FPath* path) override;
    FFileIterator* newIterator(FPath* folder, uint8 option) override;

    virtual bool buildFromFolder(FPath* folder, int32 flags, UProgressHook* progress, const FUID* engineId);
    virtual bool open();
    virtual bool rebuild(int32 flags, FPath* target, UProgressHook* progress);
    virtual bool close();
    virtual bool isOpen() const;
    virtual bool attachUnpackedFolder(bool createMissing);
    virtual bool extractFile(FPath* entry, FPath* targetFolder, UProgressHook* progress);
    virtual bool extractFolder(FPath* entryFolder, FPath* targetFolder, UProgressHook* progress);
    virtual bool setEntryFile(FPath* entry, FPath* file);
    virtual FFileArchiveNode* newEntry(bool folder);
    virtual FStream* openEntryStream(FFileArchiveNode* entry);

    FFileArchiveNode* findNode(FPath* path) const;
    FFileArchiveNode* makeNode(FPath* path);
    void setCacheFolder(FPath* path);
    // The cache folder path (made on first use); null when it cannot be made.
    FNPath* getCacheFolder();
    // A diagnostic listing of the tree.
    void dump(String& out) const;

    FPath* getArchivePath() const { return archivePath; }
    FStream* getStream() const { return stream; }
    FFileArchiveNode* getRoot() const { return root; }
    int32 getOptions() const { return options; }
    void setOptions(int32 value) { options = value; }
    // Bytes in the archive (stream) as it was opened; -1 when not open.
    int64 getArchiveSize() const { return archiveSize; }

    // The hash that names a persistent cache folder: hash = (hash * 64 + c) mod 65535 over the text.
    static uint32 cacheHash(const ConstString& text);

protected:
    // The native file of an entry in the cache folder; null when the entry's names are not plain, the
    // cache folder cannot be made private, or the path is too long. With create, the folders on the way
    // are made.
    FNPath* makeCacheFile(FFileArchiveNode* node, bool create);
    void setRoot(FFileArchiveNode* node);
    void releaseStream();
    // Sets the hook up for an operation over total units and begins it: a power-of-ten scale that brings
    // the range within 32 bits, the cancel flag, an empty text and the range from 0 at 0. Nothing without
    // a hook.
    static void beginProgress(UProgressHook* progress, int64 total, uint8& cancel);
    // Ends what beginProgress began and takes the cancel flag back.
    static void endProgress(UProgressHook* progress);

    FPath* archivePath = nullptr;
    FStream* stream = nullptr;
    FFileArchiveNode* root = nullptr;
    FNPath* cacheFolder = nullptr;
    int32 options = 0;
    int64 archiveSize = -1;
    bool ownsStream = false;       // the stream was opened by the archive (through the native file system)
    FStream* fileStream = nullptr; // the archive file under a read buffer, closed natively

private:
    bool extractInto(FFileArchiveNode* folder, FNPath& target, UProgressHook* progress, uint8& cancel);
};

} // namespace Korvane
