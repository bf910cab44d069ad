// The generic path: text model, separators, names and extensions, comparison, IPath.

#include "base/io/paths/fpath.h"

#include "base/io/paths/fnpath.h"
#include "base/io/paths/pathtexts.h"

#include <cstring>
#include <memory>
#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FPath, CmObject)

const char16 FPath::kUnixSeparator[] = u"/";
const char16 FPath::kWindowsSeparator[] = u"\\";
const char16 FPath::kNativeSeparator[] = u"/";

namespace {

constexpr char16 kSep = FPath::kNativeSeparatorChar;

// Longest extension IPath::getExtension hands out, terminator excluded.
constexpr uint32 kMaxInterfaceExtension = 31;

// Size of the buffer a path's text is fetched into from another component's IPath. That interface writes
// without a limit; this is well beyond any path the system's file systems accept.
constexpr size_t kInterfaceTextBuffer = 32768;

bool endsWithSeparator(const String& text) {
    uint32 n = text.length();
    return n > 0 && text.getChar16(n - 1) == kSep;
}

// Writes a text and its terminator into a caller's buffer.
void copyOut(const String& text, char16* buffer) {
    uint32 n = text.length();
    for (uint32 i = 0; i < n; ++i)
        buffer[i] = text.getChar16(i);
    buffer[n] = 0;
}

// Orders two differing characters: a separator sorts before anything else.
int32 orderDifferent(char16 a, char16 b) {
    if (a == kSep) return -1;
    if (b == kSep) return 1;
    return a < b ? -1 : 1;
}

// Kinds 0 to 3 stay; any other becomes a file.
int16 normalizedKind(int32 kind) {
    return (kind >= 0 && kind <= 3) ? static_cast<int16>(kind) : FPath::kFile;
}

} // namespace

// ---- Construction ----

FPath::FPath() noexcept = default;

FPath::FPath(const char16* name, const char16* folder, int16 type) : type(type) {
    if (name) setWide(nameText, ConstString(name));
    if (folder) setWide(folderText, ConstString(folder));
}

FPath::FPath(const FPath& other)
    : CmObject(other), IPath(), nameText(other.nameText), fileType(other.fileType), flags(other.flags),
      type(other.type), folderText(other.folderText) {}

FPath::FPath(const ConstString& text, int16 type) {
    FPath::setPathAndType(text, type);
}

FPath::FPath(IPath* path) {
    assignFromInterface(path);
}

FPath::FPath(const ConstString& name, const FPath& parent, int16 type) : type(type) {
    setWide(nameText, name);
    folderText.assign(parent.folderText);
    if (parent.isFolder()) {
        // A root's folder text ends with the separator already and has no name to add.
        if (!parent.nameText.isEmpty()) {
            folderText.append(parent.nameText);
            folderText.appendCharWide(kSep);
        } else if (!folderText.isEmpty() && !endsWithSeparator(folderText)) {
            folderText.appendCharWide(kSep);
        }
    }
}

FPath::~FPath() = default;

FPath& FPath::operator=(const FPath& other) {
    if (this != &other) assign(other);
    return *this;
}

void FPath::assign(const FPath& other) {
    if (this == &other) return;
    nameText.assign(other.nameText);
    type = other.type;
    fileType.assign(other.fileType);
    folderText.assign(other.folderText);
    flags = other.flags;
}

void FPath::assignFromInterface(IPath* path) {
    if (!path) return;
    int32 kind = kFile;
    path->getType(&kind);
    std::unique_ptr<char16[]> text(new (std::nothrow) char16[kInterfaceTextBuffer]);
    if (!text) return;
    text[0] = 0;
    path->getPath(text.get());
    text[kInterfaceTextBuffer - 1] = 0;
    // The object's own IPath operation: a native path given an unknown kind asks the disk.
    setPath(text.get(), kind);
    FileTypeInfo info;
    path->getFileType(&info);
    setFileType(&info);
}

void FPath::setWide(String& target, const ConstString& text, int32 count) {
    target.assign(text, count);
    if (!target.isWide()) target.toWideString(0);
}

