// The platform's own file system behind the file-system interface.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/values/interfacepart.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/files/ifilesystemservice.h"

#include <string>

namespace Korvane {

class FFileType;
class FNPath;

// The native file system: files and folders of the platform's disks (POSIX: '/' separator and root,
// case-sensitive names, paths handed to the system as UTF-8). There is exactly one, made when the module
// is loaded and never deleted; every part of the system that holds a path and no file system uses it
// (FNFileSystem::instance).
//
// Paths are path objects: a native path (FNPath) is used as it is; other path objects have no native
// path and the operations answer null or false for them.
//
// Platform error codes are the system's error numbers; translateError turns them into the file system's
// own numbers (kError...).
//
// Attributes on this platform: a file is read-only when its owner has no write permission (a privileged
// process may write it all the same) and hidden when its name begins with '.'. Sharing bits of the
// open-mode word ask nothing of the system: files are never locked against other openers.
//
// Paths in a virtual-file-system location ("qevsound:", "fendrix:", "krf:", "vfs:", "archive:") go to the
// archive manager: the operations that read (openStream, exists, folderExists, getFileTimes, getFileSize,
// isInArchive, newIterator) are asked of the archive's file system with the entry path; archive entries
// are opened read-only and never unbuffered. Such a path fails when no archive holds it.
//
// The object takes no lock: apart from the default folder its operations change no state of it, and
// operations on different paths may run on different threads at the same time.
class FNFileSystem : public FFileSystem {
public:
    KR_DECLARE_CLASS(FNFileSystem, FFileSystem)

    // The file system's own error numbers.
    enum Error : int32 {
        kErrorNone = 0,
        kErrorGeneral = -2000,      // any other cause
        kErrorIo = -2001,           // the device failed to read or write
        kErrorNotFound = -2002,     // the file or a folder of its path is missing
        kErrorInvalidName = -2003,  // the name is not acceptable
        kErrorDiskFull = -2004,     // no space left
        kErrorReadOnly = -2005,     // the file or its file system is read-only
        kErrorAccessDenied = -2006, // permissions forbid it
    };

    // Kinds of change reported through notifyChange.
    enum ChangeKind : int32 {
        kChangeWritten = 1, // a folder was created or a written file was closed
        kChangeRemoved = 2, // a file was deleted
        kChangeRenamed = 4, // a file got a new name (the extra path is the old one)
    };

    // The process-wide native file system.
    static FNFileSystem& instance();

    FNFileSystem() noexcept;
    // The same default folder (a reference of its own) and a copy of the listener list.
    FNFileSystem(const FNFileSystem& other) noexcept;
    FNFileSystem& operator=(const FNFileSystem&) = delete;
    ~FNFileSystem() override;

    // Never deleted by its references: both answer 1.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    // The three service identifiers answer the service interface (IFileSystemService); anything else as
    // the file-system object.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    IFileSystemService* getService() { return &service; }

    // getMetaClass answers the FFileSystem record.
    // A new FNFileSystem with the same default folder.
    CmObject* clone() const override;

