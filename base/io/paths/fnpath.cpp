// The native path: POSIX parsing, native comparison, relative and absolute paths, unique names, the
// stored forms and the application's special folders.

#include "base/io/paths/fnpath.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/ffileiterator.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/pathtexts.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/os/file/pathservices.h"

#include <mutex>
#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FNPath, FPath)

namespace {

constexpr char16 kSep = FPath::kNativeSeparatorChar;

// Path kinds of the binary record: how its folder text is written.
constexpr int32 kRecordOldForm = 0;      // an old record without folder text
constexpr int32 kRecordNative = 1;       // the folder text in the writer's native form (Windows form too)
constexpr int32 kRecordForwardSlash = 2; // the folder text with forward slashes

// Bytes of the old record's trailer that are read and dropped.
constexpr uint32 kOldFormRawBytes = 32;

// Longest name a unique name is built within, and the truncation of applyFileTypeExtension.
constexpr int32 kUniqueNameLimit = 257;
constexpr int32 kNameLimit = 259;

FNFileSystem& nativeFileSystem() {
    return FNFileSystem::instance();
}

bool isAsciiDigit(char16 c) {
    return c >= u'0' && c <= u'9';
}

// Index of the digits at the end of the text, or -1 when it does not end in a digit.
int32 trailingDigitsStart(const String& text) {
    uint32 start = text.length();
    while (start > 0 && isAsciiDigit(text.getChar16(start - 1)))
        --start;
    return start == text.length() ? -1 : static_cast<int32>(start);
}

// The number the digits from start on form, held below a bound that keeps counting far from overflow.
int64 digitsValue(const String& text, uint32 start) {
    int64 value = 0;
    for (uint32 i = start; i < text.length(); ++i) {
        value = value * 10 + (text.getChar16(i) - u'0');
        if (value > 999999999) value = 999999999;
    }
    return value;
}

bool endsWithSeparator(const String& text) {
    uint32 n = text.length();
    return n > 0 && text.getChar16(n - 1) == kSep;
}

// A "../" group at index i of the text.
bool parentStepAt(const String& text, uint32 i) {
    return i + 2 < text.length() && text.getChar16(i) == u'.' && text.getChar16(i + 1) == u'.' &&
           text.getChar16(i + 2) == kSep;
}

// A new FNPath copy of any path object (the target of makeRelative may be a generic path).
FNPath nativeCopy(const FPath& path) {
    FNPath copy;
    copy.FPath::assign(path);
    return copy;
}

FObject* newNativePathForInterface() {
    return new (std::nothrow) FNPath(FPath::kFile);
}

FObject* newApplicationFolderPath() {
    return new (std::nothrow) FNPath(FNPath::getSpecialFolder(FNPath::SpecialFolder::ApplicationData));
}

// Other components create native paths by identifier and use their IPath part.
const MetaClass nativePathRecord(nullptr, &newNativePathForInterface, IPath::iid.toTUID());
const MetaClass nativePathRecord2(nullptr, &newNativePathForInterface, IPath::iid2.toTUID());
const MetaClass applicationFolderRecord(nullptr, &newApplicationFolderPath, IPath::applicationFolderClassId.toTUID());

// ---- Special folders ----

struct SpecialFolders {
    std::mutex lock;
    bool filled[4] = {};
    String texts[4];
};

SpecialFolders& specialFolders() {
    static SpecialFolders folders;
    return folders;
}

String fromUtf8(const std::string& text) {
    String result;
    result.assignFromUtf8(text.c_str());
    if (!result.isWide()) result.toWideString(0);
    return result;
}

std::string moduleFolder() {
    std::string path = Os::modulePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The application's folder name below the user's data folder when the application names none: the
// module's file name without its extension.
std::string applicationFolderName() {
    std::string path = Os::modulePath();
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string platformFolder(FNPath::SpecialFolder kind) {
    switch (kind) {
    case FNPath::SpecialFolder::ApplicationData: {
        std::string data = Os::userDataFolder();
        std::string name = applicationFolderName();
        if (data.empty() || name.empty()) return moduleFolder();
        return data + "/" + name;
    }
    case FNPath::SpecialFolder::Temporary:
        return Os::temporaryFolder();
    case FNPath::SpecialFolder::Module:
        return moduleFolder();
    case FNPath::SpecialFolder::System:
        return Os::systemDataFolder();
    }
    return std::string();
}

int32 specialIndex(FNPath::SpecialFolder kind) {
    int32 index = static_cast<int32>(kind) - 1;
    return (index >= 0 && index < 4) ? index : -1;
}

} // namespace

// ---- Construction ----

FNPath::FNPath(int16 type) noexcept {
    this->type = type;
}

FNPath::FNPath(const ConstString& text, int16 type) {
    this->type = type;
    setPath(text);
}

FNPath::FNPath(const ConstString& name, const FPath& folderPath, int16 type) {
    this->type = type;
    folderText.assign(folderPath.folder());
    if (!folderPath.name().isEmpty()) {
        folderText.append(folderPath.name());
        folderText.appendCharWide(kSep);
    } else if (!folderText.isEmpty() && !endsWithSeparator(folderText)) {
        folderText.appendCharWide(kSep);
    }
    if (!folderText.isWide()) folderText.toWideString(0);
    setWide(nameText, name);
}

FNPath::FNPath(const ConstString& name, SpecialFolder kind, int16 type, const char16* subFolder, bool create) {
    this->type = type;
    setWide(nameText, name);
    FNPath special = getSpecialFolder(kind);
    String base;
    special.getFullPath(base);
    setFolder(base);
    FNFileSystem& fileSystem = nativeFileSystem();
    FNPath baseFolder(base, kFolder);
    if (!fileSystem.folderExists(&baseFolder)) {
        // Without the create flag the special folder's text stays and no sub-folder is added.
        if (!create || !fileSystem.createFolder(&baseFolder)) return;
    }
    if (!subFolder || !subFolder[0]) return;
    folderText.append(ConstString(subFolder));
    if (!endsWithSeparator(folderText)) folderText.appendCharWide(kSep);
    if (create) {
        FNPath sub(folderText, kFolder);
        if (!fileSystem.folderExists(&sub)) fileSystem.createFolder(&sub);
    }
}

FNPath::FNPath(const FNPath& other) : FPath(other), sizeHintValue(other.sizeHintValue) {}

FNPath::FNPath(IPath* path) {
    assignFromInterface(path);
}

FNPath::FNPath(const FPath* base, const FPath* target) {
    makeRelative(base, target);
}

FNPath::~FNPath() = default;

FNPath& FNPath::operator=(const FNPath& other) {
    if (this != &other) {
        FPath::assign(other);
        sizeHintValue = other.sizeHintValue;
    }
    return *this;
}

void FNPath::assign(const FPath& other) {
    if (this == &other) return;
    nameText.assign(other.name());
    type = other.getType();
    fileType.assign(other.peekFileType());
    folderText.assign(other.folder());
}

// ---- CmObject ----

bool FNPath::equals(const CmObject* other) const {
    if (other == this) return true;
    return other && other->isTypeOf("FNPath", true) && compare(other) == 0;
}

int32 FNPath::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf("FNPath", true)) return -1;
    const FNPath* path = static_cast<const FNPath*>(other);
    int32 result = folderText.compare(path->folderText);
    if (result == 0) result = nameText.compare(path->nameText);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool FNPath::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    (void)(nameText.writeToStreamer(archive) && fileType.write(archive) && streamer->writeInt32(kRecordNative) &&
           streamer->writeInt16(type) && folderText.writeToStreamer(archive));
    return archive.getArchiveStatus() == 0;
}

