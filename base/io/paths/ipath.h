// The path component interface: path objects as they cross component boundaries.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

struct FileTypeInfo;

// A path behind fixed-size caller buffers and result codes (0 success, 1 nothing to give). Texts are
// zero-terminated UTF-16 buffers the caller supplies; the buffers of getPath, getName, getFolder and
// getNameWithoutExtension are written without a length limit, so callers hand buffers large enough for a
// full path. Kinds: 0 file, 1 folder, 2 shortcut, 3 second folder kind; operations that take a kind turn
// any other value into 0.
//
// The slot order is shared with modules built apart and must not change.
class IPath : public FUnknown {
public:
    // Either identifier answers the same interface.
    static constexpr FUID iid{0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1};
    static constexpr FUID iid2{0xABB7F02D, 0xFB4C40CC, 0x818F7450, 0x366BE173};
    // Class identifier that creates a native path copied from the application's data folder.
    static constexpr FUID applicationFolderClassId{0xD4AD0E4B, 0x47794433, 0xB867CFBC, 0x43DD79C4};

    // The full text (folder then name).
    virtual tresult getPath(char16* buffer) = 0;
    // Sets text and kind. A native path given a negative kind takes the kind from the disk.
    virtual tresult setPath(const char16* text, int32 kind) = 0;
    virtual tresult setName(const char16* text) = 0;
    virtual tresult getName(char16* buffer) = 0;
    virtual tresult getFolder(char16* buffer) = 0;
    // 0 file, 1 folder (either folder kind), 2 shortcut; anything else leaves the value untouched.
    virtual tresult getType(int32* kind) = 0;
    // Goes one level down into the named entry.
    virtual tresult descend(const char16* name, int32 kind) = 0;
    // Goes up to the containing folder.
    virtual tresult ascend() = 0;
    // The file type, determined first when it is not set yet.
    virtual tresult getFileType(FileTypeInfo* info) = 0;
    virtual tresult setFileType(const FileTypeInfo* info) = 0;
    // Renames the path to a numbered name that does not exist yet.
    virtual tresult makeUnique() = 0;
    // A new copy (one reference for the caller), or null.
    virtual tresult clone(IPath** result) = 0;
    // Appends the file type's extension; with cut the present extension is removed first.
    virtual tresult addExtension(bool cut) = 0;
    // The extension when it has fewer than 32 characters (0); otherwise 1 and the buffer untouched.
    virtual tresult getExtension(char16* buffer) = 0;
    virtual tresult getNameWithoutExtension(char16* buffer) = 0;

protected:
    ~IPath() = default;
};

} // namespace Korvane