    // ---- FFileSystem ----
    // Creates the missing folders of the path, then creates or empties the file. With kOpenWrite and
    // kUnbuffered the volume's sector size is stored in the stream; the file is opened with ordinary
    // buffering. With kOpenWrite and kMakeWritable a read-only file is made writable and tried once more.
    FStream* createStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    // Opens an existing file; a folder answers null. kUnbuffered: reads bypass the system's cache (the
    // sector size is stored in the stream), writes go through to the medium. kSequentialScan is a hint.
    // A name spelt in decomposed Unicode is tried once more precomposed (the path then keeps that form).
    // With kOpenWrite and kMakeWritable a read-only file is made writable and tried once more.
    FStream* openStream(FPath* path, int32 mode, int32* errorCode = nullptr) override;
    // An FFileStream: closes its file (a writable one reports the change) and releases it. Any other
    // stream is released. True.
    bool closeStream(FStream* stream) override;
    // Deletes the file; when that fails and the file exists, it is made writable and tried once more.
    bool removeFile(FPath* path) override;
    // A file or folder of that path exists (with the precomposed retry).
    bool exists(FPath* path) override;
    // A bare name renames within the folder; an absolute path moves there. Never replaces an existing
    // file. The path object names the new place afterwards.
    bool rename(FPath* path, const String& newName) override;
    // Both must be native paths; fails when the target exists or the source does not.
    bool move(FPath* source, FPath* target, bool updateSource) override;
    // Copies a file, never onto an existing file. A target that is an existing folder receives the file
    // under the source's name (the answer is then a new path, one reference for the caller; otherwise the
    // answer is the target itself). The copy is written to a temporary beside the target and renamed to
    // the target when complete, so no half-written target is ever seen.
    FPath* copy(FPath* source, FPath* target, UProgressHook* progress = nullptr, int32* errorCode = nullptr) override;
    // Creates the folder (for a file path: the folder that holds it), outermost missing folder first.
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    // Removes the folder; recursive removes its content first, stopping at the first failure.
    bool removeFolder(FPath* path, bool recursive) override;
    // Last-write and creation time in local time. A time the system cannot give (a file system that does
    // not record creation) or that CmTime cannot hold leaves its out-parameter as it was.
    bool getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation) override;
    // An FFileStream's size (a failure is recorded in the stream); 0 for other streams.
    int64 getStreamSize(FStream* stream) override;
    // 0 when the file cannot be asked or is a folder.
    int64 getFileSize(FPath* path) override;
    // With trim, white space is cut from both ends (the answer is then true for any non-empty text). A
    // text longer than 260 characters is cut to 260. Every \ * ? / : < > | and " becomes the replacement
    // ('_' for 0). True when anything changed.
    bool makeValidName(String& name, char8 replacement, bool trim) override;
    // An archive path appends its archive's root text (scheme, separator, identifier) and answers true.
    bool getVolumeName(FPath* path, String& volumeName) override;
    // Paths in an archive: what the archive's file system answers; 0 for any other path.
    int32 isInArchive(FPath* path) override;
    // A native folder iterator (option as its first option, type detection on); the archive manager's
    // iterator for a folder inside an archive.
    FFileIterator* newIterator(FPath* folder, uint8 option) override;

    // ---- Native operations (slot order) ----

    // Creates below the target a folder for every folder below the source (files are not copied). A
    // target inside the source is not copied into itself. False when a folder's relation to the source
    // cannot be found or a folder cannot be created.
    virtual bool copyFolderStructure(FPath* source, FPath* target);
    // Copies the source's files into the target folder (never over existing files) and, while depth
    // allows (-1: unlimited, else the number of folder levels), its sub-folders. Shortcuts are skipped.
    // True when everything was copied.
    virtual bool copyFolderContents(FPath* source, FPath* target, int32 depth);
    // Removes every sub-folder tree that holds no file (the folder itself stays). True when nothing but
    // empty folders was found below the folder.
    virtual bool removeEmptySubfolders(FPath* folder);
    // The folder has no entry (hidden ones count).
    virtual bool isFolderEmpty(FPath* folder);
    // Moves the file or folder into the user's trash, from which the desktop can put it back. An entry on
    // another device than the trash is not moved (false), never deleted outright. Reports the change
    // (kChangeRemoved).
    virtual bool moveToRecycleBin(FPath* path);
    // Gives the path the file type and its extension, then renames the file on disk to the new name.
    virtual bool changeFileType(FPath* path, const FFileType& type);
    // The path is an existing folder (its type becomes folder; with the precomposed retry).
    virtual bool folderExists(FPath* path);
    // Adds to the result (new FNPath objects, one reference each) every entry below the folder whose name
    // is the name exactly; folders are searched after the folder's own entries, in the order found.
    // Shortcuts and links are not searched. The pending-work handler runs between folders. True when the
    // result holds anything.
    virtual bool findFiles(const String& name, FPath* folder, CmContainer& result);
    // Gives the path the letter case of the first entry of its folder whose name equals the path's name
    // without regard to case. False when there is none.
    virtual bool matchNameCase(FPath* path);

    // ---- Volumes ----
    // A volume is a mounted file system as the system's mount table lists it; its root is its mount point
    // (a folder path). Kinds of volume, one bit each so that masks select several:
    enum DriveKind : int32 {
        kDriveUnrecognised = 0, // pseudo file systems and anything not known
        kDriveFixed = 2,        // "Harddisk"
        kDriveRemovable = 4,    // "Removable Drive"
        kDriveCompactDisc = 8,  // "Compact Disc"
        kDriveRam = 16,         // a file system in memory
        kDriveNetwork = 32,     // "Network Drive"
        kDriveArchive = 64,     // a path inside an archive
    };
    // Mask of getVolumes that selects the volumes of kind 0 (alone, not combined with other bits).
    static constexpr uint32 kUnrecognisedDrivesMask = 0x80000000u;

