// The path family's generic member: a path kept as folder text, name and kind, with a file type.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/ipath.h"

namespace Korvane {

// A path kept as three parts: the folder text (ending with the separator when it is not empty; for a
// root path the root text itself, e.g. "/"), the name (the last component; empty for a root) and the
// kind. The full text is folder followed by name: the folder /a/b is the folder text "/a/" and the name
// "b", kind folder. Every path also carries a file type.
//
// FPath is the generic form (used for archive entries and texts that are not native paths); FNPath is
// the native path of the platform and FUrl the URL. All three share the virtual path operations below,
// in this order, and offer IPath as their second interface. Paths use '/' as their separator.
//
// A path object is a plain value holder without a lock: one thread at a time uses a given object.
class FPath : public CmObject, public IPath {
public:
    KR_DECLARE_CMOBJECT(FPath, CmObject)

    // Kinds of path (the type field).
    static constexpr int16 kFile = 0;
    static constexpr int16 kFolder = 1;
    static constexpr int16 kShortcut = 2;
    // A second folder kind: only stored paths and callers produce it; it behaves as a folder.
    static constexpr int16 kAlternateFolder = 3;
    // Only while the kind is being detected.
    static constexpr int16 kUndetermined = -1;

    // Bit of the flags word: the entry is hidden (set by the native folder iterator).
    static constexpr uint16 kHiddenFlag = 1;

    // The separator characters of the framework. Native paths use the Unix one.
    static constexpr char16 kUnixSeparatorChar = u'/';
    static constexpr char16 kWindowsSeparatorChar = u'\\';
    static constexpr char16 kNativeSeparatorChar = u'/';
    static const char16 kUnixSeparator[];    // "/"
    static const char16 kWindowsSeparator[]; // "\"
    static const char16 kNativeSeparator[];  // "/"

    // Empty, kind file.
    FPath() noexcept;
    // The texts stored unchanged (null means empty), empty file type, flags 0.
    FPath(const char16* name, const char16* folder, int16 type);
    // Name, file type, flags, kind and folder of the other.
    FPath(const FPath& other);
    // An empty path split from the text by FPath's own setPathAndType.
    FPath(const ConstString& text, int16 type);
    // Kind, full text and file type of the interface's path, set through IPath::setPath on this object
    // (so a native path asks the disk when the kind is unknown).
    explicit FPath(IPath* path);
    // The name inside the parent: the parent's folder text, then its name and a separator when the parent
    // is a folder.
    FPath(const ConstString& name, const FPath& parent, int16 type);
    ~FPath() override;

    // assign.
    FPath& operator=(const FPath& other);

    // FUnknown: the two IPath identifiers answer IPath; anything else as FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // ---- CmObject operations ----
    // The other is an FPath and compare answers 0.
    bool equals(const CmObject* other) const override;
    // Generic comparison of the full texts: -1 for null or a non-path. At the first difference a separator
    // sorts first, otherwise the higher character code is the greater; a proper prefix sorts first.
    int32 compare(const CmObject* other) const override;
    // h = (h * 64 + c) mod size over the characters of folder, then name (0 for size 0).
    uint32 hash(uint32 size) const override;
    // The generic path is not stored: both answer false.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    // ---- Path operations (slot order shared by FPath, FNPath and FUrl) ----
    virtual void setName(const ConstString& text);
    virtual const String& name() const;
    // The extension after the last dot (not at index 0): matched against the file type when it is set,
    // otherwise any text without a blank. False (result untouched) when there is none.
    virtual bool getExtension(String& result) const;
    // The name without extension and its dot; with onlyTypeExtension only the file type's own extension
    // is cut. Always true.
    virtual bool getNameWithoutExtension(String& result, bool onlyTypeExtension = false) const;
    // Numbered unique name; not supported by the generic path (false).
    virtual bool makeUniqueName();
    // Copies the Mac type and the five texts of the type.
    virtual void setFileType(const FFileType& type);
    // Appends the file type's extension (native paths); nothing here.
    virtual void applyFileTypeExtension(bool cutExtension);
    // From the name's extension alone: both extension texts of the type become it (lower case), or "???".
    virtual void determineFileType(bool mayReadFile);
    virtual bool isFile() const;
    // Kinds 1 and 3.
    virtual bool isFolder() const;
    virtual bool isShortcut() const;
    virtual bool isAlternateFolder() const;
    // The hidden flag is clear.
    virtual bool isVisible() const;
    // Goes one level down: the name (when not empty) joins the folder text, then the text becomes the name.
    virtual void descendTo(const ConstString& text, int16 type);
    // Becomes the path of its containing folder (kind folder); false at a root or without a separator.
    virtual bool makeFolderPath();
    // isRootText of the full text.
    virtual bool isRoot() const;
    // The folder text is empty or begins with the separator.
    virtual bool isAbsolute() const;
    // This path lies below the given folder path (never inside itself).
    virtual bool isInside(const FPath& container) const;
    virtual const String& folder() const;
    // The text, plus a separator when it is not empty and does not end with one.
    virtual void setFolder(const ConstString& text);
    // Folder followed by name; true.
    virtual bool getFullPath(String& result) const;
    // Generic split of the text at its last separator; true.
    virtual bool setPathAndType(const ConstString& text, int16 type);
    virtual bool isCaseSensitive() const;
    // The text is exactly one separator.
    virtual bool isRootText(const char16* text) const;

