// A file system that puts a folder or an archive file at a virtual place, and the list of archive
// handlers that make file systems for archive files.
#pragma once

#include "base/io/files/ffileiterator.h"
#include "base/io/files/ffilesystem.h"

namespace Korvane {

class FFileType;
class FNPath;

// Makes a file system for an archive file (one reference for the caller), or null.
using VfsCreateFunction = FFileSystem* (*)(FNPath* archiveFile);

// One registered archive handler: the file type it opens and the function that makes its file system.
class FVfsHandler : public CmObject {
public:
    KR_DECLARE_CLASS(FVfsHandler, CmObject)

    FVfsHandler(const FFileType* fileType, VfsCreateFunction createFileSystem) noexcept
        : fileType(fileType), createFileSystem(createFileSystem) {}
    CmObject* clone() const override { return new FVfsHandler(*this); }

    const FFileType* fileType; // process-lifetime record, not counted
    VfsCreateFunction createFileSystem;
};

// Registers a handler for an archive file type; handlers are asked in registration order and the first
// one whose file type matches makes the file system.
bool registerVfsHandler(const FFileType* fileType, VfsCreateFunction createFileSystem);
// Empties the handler list (for the tests).
void clearVfsHandlers();

// Forwards every operation to a target file system: the native file system rooted at a mounted folder,
// or the file system an archive handler made for an archive file. Paths given to it are relative to the
// mount ("/Drums/Kick.wav"); toTargetPath turns them into the target's terms. A path whose ".." steps
// would leave the mounted folder is refused. Without a target every operation answers "not done".
// Writing needs the write permission (flags bit value 2).
class FVFileSystem : public FFileSystem {
public:
    KR_DECLARE_CLASS(FVFileSystem, FFileSystem)

    static constexpr int32 kReadOnly = 1;
    static constexpr int32 kReadWrite = 3;
    static constexpr int32 kWritePermission = 2;

    // Mounts the native path: a folder through the native file system, a file through the first archive
    // handler registered for its file type.
    FVFileSystem(FPath* path, bool readOnly);
    // Takes over the caller's reference on the target (none for the native file system).
    FVFileSystem(FFileSystem* target, bool readOnly);
    FVFileSystem(const FVFileSystem& other);
    FVFileSystem& operator=(const FVFileSystem&) = delete;
    ~FVFileSystem() override;

    CmObject* clone() const override;

    // ---- FFileSystem ----
    FStream* createStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    FStream* openStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    bool closeStream(FStream* stream) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool rename(FPath* path, const String& newName) override;
    bool move(FPath* source, FPath* target, bool updateSource) override;
    // Answers the caller's target path object on success.
    FPath* copy(FPath* source, FPath* target, UProgressHook* progress = nullptr, int32* errorCode = nullptr) override;
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    bool getVolumeName(FPath* path, String& volumeName) override;
    bool removeFolder(FPath* path, bool recursive) override;
    bool getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation) override;
    int64 getStreamSize(FStream* stream) override;
    int64 getFileSize(FPath* path) override;
    bool makeValidName(String& name, char8 replacement, bool flag) override;
    // A new FVFileIterator when the folder exists.
    FFileIterator* newIterator(FPath* folder, uint8 option) override;

    // ---- Own operations (slot order) ----
    virtual bool hasTarget() const;
    virtual void setWritable(bool writable);
    // A new path in the target's terms, or null (no path, or ".." steps leaving the mount).
    virtual FPath* toTargetPath(FPath* path);
    // A new path relative to the mount.
    virtual FPath* toVirtualPath(FPath* targetPath);

    FFileSystem* getTarget() const { return target; }
    FPath* getMountSource() const { return mountSource; }
    FNPath* getBaseFolder() const { return baseFolder; }
    int32 getFlags() const { return flags; }

private:
    bool canWrite() const { return target && (flags & kWritePermission) != 0; }
    // The stream's own path object is held for the time a native file stream is open.
    void holdStreamPath(FStream* stream, bool hold);

    FPath* mountSource = nullptr;
    FFileSystem* target = nullptr;
    bool targetIsNative = false;
    FNPath* baseFolder = nullptr;
    int32 flags = kReadOnly;
};

// Walks a folder of an FVFileSystem, answering paths relative to the mount.
class FVFileIterator : public FFileIterator {
public:
    KR_DECLARE_CLASS(FVFileIterator, FFileIterator)

    FVFileIterator(FVFileSystem* fileSystem, FPath* folder, uint8 option);
    ~FVFileIterator() override;

    FPath* current() override;
    FPath* next() override;
    void reset() override;

private:
    FVFileSystem* fileSystem;
    FFileIterator* inner = nullptr;
    FPath* currentPath = nullptr;
    FPath* targetFolder = nullptr;
};

// Copies every entry of a folder of one file system to the same path in another, overwriting; stops at
// the first failure. True when every entry was copied.
bool copyFolderContents(FFileSystem* source, FPath* folder, FFileSystem* target, UProgressHook* progress);

} // namespace Korvane