bool FNPath::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    String newFolder;
    if (streamer && nameText.readFromStreamer(archive)) {
        if (!nameText.isWide()) nameText.toWideString(0);
        if (fileType.read(archive)) {
            int32 kind = -1;
            if (!streamer->readInt32(kind)) kind = -1;
            int16 newType = 0;
            streamer->readInt16(newType);
            type = newType;
            if (kind == kRecordOldForm) {
                int16 a = 0;
                int32 b = 0;
                streamer->readInt16(a);
                streamer->readInt32(b);
                streamer->readInt16(a);
                streamer->skipBytes(kOldFormRawBytes);
            } else if (kind == kRecordNative || kind == kRecordForwardSlash) {
                if (!newFolder.readFromStreamer(archive)) newFolder.assignWide(u"");
                if (!newFolder.isWide()) newFolder.toWideString(0);
                // A native folder text written by the Windows version uses backslashes and a drive.
                if (kind == kRecordNative) convertStoredText(newFolder);
            }
        }
    } else {
        nameText.assignWide(u"");
    }
    folderText.takeFrom(newFolder);
    if (!folderText.isEmpty() && !endsWithSeparator(folderText) && !nameText.isEmpty()) folderText.appendCharWide(kSep);
    return true;
}

bool FNPath::storeAttributes(FAttributes& attributes) {
    if (!nameText.isEmpty()) attributes.setString("Name", nameText);
    if (!folderText.isEmpty()) attributes.setString("Path", folderText);
    if (type != kFile) attributes.setInt("Type", type);
    if (!isFolder() && fileType.isSet()) attributes.storeObject("FileType", &fileType);
    return true;
}

