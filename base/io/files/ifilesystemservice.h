// The native file system as a reference-counted interface, for code that holds only interfaces, and the
// folder-walking companion service. Paths are passed as FUnknown pointers to path objects (FNPath; for
// the iterator service any FPath) and streams come back as IBStream. Texts are zero-terminated UTF-16.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IBStream;
class IPath;
class IString;
struct FileTypeInfo;

// Answers: kResultOk, kResultFalse (no, or not done), kInvalidArgument (a path argument that is not a
// native path object, a null out-pointer), kInternalError. The slot order is shared with code built apart
// and must not change. All three identifiers answer the interface and create it through the class
// registry.
class IFileSystemService : public FUnknown {
public:
    static constexpr FUID iid{0xD42DB561, 0xB599449C, 0xB01C8D1C, 0x0BD679D8};
    static constexpr FUID iid2{0x3A494FD7, 0x9DF24690, 0xBC74E831, 0x275E357D};
    static constexpr FUID iid3{0x4C6109D0, 0x23884B2D, 0x994C2303, 0xA915EA15};

    // Flags of fileDialogEx.
    enum DialogFlags : int32 {
        kOpenOneFile = 2,
        kSaveFile = 4,
    };

    // The stream of a new or emptied file (mode: the file system's open bits; only the low four are
    // used); the caller owns the stream's reference. kResultFalse (stream null) when none was made.
    virtual tresult createStream(FUnknown* path, int32 mode, IBStream** stream) = 0;
    // As createStream, opening an existing file.
    virtual tresult openStream(FUnknown* path, int32 mode, IBStream** stream) = 0;
    // Closes a framework stream.
    virtual tresult closeStream(FUnknown* stream) = 0;
    // Removes a file, or a folder with everything in it.
    virtual tresult remove(FUnknown* path) = 0;
    // kResultOk when the file or folder exists; the answer is stored too when result is given.
    virtual tresult exists(FUnknown* path, uint8* result) = 0;
    virtual tresult rename(FUnknown* path, const char16* newName) = 0;
    virtual tresult move(FUnknown* source, FUnknown* target, bool updateSource) = 0;
    // Replaces in place the characters a file name must not hold by '_' and trims white space.
    virtual tresult makeValidName(char16* text) = 0;
    // A new native file path (one reference for the caller) from a path text or a file URL.
    virtual tresult pathFromText(const char16* text, IPath** path) = 0;
    virtual tresult fileDialog(bool save, const char16* title, const FileTypeInfo* type, IPath** path) = 0;
    virtual tresult folderExists(FUnknown* path) = 0;
    virtual tresult createFolder(FUnknown* path) = 0;
    // The serial number of the volume that holds the path; 0 when it cannot be told.
    virtual tresult getVolumeSerial(FUnknown* path, uint32* serial) = 0;
    virtual tresult chooseFolder(const char16* title, FUnknown* startFolder, IPath** path) = 0;
    // which 0: the creation time, 1: the last-write time, into a CmTime object.
    virtual tresult getFileTime(FUnknown* path, int32 which, FUnknown* time) = 0;
    virtual tresult fileDialogEx(const char16* title, const FileTypeInfo* types, int32 count, int32 preferred,
                                 FUnknown* startFolder, int32 flags, FUnknown** result) = 0;
    // Bit 0: hidden; bit 1: not writable. kResultFalse when the path does not exist.
    virtual tresult getAttributes(FUnknown* path, uint32* attributes) = 0;
    // The MIME type / uniform type identifier of the path's file type as a new string object.
    virtual tresult getMimeType(FUnknown* path, IString** type) = 0;
    virtual tresult getUniformTypeId(FUnknown* path, IString** type) = 0;
};

// Walks one folder. The slot order is shared with code built apart and must not change.
class IFileIteratorService : public FUnknown {
public:
    static constexpr FUID iid{0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED};

    // Starts walking the folder (option: the native iterator's first option). kInternalError when no
    // iterator could be made.
    virtual tresult setFolder(FUnknown* folder, uint8 option) = 0;
    // The next entry (owned by the service until the next call) or null at the end or without a folder.
    virtual IPath* next() = 0;
    // Starts over; kNotInitialized (0x8000FFFF) before any folder was set.
    virtual tresult reset() = 0;

    static constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFF);
};

} // namespace Korvane
