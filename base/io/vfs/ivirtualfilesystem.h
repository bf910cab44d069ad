// The file-system interface that plug-in archive handlers give out, and its folder iterator.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IBStream;
class IPath;
class IVFileSystemIterator;

// A file system inside an archive, as a plug-in handler presents it. Paths come as the path objects'
// IPath interface; modes are the low four bits of the file system open-mode word (read, write, share
// read, share write). Every result is 0 for success and anything else for failure. The slot order is
// shared with modules built apart.
class IVirtualFileSystem : public FUnknown {
public:
    static constexpr FUID iid{0x135AEBF8, 0x047F4A51, 0x89CB706A, 0xC9075E52};

    // A stream on an existing entry, one reference for the caller.
    virtual tresult openStream(IPath* path, int32 mode, IBStream** stream) = 0;
    // 0 when the entry exists; the two further arguments are passed as null.
    virtual tresult exists(IPath* path, void* reserved1, void* reserved2) = 0;
    virtual tresult getFileSize(IPath* path, int64* size) = 0;
    // A new iterator over the folder's entries (one reference for the caller), or null.
    virtual IVFileSystemIterator* createIterator(uint8 option, IPath* folder) = 0;
    // A stream on a new or emptied entry, one reference for the caller.
    virtual tresult createStream(IPath* path, int32 mode, IBStream** stream) = 0;
    virtual tresult removeFile(IPath* path) = 0;
    virtual tresult rename(IPath* path, const char16* newName) = 0;
    virtual tresult move(IPath* source, IPath* target, bool updateSource) = 0;
    virtual tresult createFolder(IPath* path) = 0;

protected:
    ~IVirtualFileSystem() = default;
};

// Walks the entries of one folder of an IVirtualFileSystem.
class IVFileSystemIterator : public FUnknown {
public:
    static constexpr FUID iid{0x5F18C881, 0x06684519, 0xAE6F1024, 0x24A9018C};

    // 0 when the next entry was written into the path.
    virtual tresult next(IPath* path) = 0;
    // Back to the first entry.
    virtual tresult reset() = 0;

protected:
    ~IVFileSystemIterator() = default;
};

} // namespace Korvane
