// A change in a watched folder, and the interface of those who want to hear of it.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/io/paths/fnpath.h"

namespace Korvane {

// One reported change. Listeners read the members; the change holds a reference on each path it names.
class FileSystemChange : public CmObject {
public:
    KR_DECLARE_CLASS(FileSystemChange, CmObject)

    enum Kind : int32 { kAdded = 1, kRemoved = 2, kModified = 3, kRenamed = 4 };

    // Adds a reference on the folder and takes over the caller's references on path and oldPath.
    FileSystemChange(int32 kind, FPath* folder, FNPath* path, FNPath* oldPath) noexcept;
    FileSystemChange(const FileSystemChange&) = delete;
    FileSystemChange& operator=(const FileSystemChange&) = delete;
    ~FileSystemChange() override;

    // A change is not copied. Null.
    CmObject* clone() const override { return nullptr; }

    int32 kind;
    FPath* folder;   // the watched folder as it was registered
    FNPath* path;    // the item; for a rename its new path
    FNPath* oldPath; // for a rename the previous path (may be null); null for the other kinds
};

// Told of changes in the folders it registered with the file-system monitor, on the thread that delivers the
// messenger's messages. The monitor holds no reference on it: a listener removes its folders before it goes.
class IFileSystemListener {
public:
    virtual void fileSystemChanged(FileSystemChange* change) = 0;

protected:
    ~IFileSystemListener() = default;
};

} // namespace Korvane
