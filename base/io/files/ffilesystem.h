// The file-system interface: the one way the system creates, opens, closes, deletes, renames, moves and
// copies files, makes and removes folders, asks for sizes, times and volume names and walks folders.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/io/files/ffileiterator.h"

namespace Korvane {

class CmTime;
class FPath;
class FStream;
class String;
class UProgressHook;

// Every concrete file system (native, archives, virtual and removable ones) derives from FFileSystem and
// answers the same virtual operations. The base does no input or output: each operation has a default
// answer (mostly "not done"), and two algorithms work through the virtual operations alone and so serve
// every file system: copyFile (between any two file systems, with progress and cancellation) and
// countFiles.
//
// Nothing throws: failures are null or false. Only createStream and openStream report a cause, through the
// optional error-code out-parameter. A null path is a failure everywhere.
//
// A stream from createStream or openStream carries one reference for the caller and goes back through
// closeStream of the same file system, never by releasing it alone.
class FFileSystem : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FFileSystem, CmObject)

    // Open-mode word of createStream and openStream; bits combine. Every file system receives the word
    // unchanged; archives pass it on to the native file system.
    enum OpenMode : int32 {
        kOpenRead = 1 << 0,
        kOpenWrite = 1 << 1,
        kShareRead = 1 << 2,  // other openers may read meanwhile
        kShareWrite = 1 << 3, // other openers may write meanwhile
        // With kOpenWrite: when the open or creation fails, the native file system makes the file (and,
        // when needed, its folder) writable and tries once more.
        kMakeWritable = 1 << 4,
        // openStream: unbuffered sector-aligned reads, write-through writes. createStream with kOpenWrite:
        // the volume's sector size is stored in the stream.
        kUnbuffered = 1 << 5,
        // openStream only: the file will be read from front to back.
        kSequentialScan = 1 << 6,
    };

    // Block size of copyFile.
    static constexpr int32 kCopyBlockSize = 65536;
    // Largest progress position a hook is given; larger copies scale their positions down.
    static constexpr int64 kMaxProgressValue = 2147483647;

    FFileSystem() noexcept = default;
    FFileSystem(const FFileSystem& other) noexcept = default;
    ~FFileSystem() override;

    // Operations, in this order; the comment gives the answer of this base class.

    // A new stream on a file that is created or emptied; null on failure (the platform's error code is
    // stored when errorCode is given). Null.
    virtual FStream* createStream(FPath* path, int32 mode, int32* errorCode = nullptr);
    // A new stream on an existing file; null when it does not exist or cannot be opened. Null.
    virtual FStream* openStream(FPath* path, int32 mode, int32* errorCode = nullptr);
    // Closes a stream this file system gave out and gives up its reference; true when closed. False.
    virtual bool closeStream(FStream* stream);
    // True when the file was deleted. False.
    virtual bool removeFile(FPath* path);
    // True when the file or folder exists. False.
    virtual bool exists(FPath* path);
    // Gives the file or folder a new name (a bare name stays in the same folder); true when it bears the
    // name now, and the path object then names the new place. False.
    virtual bool rename(FPath* path, const String& newName);
    // True when moved; fails when the target exists or the source does not. With updateSource the source
    // path object names the target afterwards. False.
    virtual bool move(FPath* source, FPath* target, bool updateSource);
    // The target path on success, null on failure. copyFile within this file system, without overwriting.
    virtual FPath* copy(FPath* source, FPath* target, UProgressHook* progress = nullptr, int32* errorCode = nullptr);
    // True when the folder exists afterwards (missing parents are created first). False.
    virtual bool createFolder(FPath* path);
    // True when the process's current folder was changed. False.
    virtual bool setCurrentFolder(FPath* path);
    // True when a volume name was appended to the string. False.
    virtual bool getVolumeName(FPath* path, String& volumeName);
    // True when the folder was deleted; recursive deletes its files and sub-folders first, and any
    // failure stops the whole operation. False.
    virtual bool removeFolder(FPath* path, bool recursive);
    // The last-write and creation times in local time; true when read. True, with both left untouched.
    virtual bool getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation);
    // Byte size of a stream this file system opened; 0 when it cannot be had. 0.
    virtual int64 getStreamSize(FStream* stream);
    // Byte size of the file; 0 when it cannot be had. 0.
    virtual int64 getFileSize(FPath* path);
    // Holds its place in the order; 0 in every file system. 0.
    virtual int32 reservedQuery();
    // Non-zero when the path lies inside an archive, as the file system that holds it says. 0.
    virtual int32 isInArchive(FPath* path);
    // Makes a name valid for this file system, in place; replacement 0 means '_'. True when the name had
    // to be changed. True.
    virtual bool makeValidName(String& name, char8 replacement, bool flag);
    // A new iterator over the folder's entries, owned by the caller; option is handed to the iterator
    // unchanged. Null when the folder cannot be walked. Null.
    virtual FFileIterator* newIterator(FPath* folder, uint8 option);
    // Number of entries in the folder: folders only when countFolders; sub-folders' entries too when
    // recursive; the sizes of the files counted are added to *totalSize when given. A folder that cannot
    // be walked counts 0.
    virtual int32 countFiles(FPath* folder, bool countFolders, bool recursive, int64* totalSize = nullptr);

    // Copies a file of this file system to a path of the target file system, in 64 KiB blocks. Fails when
    // the source does not exist or, without overwrite, when the target exists. With a progress hook
    // (used only when the source has at least one byte) the position is scaled to stay within 32 bits,
    // and a cancel request stops the copy. A failed or cancelled copy removes the target. Answers the
    // target path on success, null on failure.
    FPath* copyFile(FPath* source, FFileSystem* targetSystem, FPath* target, UProgressHook* progress, bool overwrite,
                    int32* errorCode);
};

} // namespace Korvane