    // The file's size as text: "%.3f %s" with the size in the largest unit up to largestUnit (1 bytes, 2
    // KB, 3 MB, 4 GB; 0 or anything above 4 means up to GB) that leaves a number above 1024 no more. False
    // for an empty or missing file.
    virtual bool getFileSizeText(FPath* path, String& text, int32 largestUnit);
    // Adds an object that is told of volumes being mounted ("VolMount") and unmounted ("VolUnmount"):
    // each gets its own copy of the message, posted through the process's messenger, with the volume's
    // root folder as the object attribute "kRootPath". Only volumes of a recognised kind are announced.
    // The list holds a reference to each listener. While the list is not empty, a watcher thread follows
    // the mount table; the first listener starts it, removing the last one stops it.
    virtual bool addVolumeListener(CmObject* listener);
    virtual bool removeVolumeListener(CmObject* listener);
    // Adds a new folder FNPath for the root of every volume whose kind has a bit of the mask (with the
    // mask kUnrecognisedDrivesMask alone: every volume of kind 0); with kDriveArchive in the mask the
    // mounted archives' roots come first. False when the mount table cannot be read.
    virtual bool getVolumes(CmContainer& result, uint32 mask);
    // kDriveArchive for a path inside an archive; else the kind of the volume that holds the path; 0 when
    // the path has no native text or does not exist.
    virtual int32 getDriveKind(FPath* path);
    // "Harddisk", "Removable Drive", "Compact Disc", "Network Drive" for those kinds; null for others.
    virtual const char16* getDriveKindName(int32 kind);
    // A new path (the caller owns it): a copy of the path made into its containing folder until it is a
    // root.
    virtual FPath* getRootFolder(FPath* path);
    // The bytes free for the caller on the volume of the path and (when totalBytes is given) the volume's
    // size. A path inside an archive: 0 free bytes and true. False when the system cannot tell.
    virtual bool getFreeSpace(FPath* path, int64& freeBytes, int64* totalBytes);
    // False for a path inside an archive, without a native text, whose attributes cannot be read or that
    // is read-only; false too on a volume mounted read-only, on a compact disc and on an unrecognised
    // volume. True otherwise.
    virtual bool isWritable(FPath* path);
    // Clears (writable) or sets the read-only attribute. False when nothing changed or it failed. When
    // clearing fails, the containing folder is made writable first and the change tried once more.
    virtual bool setWritable(FPath* path, bool writable);
    // True for null; for a path inside an archive, its hidden flag; for a native path, whether its name
    // marks it hidden (true for an empty text); false for other paths.
    virtual bool isHidden(FPath* path);
    // A stream for a URL (an FUrl) through its URL handler, with one reference for the caller; null for
    // other paths and when no handler takes it.
    virtual FStream* openUrlStream(FPath* url);
    // True.
    virtual bool reservedCheck();
    // False for a text longer than two characters that begins with ".."; otherwise true for an archive
    // path or when the full text begins with '/'.
    virtual bool isAbsolutePath(const FPath* path);
    // Null is false; an archive path is a root when it is an archive's root text; an empty text and "/"
    // are roots.
    virtual bool isRootText(const char16* text);
    // Whether the path may be read as a plain file: false only for paths of virtual file systems that
    // must not be.
    virtual bool isPlainFilePath(FPath* path);
    // Called after changes (kinds above; extra is the old path of a rename). Does nothing here.
    virtual void notifyChange(int32 kind, FPath* path, FPath* extra);

    // ---- Shortcuts and the desktop ----
    // Shortcuts are symbolic links on this platform. A new shortcut is named after the location with
    // ".lnk" appended, numbered when that name is taken (an existing file is never replaced), and points
    // to the target's full text. False when the target has no native text or the link cannot be made.
    bool createShortcut(FPath* target, FPath* location);
    // When the path is a symbolic link (named with ".lnk" or not), the path is set to the link's target
    // (made absolute against the link's folder, file type cleared) and the answer is true. Any other path
    // answers false and stays as it is.
    bool resolveShortcut(FPath* path);
    // Links of a second kind besides shortcuts: there are none here (false).
    bool isLinkFile(FPath* path);
    // Opens the path's full text with the program, or without one (null or empty) with the application
    // the desktop chooses. The program gets the text as its one argument; nothing goes through a command
    // interpreter. True when the program was started.
    bool shellOpen(const String* program, FPath* path);
    // Opens a text (a path or an address) with the application the desktop chooses.
    bool shellOpenDocument(const String& text);
    // Shows an existing path in the desktop's file browser: a folder is opened, a file's folder is opened.
    // Nothing happens for a path that does not exist. True when the browser was started.
    bool showInFileBrowser(FPath* path);