tresult FPath::queryInterface(const TUID queryIid, void** obj) {
    if (obj && (iidEqual(queryIid, IPath::iid.toTUID()) || iidEqual(queryIid, IPath::iid2.toTUID()))) {
        addRef();
        *obj = static_cast<IPath*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

// ---- CmObject ----

bool FPath::equals(const CmObject* other) const {
    return other && other->isTypeOf("FPath", true) && compare(other) == 0;
}

int32 FPath::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf("FPath", true)) return -1;
    return comparePaths(this, static_cast<const FPath*>(other), true);
}

uint32 FPath::hash(uint32 size) const {
    if (size == 0) return 0;
    uint32 h = 0;
    for (uint32 i = 0, n = folderText.length(); i < n; ++i)
        h = (h * 64 + folderText.getChar16(i)) % size;
    for (uint32 i = 0, n = nameText.length(); i < n; ++i)
        h = (h * 64 + nameText.getChar16(i)) % size;
    return h;
}

bool FPath::read(FObjectArchive&) {
    return false;
}

bool FPath::write(FObjectArchive&) {
    return false;
}

// ---- Path operations ----

void FPath::setName(const ConstString& text) {
    setWide(nameText, text);
}

const String& FPath::name() const {
    return nameText;
}

int32 FPath::findExtension(bool matchType) const {
    int32 dot = nameText.findPrevChar16(-1, u'.');
    if (dot <= 0) return -1;
    int32 start = dot + 1;
    if (matchType && fileType.isSet()) {
        ConstString extension(nameText, start);
        if (extension.compare(fileType.getDosType(), ConstString::caseInsensitive) == 0 ||
            extension.compare(fileType.getUnixType(), ConstString::caseInsensitive) == 0)
            return start;
        return -1;
    }
    return nameText.findNextChar16(start, u' ') < 0 ? start : -1;
}

bool FPath::getExtension(String& result) const {
    int32 start = findExtension(true);
    if (start < 0) return false;
    setWide(result, ConstString(nameText, start));
    return true;
}

bool FPath::getNameWithoutExtension(String& result, bool onlyTypeExtension) const {
    setWide(result, nameText);
    int32 start = findExtension(onlyTypeExtension);
    if (start > 0) result.remove(static_cast<uint32>(start - 1));
    return true;
}

bool FPath::makeUniqueName() {
    return false;
}

void FPath::setFileType(const FFileType& newType) {
    fileType.assign(newType);
}

void FPath::applyFileTypeExtension(bool) {}

void FPath::determineFileType(bool) {
    String extension;
    int32 start = findExtension(false);
    if (start >= 0) {
        setWide(extension, ConstString(nameText, start));
        extension.toLower();
    } else {
        extension.assignWide(u"???");
    }
    fileType.setDosType(extension);
    fileType.setUnixType(extension);
}

bool FPath::isFile() const {
    return type == kFile;
}

bool FPath::isFolder() const {
    return type == kFolder || type == kAlternateFolder;
}

bool FPath::isShortcut() const {
    return type == kShortcut;
}

bool FPath::isAlternateFolder() const {
    return type == kAlternateFolder;
}

bool FPath::isVisible() const {
    return (flags & kHiddenFlag) == 0;
}

void FPath::descendTo(const ConstString& text, int16 newType) {
    if (!endsWithSeparator(folderText)) folderText.appendCharWide(kSep);
    if (!nameText.isEmpty()) {
        folderText.append(nameText);
        folderText.appendCharWide(kSep);
    }
    setWide(nameText, text);
    type = newType;
}

bool FPath::makeFolderPath() {
    type = kFolder;
    if (isRootText(folderText.text16())) {
        if (nameText.isEmpty()) return false;
        nameText.assignWide(u"");
        uint32 n = folderText.length();
        // An archive root written with its trailing separator becomes the bare root text.
        if (endsWithSeparator(folderText) && folderText.getChar16(0) != kSep) folderText.remove(n - 1);
        return true;
    }
    if (folderText.isEmpty()) return false;
    uint32 end = folderText.length();
    while (end > 0 && folderText.getChar16(end - 1) == kSep)
        --end;
    if (end == 0) return false;
    int32 last = -1;
    for (int32 i = static_cast<int32>(end) - 1; i >= 0; --i) {
        if (folderText.getChar16(static_cast<uint32>(i)) == kSep) {
            last = i;
            break;
        }
    }
    // No separator left: no containing folder can be named; the path stays as it was.
    if (last < 0) return false;
    String newName;
    folderText.extract(newName, static_cast<uint32>(last) + 1, static_cast<int32>(end) - last - 1);
    setWide(nameText, newName);
    folderText.remove(static_cast<uint32>(last) + 1);
    return true;
}