bool FNPath::restoreAttributes(FAttributes& attributes) {
    if (!attributes.getString("Name", nameText)) nameText.assignWide(u"");
    if (!nameText.isWide()) nameText.toWideString(0);
    if (!attributes.getString("Path", folderText)) folderText.assignWide(u"");
    if (!folderText.isWide()) folderText.toWideString(0);
    int16 newType = 0;
    if (!attributes.getInt16("Type", newType)) newType = 0;
    type = newType;
    if (!isFolder()) attributes.restoreObject("FileType", &fileType);
    int32 pathType = 1;
    if (!attributes.getInt32("PathType", pathType)) pathType = 1;
    // Kind 1 (or none) is the writer's native form, which for the Windows version means backslashes;
    // other kinds use forward slashes, the native separator here.
    if (pathType == 1) convertStoredText(folderText);
    if (!folderText.isEmpty() && !endsWithSeparator(folderText) && !nameText.isEmpty()) folderText.appendCharWide(kSep);
    return true;
}

// ---- Path operations ----

bool FNPath::makeUniqueName() {
    if (nameText.isEmpty()) nameText.assign(PathTexts::untitled());
    FNFileSystem& fileSystem = nativeFileSystem();
    auto pathExists = [&]() { return isFolder() ? fileSystem.folderExists(this) : fileSystem.exists(this); };
    if (!pathExists()) return true;

    String extension;
    bool hasExtension = getExtension(extension);
    String base;
    getNameWithoutExtension(base, false);
    if (base.isEmpty()) base.assignWide(u"file");

    // A name that already ends in "-<number>" continues from that number.
    int64 number = 1;
    int32 digits = trailingDigitsStart(base);
    if (digits > 0 && base.getChar16(static_cast<uint32>(digits) - 1) == u'-') {
        number = digitsValue(base, static_cast<uint32>(digits)) + 1;
        base.remove(static_cast<uint32>(digits) - 1);
    }

    int32 limit = kUniqueNameLimit;
    if (hasExtension) limit -= static_cast<int32>(extension.length()) + 1;
    if (number > 100) limit -= 2;
    if (limit < 0) limit = 0;
    if (base.length() > static_cast<uint32>(limit)) base.remove(static_cast<uint32>(limit));

    bool listed = false;
    for (;;) {
        String candidate(base);
        String suffix;
        suffix.printf8(hasExtension ? "-%02lld." : "-%02lld", static_cast<long long>(number));
        suffix.toWideString(0);
        candidate.append(suffix);
        if (hasExtension) candidate.append(extension);
        if (!candidate.isWide()) candidate.toWideString(0);
        setWide(nameText, candidate);
        ++number;
        if (!pathExists()) return true;
        if (number > 2000000000) return false; // no free number: give up rather than loop for ever
        if (listed || isFolder()) continue;
        // First collision of a file: jump past the highest number already used in the folder.
        listed = true;
        FNPath container(*this);
        if (!container.makeFolderPath()) continue;
        FFileIterator* iterator = fileSystem.newIterator(&container, 0);
        if (!iterator) continue;
        int64 highest = -1;
        uint32 size = candidate.length();
        uint32 prefix = size > 3 ? size - 3 : 0;
        iterator->reset();
        while (FPath* entry = iterator->next()) {
            const String& entryName = entry->name();
            if (entryName.length() != size || entryName.compareN(candidate, static_cast<int32>(prefix)) != 0) continue;
            String stem;
            entry->FPath::getNameWithoutExtension(stem, false);
            int32 start = trailingDigitsStart(stem);
            if (start < 0) continue;
            int64 value = digitsValue(stem, static_cast<uint32>(start));
            if (value > highest) highest = value;
        }
        iterator->release();
        int64 next = highest + 1;
        if (next > 0) {
            number = next;
            if (next > 100) {
                limit -= 2;
                if (limit < 0) limit = 0;
                if (base.length() > static_cast<uint32>(limit)) base.remove(static_cast<uint32>(limit));
            }
        }
    }
}