    // The application's step that handles its pending events and work once; findFiles calls it between
    // folders so that a long search does not block the user interface. None until the application sets
    // one.
    using PendingWorkHandler = void (*)();
    static void setPendingWorkHandler(PendingWorkHandler handler);

    // ---- Services for the path family and the file stream ----
    // The native path of a path object, with a reference for the caller: a native path itself; null for
    // any other.
    static FNPath* getNativePath(FPath* path);
    // The full text of a native path as the system takes it (UTF-8); false for an empty text.
    static bool getNativeText(const FPath& path, std::string& text);
    // Replaces in a folder text the characters that folder names of this system must not hold: every
    // ? * \ " < > | and : becomes the replacement or, for 0, '?' becomes 'S', '*' becomes 'x' and the
    // others '_'. The separator stays. True when anything was replaced.
    static bool checkFolderText(String& text, char16 replacement);
    // Sets an undetermined type (-1) of a path from the disk: folder or file, left undetermined when the
    // path cannot be asked. False for an empty native text; a known type answers true at once.
    bool detectPathType(FPath* path);
    // The root text of a path's volume ("/"); false for an empty native text.
    bool getRootText(const FPath& path, String& root);
    // The file system's error number of a platform code.
    static int32 translateError(int32 platformCode);
    // Appends the system's message for a platform code ("No error occurred." for 0).
    static void getErrorText(int32 platformCode, String& text);

    // The number of the physical disk that holds the path's volume, in decimal (volumes of one disk share
    // it). False, and the text unchanged, for volumes without a disk (memory, network, pseudo file
    // systems) and for paths that do not exist.
    bool getDiskNumber(FPath* path, String& text);
    // The volume's own name for the path: its label (first character as it is, the rest in lower case),
    // else the display name of its kind. Used by getVolumeName.
    bool getNativeVolumeName(FPath* path, String& name);
    // Posts a copy of a message named name, carrying a copy of root (may be null) as "kRootPath", to
    // every volume listener. The watcher calls it for each change.
    void announceVolumeChange(const char8* name, FPath* root);

    // The key under which the default folder is kept in the "Default Paths" preferences group: a start-up
    // procedure ("FNFileSystem", priority 50) loads it after the preferences are loaded and stores it
    // before they are saved.
    static constexpr const char8* kGlobalDefaultKey = "Global Default";

    // The folder that file dialogs start in (no new reference).
    FNPath* getDefaultFolder() const { return defaultFolder; }

private:
    // Opens or creates the file of a native path into a new stream.
    FStream* openNative(FNPath& path, int32 mode, bool create, int32* errorCode);
    // A precomposed form of the native text differs from it: replaces it and answers true.
    static bool precomposedText(const FPath& path, String& text);

    // The service interface: operations on the file system through interface pointers.
    class ServicePart : public InterfacePart<IFileSystemService, FNFileSystem> {
    public:
        using InterfacePart::InterfacePart;
        tresult createStream(FUnknown* path, int32 mode, IBStream** stream) override;
        tresult openStream(FUnknown* path, int32 mode, IBStream** stream) override;
        tresult closeStream(FUnknown* stream) override;
        tresult remove(FUnknown* path) override;
        tresult exists(FUnknown* path, uint8* result) override;
        tresult rename(FUnknown* path, const char16* newName) override;
        tresult move(FUnknown* source, FUnknown* target, bool updateSource) override;
        tresult makeValidName(char16* text) override;
        tresult pathFromText(const char16* text, IPath** path) override;
        tresult fileDialog(bool save, const char16* title, const FileTypeInfo* type, IPath** path) override;
        tresult folderExists(FUnknown* path) override;
        tresult createFolder(FUnknown* path) override;
        tresult getVolumeSerial(FUnknown* path, uint32* serial) override;
        tresult chooseFolder(const char16* title, FUnknown* startFolder, IPath** path) override;
        tresult getFileTime(FUnknown* path, int32 which, FUnknown* time) override;
        tresult fileDialogEx(const char16* title, const FileTypeInfo* types, int32 count, int32 preferred,
                             FUnknown* startFolder, int32 flags, FUnknown** result) override;
        tresult getAttributes(FUnknown* path, uint32* attributes) override;
        tresult getMimeType(FUnknown* path, IString** type) override;
        tresult getUniformTypeId(FUnknown* path, IString** type) override;
    };

    ServicePart service{*this};
    FNPath* defaultFolder = nullptr;
    CmLinkedList volumeListeners; // owning: one reference per listener
};

} // namespace Korvane
