// The interface of plug-in archive handlers: components that read archive files of their own format.
#pragma once

#include "base/io/vfs/ipluginbase.h"

namespace Korvane {

class IBStream;
class IVirtualFileSystem;
struct FileTypeInfo;

// Registered under the component category "VirtualFileSystem". Every result is 0 for success and
// anything else (the not-implemented code included) for failure. The slot order is shared with modules
// built apart.
class IArchiveHandler : public IPluginBase {
public:
    static constexpr FUID iid{0x296329B0, 0xCE4E4634, 0xB7CF71B3, 0x8C1E9FCF};

    // The kind of archive file the handler reads.
    virtual tresult getFileType(FileTypeInfo* info) = 0;
    // 0 when the handler supports the capability: "CanRead", "CanWrite" or "CanIterate".
    virtual tresult queryCapability(const char8* name) = 0;
    // A new file system over the archive file's stream (one reference for the caller), or null.
    virtual IVirtualFileSystem* createFileSystem(IBStream* archiveStream) = 0;

protected:
    ~IArchiveHandler() = default;
};

} // namespace Korvane