void FNPath::applyFileTypeExtension(bool cutExtension) {
    if (fileType.isSet() && findExtension(true) >= 0) return;
    if (cutExtension) {
        int32 start = findExtension(false);
        if (start > 0) nameText.remove(static_cast<uint32>(start - 1));
    }
    const String& extension = fileType.getDosType();
    int32 limit = kNameLimit - static_cast<int32>(extension.length());
    if (limit < 0) limit = 0;
    if (nameText.length() > static_cast<uint32>(limit)) nameText.remove(static_cast<uint32>(limit));
    // A type without a Windows extension has nothing to append (not even the dot).
    if (extension.isEmpty()) return;
    nameText.appendCharWide(u'.');
    nameText.append(extension);
    if (!nameText.isWide()) nameText.toWideString(0);
}

void FNPath::determineFileType(bool mayReadFile) {
    fileType.clear();
    if (type == kFolder) return;
    String extension;
    int32 start = findExtension(false);
    const FFileType* found = nullptr;
    if (start >= 0) {
        setWide(extension, ConstString(nameText, start));
        found = FFileType::findByText(extension);
    }
    if (!found && mayReadFile) {
        FNFileSystem& fileSystem = nativeFileSystem();
        if (FStream* stream = fileSystem.openStream(this, FFileSystem::kOpenRead | FFileSystem::kShareRead, nullptr)) {
            found = FFileType::detectStreamType(stream);
            fileSystem.closeStream(stream);
        }
    }
    if (found) {
        setFileType(*found);
        return;
    }
    if (start >= 0)
        extension.toLower();
    else
        extension.assignWide(u"???");
    fileType.setDosType(extension);
    fileType.setUnixType(extension);
}

bool FNPath::setPathAndType(const ConstString& text, int16 newType) {
    type = newType;
    setPath(text);
    return true;
}

bool FNPath::isAbsolute() const {
    return nativeFileSystem().isAbsolutePath(this);
}

bool FNPath::isCaseSensitive() const {
    return true;
}

bool FNPath::isRootText(const char16* text) const {
    return nativeFileSystem().isRootText(text);
}

bool FNPath::makeValidName(char16 replacement) {
    nativeFileSystem().makeValidName(nameText, static_cast<char8>(replacement & 0xFF), true);
    if (!nameText.isWide()) nameText.toWideString(0);
    FNFileSystem::checkFolderText(folderText, replacement);
    return true;
}

int32 FNPath::sizeHint() const {
    return sizeHintValue == -1 ? 0 : sizeHintValue;
}

