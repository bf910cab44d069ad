// Default bodies of the virtual file-system interface for file systems that offer only part of it.
#pragma once

#include "base/io/vfs/ivirtualfilesystem.h"

namespace Korvane {

// Every operation answers "not implemented"; createIterator gives no iterator. A file system overrides
// what it supports. Reference counting and queries stay with the deriving class.
class VirtualFileSystemDefaults : public IVirtualFileSystem {
public:
    tresult openStream(IPath*, int32, IBStream** stream) override {
        if (stream) *stream = nullptr;
        return E_NOTIMPL;
    }
    tresult exists(IPath*, void*, void*) override { return E_NOTIMPL; }
    tresult getFileSize(IPath*, int64*) override { return E_NOTIMPL; }
    IVFileSystemIterator* createIterator(uint8, IPath*) override { return nullptr; }
    tresult createStream(IPath*, int32, IBStream** stream) override {
        if (stream) *stream = nullptr;
        return E_NOTIMPL;
    }
    tresult removeFile(IPath*) override { return E_NOTIMPL; }
    tresult rename(IPath*, const char16*) override { return E_NOTIMPL; }
    tresult move(IPath*, IPath*, bool) override { return E_NOTIMPL; }
    tresult createFolder(IPath*) override { return E_NOTIMPL; }

protected:
    ~VirtualFileSystemDefaults() = default;
};

} // namespace Korvane