    // ---- IPath ----
    tresult getPath(char16* buffer) override;
    tresult setPath(const char16* text, int32 kind) override;
    tresult setName(const char16* text) override;
    tresult getName(char16* buffer) override;
    tresult getFolder(char16* buffer) override;
    tresult getType(int32* kind) override;
    tresult descend(const char16* name, int32 kind) override;
    tresult ascend() override;
    tresult getFileType(FileTypeInfo* info) override;
    tresult setFileType(const FileTypeInfo* info) override;
    tresult makeUnique() override;
    tresult clone(IPath** result) override;
    tresult addExtension(bool cut) override;
    tresult getExtension(char16* buffer) override;
    tresult getNameWithoutExtension(char16* buffer) override;

    using CmObject::clone;

    // ---- Non-virtual ----
    // Copies name, kind, file type, folder and flags.
    void assign(const FPath& other);
    // compare answers 0: the common equality test on paths.
    bool isEqual(const CmObject* other) const { return compare(other) == 0; }
    // The file type, filled in first: a folder's empty description becomes the translated "Directory";
    // any other path whose type is not set runs determineFileType (may read the file).
    const FFileType& getFileType();
    // The file type as it is, without determining it.
    const FFileType& peekFileType() const { return fileType; }
    int16 getType() const { return type; }
    void setType(int16 newType) { type = newType; }
    uint16 getFlags() const { return flags; }
    void setFlags(uint16 newFlags) { flags = newFlags; }
    void setHidden(bool hidden);
    // The full text as a new string.
    String getFullPathText() const;
    // Length of the full text.
    uint32 fullPathLength() const { return folderText.length() + nameText.length(); }
    // Character index of the full text (folder then name) without building it; 0 past the end.
    char16 fullPathCharAt(uint32 index) const;

protected:
    // Kind, full text and file type of another component's path, set through this object's IPath part.
    void assignFromInterface(IPath* path);
    // Extension rule: index of the first extension character in the name, or -1.
    int32 findExtension(bool matchType) const;
    // Assigns a text and keeps it in 16-bit form.
    static void setWide(String& target, const ConstString& text, int32 count = -1);

    String nameText;
    FFileType fileType;
    uint16 flags = 0;
    int16 type = kFile;
    String folderText;
};

// Generic comparison of two paths for sorted path lists: null sorts first (two nulls are equal); without
// caseSensitive the first differing characters are lower-cased before they are ordered.
int32 comparePaths(const FPath* a, const FPath* b, bool caseSensitive);
// Compares two texts over at most count characters (all when count is negative); a separator sorts first.
int32 comparePathTexts(const char16* a, const char16* b, int32 count);

} // namespace Korvane