const char16* FNPath::copyFullPath(char16* buffer) const {
    if (!buffer) return nullptr;
    uint32 folderLength = folderText.length();
    uint32 nameLength = nameText.length();
    if (folderLength + nameLength >= static_cast<uint32>(kMaxPathLength)) {
        buffer[0] = 0;
        return nullptr;
    }
    for (uint32 i = 0; i < folderLength; ++i)
        buffer[i] = folderText.getChar16(i);
    for (uint32 i = 0; i < nameLength; ++i)
        buffer[folderLength + i] = nameText.getChar16(i);
    buffer[folderLength + nameLength] = 0;
    return buffer + folderLength;
}

void FNPath::setPath(const ConstString& text) {
    if (!text.rawBuffer()) return;
    String work;
    setWide(work, text);
    // A leading "./" names the current folder: dropped once.
    if (work.length() >= 2 && work.getChar16(0) == u'.' && work.getChar16(1) == kSep) work.remove(0, 2);
    if (work.length() > 1 && endsWithSeparator(work)) work.remove(work.length() - 1);
    if (isRootText(work.text16())) {
        folderText.takeFrom(work);
        nameText.assignWide(u"");
        type = kFolder;
        return;
    }
    int32 last = work.findPrevChar16(-1, kSep);
    if (last < 0) {
        folderText.assignWide(u"");
        nameText.takeFrom(work);
    } else {
        String newName;
        work.extract(newName, static_cast<uint32>(last) + 1);
        setWide(nameText, newName);
        work.remove(static_cast<uint32>(last) + 1);
        folderText.takeFrom(work);
    }
    if (!nameText.isWide()) nameText.toWideString(0);
    if (!folderText.isWide()) folderText.toWideString(0);
}

// ---- Relative and absolute paths ----

bool FNPath::makeRelative(const FPath* base, const FPath* target) {
    if (!base || !target || !base->isFolder() || !target->isAbsolute()) return false;
    FPath* source = const_cast<FPath*>(target);
    if (base->compare(target) == 0) {
        folderText.assignWide(u"");
        nameText.assignWide(u".");
        type = target->getType();
        fileType.assign(source->getFileType());
        return true;
    }
    FNPath r = nativeCopy(*target);
    r.makeFolderPath();
    const bool rootFolder = r.isRoot();
    const FNPath baseCopy = nativeCopy(*base);
    String relative;
    bool found = r.compare(&baseCopy) == 0;
    while (!found) {
        if (!rootFolder) {
            String step(r.name());
            step.appendCharWide(kSep);
            relative.insertAt(0, step);
            if (!r.makeFolderPath()) {
                // The target has no ancestor in common with the base: it stays absolute.
                FPath::assign(*target);
                return true;
            }
        }
        FNPath q(baseCopy);
        int32 steps = 0;
        for (;;) {
            if (q.compare(&r) == 0) {
                found = true;
                break;
            }
            if (q.isRoot() || !q.makeFolderPath()) break;
            ++steps;
        }
        if (found) {
            for (int32 i = 0; i < steps; ++i)
                relative.insertAt(0, ConstString(u"../"));
            break;
        }
        if (rootFolder) {
            FPath::assign(*target);
            return true;
        }
    }
    if (!relative.isWide()) relative.toWideString(0);
    folderText.takeFrom(relative);
    setWide(nameText, target->name());
    type = target->getType();
    fileType.assign(source->getFileType());
    return true;
}

bool FNPath::makeRelativeTo(const FPath* base) {
    return isAbsolute() ? makeRelative(base, this) : false;
}