bool FPath::isRoot() const {
    String full = getFullPathText();
    return isRootText(full.text16());
}

bool FPath::isAbsolute() const {
    return folderText.isEmpty() || folderText.getChar16(0) == kSep;
}

bool FPath::isInside(const FPath& container) const {
    if (!container.isFolder()) return false;
    uint32 length = container.fullPathLength();
    uint32 ownLength = fullPathLength();
    if (length == 0 || length >= ownLength) return false;
    bool caseSensitive = isCaseSensitive();
    if (caseSensitive != container.isCaseSensitive()) return false;
    for (uint32 i = 0; i < length; ++i) {
        char16 a = container.fullPathCharAt(i);
        char16 b = fullPathCharAt(i);
        if (a == b) continue;
        if (caseSensitive || ConstString::toLowerWide(a) != ConstString::toLowerWide(b)) return false;
    }
    return container.fullPathCharAt(length - 1) == kSep || fullPathCharAt(length) == kSep;
}

const String& FPath::folder() const {
    return folderText;
}

void FPath::setFolder(const ConstString& text) {
    setWide(folderText, text);
    if (!folderText.isEmpty() && !endsWithSeparator(folderText)) folderText.appendCharWide(kSep);
}

bool FPath::getFullPath(String& result) const {
    result.assign(folderText);
    result.append(nameText);
    if (!result.isWide()) result.toWideString(0);
    return true;
}

bool FPath::setPathAndType(const ConstString& text, int16 newType) {
    type = newType;
    setWide(folderText, text);
    String whole(folderText);
    if (isRootText(whole.text16())) {
        type = kFolder;
        return true;
    }
    if (folderText.isEmpty()) return true;
    if (endsWithSeparator(folderText)) folderText.remove(folderText.length() - 1);
    int32 last = folderText.findPrevChar16(-1, kSep);
    if (last < 0) return true;
    uint32 start = static_cast<uint32>(last) + 1;
    while (start < folderText.length() && folderText.getChar16(start) == kSep)
        ++start;
    String newName;
    folderText.extract(newName, start);
    setWide(nameText, newName);
    folderText.remove(static_cast<uint32>(last) + 1);
    return true;
}

bool FPath::isCaseSensitive() const {
    return true;
}

bool FPath::isRootText(const char16* text) const {
    return text && text[0] == kSep && text[1] == 0;
}

// ---- Non-virtual ----

const FFileType& FPath::getFileType() {
    if (isFolder()) {
        if (fileType.getName().isEmpty()) fileType.setName(PathTexts::directory());
    } else if (!fileType.isSet()) {
        determineFileType(true);
    }
    return fileType;
}

void FPath::setHidden(bool hidden) {
    if (hidden)
        flags = static_cast<uint16>(flags | kHiddenFlag);
    else
        flags = static_cast<uint16>(flags & ~kHiddenFlag);
}

String FPath::getFullPathText() const {
    String result;
    getFullPath(result);
    return result;
}

char16 FPath::fullPathCharAt(uint32 index) const {
    uint32 folderLength = folderText.length();
    if (index < folderLength) return folderText.getChar16(index);
    index -= folderLength;
    return index < nameText.length() ? nameText.getChar16(index) : char16(0);
}

// ---- IPath ----

tresult FPath::getPath(char16* buffer) {
    if (!buffer) return kInvalidArgument;
    String full;
    getFullPath(full);
    copyOut(full, buffer);
    return kResultOk;
}

tresult FPath::setPath(const char16* text, int32 kind) {
    if (!text) return kResultOk;
    if (kind < 0 && isTypeOf("FNPath", true)) {
        // The kind comes from the disk: an existing folder becomes a folder, anything else a file.
        setPathAndType(ConstString(text), kFile);
        static_cast<FNPath*>(this)->detectKindOnDisk();
        return kResultOk;
    }
    setPathAndType(ConstString(text), normalizedKind(kind));
    return kResultOk;
}

