// The native path of the platform's file system.
#pragma once

#include "base/io/paths/fpath.h"

namespace Korvane {

// A native (POSIX) path: '/' separator, '/' root, compared case-sensitively, crossing to the OS as UTF-8.
// The texts of the archive layer ("qevsound://ABCD/Drums/Kick.wav", "vfs:...", "archive:...") are kept as
// they stand and split at '/' like any other native text; the native file system judges their roots.
//
// Paths stored by the Windows version of this system (backslashes, drive letters) are converted where
// they are read as native paths: the binary record, the attribute form and setStoredPath
// (see convertStoredText).
class FNPath : public FPath {
public:
    KR_DECLARE_CMOBJECT(FNPath, FPath)

    // The application's special folders.
    enum class SpecialFolder : int32 {
        ApplicationData = 1, // the application's own folder below the user's data folder
        Temporary = 2,       // the temporary folder
        Module = 3,          // the folder that holds the module
        System = 4,          // the system's shared data folder
    };

    // Buffer size of copyFullPath, in characters.
    static constexpr int32 kMaxPathLength = 260;

    // Empty texts, the given kind.
    explicit FNPath(int16 type = kFile) noexcept;
    // The kind, then setPath with the text.
    FNPath(const ConstString& text, int16 type);
    // The name inside the folder path: its folder text, its name and a separator, then the name.
    FNPath(const ConstString& name, const FPath& folderPath, int16 type);
    // The name inside one of the application's special folders, optionally below a sub-folder. With
    // create, missing folders are made (a failed creation stops there with the folder text built so
    // far); without it a missing special folder keeps its text and the sub-folder is not appended.
    FNPath(const ConstString& name, SpecialFolder kind, int16 type, const char16* subFolder = nullptr,
           bool create = false);
    // Name, kind, flags, size hint, file type and folder of the other.
    FNPath(const FNPath& other);
    // As FPath's constructor from an interface.
    explicit FNPath(IPath* path);
    // The target as seen from the base folder (makeRelative on an empty path).
    FNPath(const FPath* base, const FPath* target);
    ~FNPath() override;

    FNPath& operator=(const FNPath& other);

    // ---- CmObject operations ----
    // The same object, or the other is an FNPath and compare answers 0.
    bool equals(const CmObject* other) const override;
    // -1 when the other is not an FNPath; otherwise the folder texts, then the names (case-sensitive).
    int32 compare(const CmObject* other) const override;
    // Binary path record: name, file type, path kind 1, kind, folder text. read always answers true.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // "Name", "Path", "Type", "FileType"; restoring also honours "PathType".
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // ---- Path operations answered natively ----
    // Tries name-01.ext, name-02.ext ... until the path does not exist.
    bool makeUniqueName() override;
    void applyFileTypeExtension(bool cutExtension) override;

    // The "Default Paths" group of the main preferences store (keys chosen by the caller, values full path
    // texts). loadDefault: when the group has a text for the key, its name, file type and folder become
    // this path's (which keeps its own type and flags); false when there is none. storeDefault: the key's
    // value becomes this path's full text; nothing for a null or empty key.
    bool loadDefault(const char8* key);
    void storeDefault(const char8* key) const;
    static constexpr const char8* kDefaultPathsGroup = "Default Paths";
    // From the type registry by extension and, with mayReadFile, from the file's first bytes.
    void determineFileType(bool mayReadFile) override;
    // The kind, then setPath.
    bool setPathAndType(const ConstString& text, int16 type) override;
    // The native file system's isAbsolutePath.
    bool isAbsolute() const override;
    bool isCaseSensitive() const override;
    // The native file system's isRootText.
    bool isRootText(const char16* text) const override;

    // ---- Native additions (slot order) ----
    // Replaces the characters the file system does not take in the name (and, for the folder text, the
    // ones the folder check refuses) by the replacement character; true.
    virtual bool makeValidName(char16 replacement);
    // The size the folder iterator saw (low 32 bits), 0 when none was seen.
    virtual int32 sizeHint() const;
    // Writes folder then name into a buffer of kMaxPathLength characters and answers the name's text
    // there; a full text of kMaxPathLength characters or more writes an empty text and answers null.
    virtual const char16* copyFullPath(char16* buffer) const;
    // The native parser: splits the text into folder and name; the kind stays as it was (a root becomes
    // a folder). A null text changes nothing.
    virtual void setPath(const ConstString& text);

    using FPath::setPath;

    // ---- Non-virtual ----
    // Copies name, kind, file type and folder; flags and size hint stay.
    void assign(const FPath& other);
    // This path becomes the target as seen from the base folder, with ".." steps first; a target with no
    // ancestor in common with the base stays absolute. False for null or unsuitable arguments.
    bool makeRelative(const FPath* base, const FPath* target);
    // makeRelative with the base and this path when this path is absolute; else false.
    bool makeRelativeTo(const FPath* base);
    // A relative path becomes absolute against the base folder; false when it is absolute already. ".."
    // steps stop at the root: they never climb above it.
    bool makeAbsolute(const FPath* base);
    // Number of leading "../" groups of the folder text.
    int32 countParentSteps() const;

    void setSizeHint(int32 size) { sizeHintValue = size; }
    // The kind from the disk: folder for an existing folder, file for anything else.
    void detectKindOnDisk();

    // setPath for a text read from stored data, which may be in Windows form: see convertStoredText.
    void setStoredPath(const ConstString& text);
    // Turns a path text in Windows form into native form, in place: every backslash becomes '/', and a
    // leading drive letter with its colon is dropped ("C:\a\b.txt" becomes "/a/b.txt", "C:" becomes "/",
    // a drive-relative "C:a" becomes "a"). The archive layer's URL texts keep their scheme. Texts without
    // backslashes or a drive are left unchanged.
    static void convertStoredText(String& text);

    // The application's special folder of the kind (a folder path). Filled on first use from the
    // platform (the XDG folders and $TMPDIR) unless the application set it first.
    static FNPath getSpecialFolder(SpecialFolder kind);
    // The application sets its folders at start-up.
    static void setSpecialFolder(SpecialFolder kind, const FPath& folderPath);

protected:
    int32 sizeHintValue = -1;
};

} // namespace Korvane