bool FNPath::makeAbsolute(const FPath* base) {
    if (!base || isAbsolute()) return false;
    FNPath r = nativeCopy(*base);
    r.fileType.assign(fileType);
    uint32 length = folderText.length();
    uint32 i = 0;
    // Leading "../" steps; at the root they stop (makeFolderPath fails there and the root stays).
    while (parentStepAt(folderText, i)) {
        r.makeFolderPath();
        i += 3;
    }
    // The remaining components: "." stays, ".." goes up (never above the root), empty ones ("//") are
    // skipped; a last component without a separator after it is not a folder and ends the walk.
    while (i < length) {
        int32 end = folderText.findNextChar16(static_cast<int32>(i), kSep);
        if (end < 0) break;
        uint32 count = static_cast<uint32>(end) - i;
        String component;
        folderText.extract(component, i, static_cast<int32>(count));
        i = static_cast<uint32>(end) + 1;
        if (count == 0 || component.equalsWide(u".")) continue;
        if (component.equalsWide(u".."))
            r.makeFolderPath();
        else
            r.descendTo(component, kFolder);
    }
    if (nameText.equalsWide(u".")) {
        // The folder itself.
    } else if (nameText.equalsWide(u"..")) {
        r.makeFolderPath();
    } else {
        r.descendTo(nameText, type);
    }
    nameText.assign(r.nameText);
    type = r.type;
    fileType.assign(r.fileType);
    folderText.assign(r.folderText);
    return true;
}

int32 FNPath::countParentSteps() const {
    int32 count = 0;
    for (uint32 i = 0; parentStepAt(folderText, i); i += 3)
        ++count;
    return count;
}

// ---- Stored paths in Windows form ----

void FNPath::setStoredPath(const ConstString& text) {
    if (!text.rawBuffer()) return;
    String converted;
    setWide(converted, text);
    convertStoredText(converted);
    setPath(converted);
}

void FNPath::convertStoredText(String& text) {
    if (!text.isWide()) text.toWideString(0);
    uint32 length = text.length();
    // "C:" followed by a separator or nothing is the drive's root; "C:name" is relative to the drive's
    // current folder. The drive itself has no counterpart here and is dropped.
    if (length >= 2 && text.getChar16(1) == u':' && ConstString::isCharAlpha(text.getChar16(0)) &&
        text.getChar16(0) < 0x80) {
        if (length == 2) {
            text.assignWide(u"/");
            return;
        }
        text.remove(0, 2);
    }
    text.replaceChars16(u"\\", kSep);
}

// ---- Special folders ----

FNPath FNPath::getSpecialFolder(SpecialFolder kind) {
    int32 index = specialIndex(kind);
    if (index < 0) return FNPath(kFolder);
    SpecialFolders& folders = specialFolders();
    String text;
    {
        std::lock_guard<std::mutex> guard(folders.lock);
        if (!folders.filled[index]) {
            folders.texts[index] = fromUtf8(platformFolder(kind));
            folders.filled[index] = true;
        }
        text.assign(folders.texts[index]);
    }
    return FNPath(text, kFolder);
}

void FNPath::setSpecialFolder(SpecialFolder kind, const FPath& folderPath) {
    int32 index = specialIndex(kind);
    if (index < 0) return;
    SpecialFolders& folders = specialFolders();
    String text;
    folderPath.getFullPath(text);
    std::lock_guard<std::mutex> guard(folders.lock);
    folders.texts[index].assign(text);
    folders.filled[index] = true;
}

void FNPath::detectKindOnDisk() {
    type = kUndetermined;
    nativeFileSystem().detectPathType(this);
    if (type != kFolder) type = kFile;
}

// ---- Default paths ----

bool FNPath::loadDefault(const char8* key) {
    if (!key || !key[0]) return false;
    const char16* text = FDefaultPool::getMainStore().getString(kDefaultPathsGroup, key);
    if (!text || !text[0]) return false;
    FNPath stored(String(text), kFile);
    setName(stored.name());
    setFileType(stored.getFileType());
    setFolder(stored.folder());
    return true;
}

void FNPath::storeDefault(const char8* key) const {
    if (!key || !key[0]) return;
    String text;
    getFullPath(text);
    text.toWideString();
    FDefaultPool::getMainStore().setString(kDefaultPathsGroup, key, text.text16() ? text.text16() : u"");
}

} // namespace Korvane
