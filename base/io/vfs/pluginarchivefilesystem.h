// The file system over an archive file that a plug-in archive handler reads.
#pragma once

#include "base/core/object/iptr.h"
#include "base/io/vfs/fremovablefilesystem.h"
#include "base/io/vfs/ivirtualfilesystem.h"

namespace Korvane {

class FNPath;

// Forwards each file-system operation to the handler's IVirtualFileSystem, as far as the handler's
// capabilities allow; the handler's result codes are not passed on. Streams come out as
// FPluginStreamProxy objects that keep this file system alive and counted as busy. It has no class name
// of its own (it answers "FRemovableFileSystem") and cannot be cloned.
class PluginArchiveFileSystem : public FRemovableFileSystem {
public:
    // Capability flags.
    enum Capability : int32 {
        kCanRead = 1,
        kCanWrite = 2,
        kCanIterate = 4,
    };

    // Component category of plug-in archive handlers.
    static constexpr const char8* kCategory = "VirtualFileSystem";

    // Takes references on the handler's file system, its component instance and the archive stream, and
    // reads the handler's capabilities; kCanWrite only when writable (the archive file is open for
    // writing).
    PluginArchiveFileSystem(IVirtualFileSystem* fileSystem, FUnknown* plugin, FStream* archiveStream, bool writable);
    PluginArchiveFileSystem(const PluginArchiveFileSystem&) = delete;
    PluginArchiveFileSystem& operator=(const PluginArchiveFileSystem&) = delete;
    // Releases the handler's file system, then the archive stream, then the component instance.
    ~PluginArchiveFileSystem() override;

    // Null: see the class comment.
    CmObject* clone() const override;

    // A new plug-in archive file system for the archive file (one reference for the caller), made by the
    // first registered handler whose file type matches the file's; null when none matches or the one that
    // matches fails. The handler is started with the given context.
    static PluginArchiveFileSystem* create(FNPath* archiveFile, FUnknown* hostContext = nullptr);
    // Installs create, the archive-folder iterator and the idle check as the archive manager's plug-in
    // archive services. Called at start-up; calling it again installs the same services.
    static void installServices();

    int32 getCapabilities() const { return capabilities; }

    // ---- FFileSystem ----
    FStream* createStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    FStream* openStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    bool closeStream(FStream* stream) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool rename(FPath* path, const String& newName) override;
    bool move(FPath* source, FPath* target, bool updateSource) override;
    FPath* copy(FPath* source, FPath* target, UProgressHook* progress = nullptr, int32* errorCode = nullptr) override;
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    bool getVolumeName(FPath* path, String& volumeName) override;
    bool removeFolder(FPath* path, bool recursive) override;
    bool getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation) override;
    // -1.
    int64 getStreamSize(FStream* stream) override;
    // -1 without kCanRead; the handler's size, or 0 when it gives none.
    int64 getFileSize(FPath* path) override;
    int32 reservedQuery() override;
    // 1.
    int32 isInArchive(FPath* path) override;
    bool makeValidName(String& name, char8 replacement, bool flag) override;
    FFileIterator* newIterator(FPath* folder, uint8 option) override;
    // -1.
    int32 countFiles(FPath* folder, bool countFolders, bool recursive, int64* totalSize = nullptr) override;

    // ---- FRemovableFileSystem ----
    // Tells the handler's component to terminate.
    void terminate() override;

private:
    bool can(int32 capability) const { return (capabilities & capability) != 0; }
    FStream* makeProxy(tresult result, IBStream* stream);

    IPtr<IVirtualFileSystem> fileSystem;
    IPtr<FUnknown> plugin;
    IPtr<FStream> archiveStream;
    int32 capabilities = 0;
};

// The creation entry of the archive manager for "vfs" paths: PluginArchiveFileSystem::create.
PluginArchiveFileSystem* createPluginArchiveFileSystem(FNPath* archiveFile);

} // namespace Korvane