tresult FPath::setName(const char16* text) {
    setName(ConstString(text ? text : u""));
    return kResultOk;
}

tresult FPath::getName(char16* buffer) {
    if (!buffer) return kInvalidArgument;
    copyOut(name(), buffer);
    return kResultOk;
}

tresult FPath::getFolder(char16* buffer) {
    if (!buffer) return kInvalidArgument;
    copyOut(folder(), buffer);
    return kResultOk;
}

tresult FPath::getType(int32* kind) {
    if (!kind) return kInvalidArgument;
    switch (type) {
    case kFile:
        *kind = 0;
        break;
    case kFolder:
    case kAlternateFolder:
        *kind = 1;
        break;
    case kShortcut:
        *kind = 2;
        break;
    default:
        break;
    }
    return kResultOk;
}

tresult FPath::descend(const char16* name, int32 kind) {
    descendTo(ConstString(name ? name : u""), normalizedKind(kind));
    return kResultOk;
}

tresult FPath::ascend() {
    makeFolderPath();
    return kResultOk;
}

tresult FPath::getFileType(FileTypeInfo* info) {
    if (!info) return kInvalidArgument;
    getFileType().toInfo(*info);
    return kResultOk;
}

tresult FPath::setFileType(const FileTypeInfo* info) {
    if (!info) return kInvalidArgument;
    // The record's texts need not be terminated: read no further than their fields.
    String extension(info->dosType, static_cast<int32>(strnlen(info->dosType, FileTypeInfo::kDosTypeSize)));
    String typeName(info->name, static_cast<int32>(strnlen(info->name, FileTypeInfo::kNameSize)));
    extension.toWideString(0);
    typeName.toWideString(0);
    FFileType newType(info->macType);
    newType.setDosType(extension);
    newType.setName(typeName);
    setFileType(newType);
    return kResultOk;
}

tresult FPath::makeUnique() {
    makeUniqueName();
    return kResultOk;
}

tresult FPath::clone(IPath** result) {
    if (!result) return kInvalidArgument;
    *result = nullptr;
    CmObject* copy = clone();
    if (!copy) return kResultOk;
    void* part = nullptr;
    if (copy->queryInterface(IPath::iid.toTUID(), &part) == kResultOk) *result = static_cast<IPath*>(part);
    copy->release();
    return kResultOk;
}

tresult FPath::addExtension(bool cut) {
    applyFileTypeExtension(cut);
    return kResultOk;
}

tresult FPath::getExtension(char16* buffer) {
    if (!buffer) return kResultFalse;
    String extension;
    if (!getExtension(extension) || extension.length() > kMaxInterfaceExtension) return kResultFalse;
    copyOut(extension, buffer);
    return kResultOk;
}

tresult FPath::getNameWithoutExtension(char16* buffer) {
    if (!buffer) return kInvalidArgument;
    String result;
    getNameWithoutExtension(result, false);
    copyOut(result, buffer);
    return kResultOk;
}

// ---- Free functions ----

int32 comparePaths(const FPath* a, const FPath* b, bool caseSensitive) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    uint32 lengthA = a->fullPathLength();
    uint32 lengthB = b->fullPathLength();
    uint32 common = lengthA < lengthB ? lengthA : lengthB;
    for (uint32 i = 0; i < common; ++i) {
        char16 x = a->fullPathCharAt(i);
        char16 y = b->fullPathCharAt(i);
        if (!caseSensitive) {
            x = ConstString::toLowerWide(x);
            y = ConstString::toLowerWide(y);
        }
        if (x != y) return orderDifferent(x, y);
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

int32 comparePathTexts(const char16* a, const char16* b, int32 count) {
    if (!a) a = u"";
    if (!b) b = u"";
    int32 i = 0;
    for (; count < 0 || i < count; ++i) {
        char16 x = a[i];
        char16 y = b[i];
        if (x == 0 || y == 0) break;
        if (x != y) return orderDifferent(x, y);
    }
    if (count >= 0 && i == count) return 0;
    // One text ended: equal lengths are equal, the longer text is the greater.
    char16 x = a[i];
    char16 y = b[i];
    if (x == y) return 0;
    return x == 0 ? -1 : 1;
}

} // namespace Korvane
