#include "base/io/files/fnfilesystem.h"
#include "base/core/text/utf8text.h"

#include "base/core/messages/fmessage.h"
#include "base/core/messages/fmessenger.h"
#include "base/core/object/iptr.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfileiterator.h"
#include "base/io/paths/fnpath.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/vfs/farchivemanager.h"
#include "base/os/file/osfile.h"
#include "base/os/file/osfilesystem.h"
#include "base/os/system/codepage.h"
#include "base/os/system/osclock.h"
#include "base/os/volumes/osvolumes.h"

#include <mutex>
#include <new>

namespace Korvane {

namespace {

// Names longer than this are cut by makeValidName.
constexpr uint32 kMaxNameLength = 260;

// The text answered for platform code 0. A translated text whose key is the English text; until the
// program has translation tables the English text stands.
constexpr char8 kNoErrorText[] = "No error occurred.";

// The process-wide instance, made when the module is loaded. It is never deleted, so that code running
// at exit (static destructors, late saves) still finds it.
[[maybe_unused]] FNFileSystem& loadedInstance = FNFileSystem::instance();

// A path in a virtual-file-system location goes to the archive that holds it: the file system and the
// entry path inside. isArchive is set for every such path, also when no archive holds it.
struct ArchiveRoute {
    bool isArchive = false;
    IPtr<FFileSystem> fileSystem;
    IPtr<FPath> entry;
};

ArchiveRoute routeArchive(FPath* path) {
    ArchiveRoute route;
    if (!isVirtualFileSystemPath(path)) return route;
    route.isArchive = true;
    route.fileSystem = FArchiveManager::instance().findArchive(path);
    if (route.fileSystem) route.entry = IPtr<FPath>(FArchiveManager::getArchiveEntryPath(path), false);
    if (!route.entry) route.fileSystem = nullptr;
    return route;
}

bool isNativePath(const FPath* path) {
    return path && path->isTypeOf(FNPath::staticClassName(), true);
}

// A local date and time of a system time (seconds since 1970, universal) as CmTime; false when the
// time cannot be converted or lies outside what CmTime holds (1901 to early 2037).
bool toCmTime(int64 systemTime, CmTime& result) {
    Os::CalendarTime fields;
    if (!Os::localTime(systemTime, fields)) return false;
    if (fields.year < 1901 || fields.year > 2037) return false;
    const CmDate date(fields.day, fields.month, fields.year);
    if (date.getDayNumber() == 0) return false;
    const CmTime time(date, fields.hour, fields.minute, fields.second);
    // The seconds wrap beyond the end of CmTime's range: such a time does not come back as its date.
    if (time.date().getDayNumber() != date.getDayNumber()) return false;
    result = time;
    return true;
}

// The 16-bit form of an 8-bit replacement character in the ANSI code page.
char16 wideReplacement(char8 replacement) {
    if (replacement == 0) return u'_';
    char16 wide[2] = {};
    const char8 text[2] = {replacement, 0};
    if (Os::multiByteToWide(Os::kCodePageAnsi, false, text, 1, wide, 2) != 1) return u'_';
    return wide[0];
}

} // namespace

//------------------------------------------------------------------------------------------------------
// Construction and lifetime

FNFileSystem& FNFileSystem::instance() {
    static FNFileSystem* const native = new FNFileSystem;
    return *native;
}

FNFileSystem::FNFileSystem() noexcept : defaultFolder(new (std::nothrow) FNPath(FPath::kFile)) {
    volumeListeners.setOwnership(true);
}

FNFileSystem::FNFileSystem(const FNFileSystem& other) noexcept
    : FFileSystem(other), defaultFolder(other.defaultFolder), volumeListeners(other.volumeListeners) {
    if (defaultFolder) defaultFolder->addRef();
}

FNFileSystem::~FNFileSystem() {
    if (defaultFolder) defaultFolder->release();
    volumeListeners.removeAll();
}

CmObject* FNFileSystem::clone() const {
    return new (std::nothrow) FNFileSystem(*this);
}

//------------------------------------------------------------------------------------------------------
// Native paths

FNPath* FNFileSystem::getNativePath(FPath* path) {
    if (!isNativePath(path)) return nullptr;
    path->addRef();
    return static_cast<FNPath*>(path);
}

bool FNFileSystem::getNativeText(const FPath& path, std::string& text) {
    String full;
    path.getFullPath(full);
    text = toUtf8(full);
    return !text.empty();
}

bool FNFileSystem::precomposedText(const FPath& path, String& text) {
    path.getFullPath(text);
    text.text16();
    if (text.isEmpty() || text.isPrecomposed()) return false;
    return text.toPrecomposed() && text.isPrecomposed();
}

//------------------------------------------------------------------------------------------------------
// Streams

FStream* FNFileSystem::openNative(FNPath& path, int32 mode, bool create, int32* errorCode) {
    std::string text;
    if (!getNativeText(path, text)) return nullptr;
    IPtr<FFileStream> stream(new (std::nothrow) FFileStream(mode), false);
    if (!stream) return nullptr;

    uint32 access = 0;
    if (mode & kOpenRead) access |= Os::kFileAccessRead;
    if (mode & kOpenWrite) access |= Os::kFileAccessWrite;
    uint32 flags = 0;
    const bool unbuffered = mode & kUnbuffered;
    if (create) {
        // A created file is always opened with the system's ordinary buffering; only the sector size is
        // handed to callers that align their writes.
        if (unbuffered && (mode & kOpenWrite)) stream->setSectorSize(Os::directIoSectorSize(text.c_str()));
    } else {
        if (mode & kSequentialScan) flags |= Os::kFileSequentialScan;
        if (unbuffered && (mode & kOpenWrite)) flags |= Os::kFileWriteThrough;
        if (unbuffered && !(mode & kOpenWrite)) {
            const uint32 sectorSize = Os::directIoSectorSize(text.c_str());
            stream->setSectorSize(sectorSize);
            if (sectorSize != 0) flags |= Os::kFileDirectRead;
        }
    }
    const Os::FileCreation creation = create ? Os::FileCreation::createAlways : Os::FileCreation::openExisting;

    int32 error = 0;
    Os::FileHandle handle = Os::openFile(text.c_str(), access, creation, flags, error);
    if (handle == Os::kInvalidFile && !create) {
        // A name written elsewhere in decomposed Unicode: once more in the precomposed form, which the
        // path keeps when the file opens.
        String precomposed;
        if (precomposedText(path, precomposed)) {
            const std::string composedText = toUtf8(precomposed);
            int32 retryError = 0;
            handle = Os::openFile(composedText.c_str(), access, creation, flags, retryError);
            if (handle != Os::kInvalidFile) {
                path.setPath(precomposed);
                text = composedText;
            }
        }
    }
    if (handle == Os::kInvalidFile && (mode & kOpenWrite) && (mode & kMakeWritable) && setWritable(&path, true))
        handle = Os::openFile(text.c_str(), access, creation, 0, error);
    if (handle == Os::kInvalidFile) {
        if (errorCode) *errorCode = error;
        return nullptr;
    }
    stream->setHandle(handle);
    // A created file's stream carries the path's type (taken from its extension when still unset); an
    // opened one's stays empty.
    if (create) stream->setFileType(path.getFileType());
    // The stream keeps a path of its own: callers often hand in path objects that live on their stack.
    stream->setPath(new (std::nothrow) FNPath(path));
    FFileStream* answer = stream;
    answer->addRef();
    return answer;
}

FStream* FNFileSystem::createStream(FPath* path, int32 mode, int32* errorCode) {
    IPtr<FNPath> native(getNativePath(path), false);
    if (!native) return nullptr;
    if (!createFolder(native)) return nullptr;
    return openNative(*native, mode, true, errorCode);
}

FStream* FNFileSystem::openStream(FPath* path, int32 mode, int32* errorCode) {
    // Archive entries are opened for reading only, and never unbuffered.
    if (ArchiveRoute route = routeArchive(path); route.isArchive) {
        if (!route.fileSystem || (mode & kUnbuffered)) return nullptr;
        return route.fileSystem->openStream(route.entry, kOpenRead | kShareRead, errorCode);
    }
    IPtr<FNPath> native(getNativePath(path), false);
    if (!native || native->isFolder()) return nullptr;
    return openNative(*native, mode, false, errorCode);
}

bool FNFileSystem::closeStream(FStream* stream) {
    if (!stream) return true;
    if (FFileStream* fileStream = asFileStream(stream)) fileStream->close();
    stream->release();
    return true;
}

int64 FNFileSystem::getStreamSize(FStream* stream) {
    FFileStream* fileStream = asFileStream(stream);
    if (!fileStream) return 0;
    const int64 size = Os::fileSize(fileStream->getHandle());
    if (size < 0) {
        fileStream->setError(static_cast<int32>(-size));
        return 0;
    }
    return size;
}

//------------------------------------------------------------------------------------------------------
// Files

bool FNFileSystem::removeFile(FPath* path) {
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    bool removed = Os::removeFile(text.c_str()) == 0;
    if (!removed && exists(native)) {
        setWritable(native, true);
        // exists may have found the file under the precomposed form of its name.
        removed = getNativeText(*native, text) && Os::removeFile(text.c_str()) == 0;
    }
    if (removed) notifyChange(kChangeRemoved, native, nullptr);
    return removed;
}

bool FNFileSystem::exists(FPath* path) {
    if (ArchiveRoute route = routeArchive(path); route.isArchive)
        return route.fileSystem && route.entry->isFile() && route.fileSystem->exists(route.entry);
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    Os::FileStatus status;
    if (Os::queryFileStatus(text.c_str(), status) == 0) return true;
    String precomposed;
    if (!precomposedText(*native, precomposed)) return false;
    if (Os::queryFileStatus(toUtf8(precomposed).c_str(), status) != 0) return false;
    native->setPath(precomposed);
    return true;
}

bool FNFileSystem::rename(FPath* path, const String& newName) {
    IPtr<FNPath> native(getNativePath(path), false);
    std::string oldText;
    if (!native || !getNativeText(*native, oldText)) return false;
    FNPath oldPath(*native);
    FNPath newPath(newName, FPath::kFile);
    bool moved;
    if (isAbsolutePath(&newPath)) {
        std::string newText;
        moved = getNativeText(newPath, newText) && Os::moveFile(oldText.c_str(), newText.c_str()) == 0;
        if (moved) {
            // The path names the new place; it keeps its kind (a renamed folder stays a folder) and its
            // file type.
            newPath.setType(native->getType());
            newPath.setFileType(native->peekFileType());
            native->assign(newPath);
        }
    } else {
        FNPath renamed(*native);
        renamed.setName(newName);
        std::string newText;
        moved = getNativeText(renamed, newText) && Os::moveFile(oldText.c_str(), newText.c_str()) == 0;
        if (moved) native->setName(newName);
    }
    if (moved) notifyChange(kChangeRenamed, native, &oldPath);
    return moved;
}

bool FNFileSystem::move(FPath* source, FPath* target, bool updateSource) {
    if (!isNativePath(source) || !isNativePath(target)) return false;
    if (exists(target) || !exists(source)) return false;
    std::string sourceText, targetText;
    if (!getNativeText(*source, sourceText) || !getNativeText(*target, targetText)) return false;
    if (Os::moveFile(sourceText.c_str(), targetText.c_str()) != 0) return false;
    if (updateSource) static_cast<FNPath*>(source)->setPath(target->getFullPathText());
    return true;
}

FPath* FNFileSystem::copy(FPath* source, FPath* target, UProgressHook* progress, int32* errorCode) {
    if (!isNativePath(source) || !isNativePath(target)) return nullptr;
    if (source->isFolder() || folderExists(source)) return nullptr;
    // A target that is an existing folder receives the file under the source's name.
    IPtr<FNPath> made;
    FPath* destination = target;
    if (folderExists(target)) {
        made = IPtr<FNPath>(new (std::nothrow) FNPath(source->name(), *target, FPath::kFile), false);
        if (!made) return nullptr;
        destination = made;
    } else if (target->isFolder()) {
        return nullptr;
    }
    // Never onto an existing file. The content goes to a temporary beside the target, which takes the
    // target's name only when complete: a failed copy leaves nothing behind.
    if (exists(destination)) return nullptr;
    std::string destinationText, temporaryText;
    if (!getNativeText(*destination, destinationText)) return nullptr;
    if (!createFolder(destination)) return nullptr;
    if (Os::createTemporaryBeside(destinationText.c_str(), temporaryText) != 0) return nullptr;
    String temporaryName;
    temporaryName.assignFromUtf8(temporaryText.c_str());
    IPtr<FNPath> temporary(new (std::nothrow) FNPath(temporaryName, FPath::kFile), false);
    const bool copied = temporary && copyFile(source, this, temporary, progress, true, errorCode) == temporary.get();
    if (!copied || Os::moveFile(temporaryText.c_str(), destinationText.c_str()) != 0) {
        Os::removeFile(temporaryText.c_str());
        return nullptr;
    }
    if (destination == made.get()) {
        FNPath* answer = made;
        answer->addRef();
        return answer;
    }
    return destination;
}

bool FNFileSystem::getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation) {
    if (ArchiveRoute route = routeArchive(path); route.isArchive)
        return route.fileSystem && route.fileSystem->getFileTimes(route.entry, lastWrite, creation);
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    int64_t writeTime = 0, creationTime = 0;
    bool hasCreation = false;
    if (Os::queryFileTimes(text.c_str(), writeTime, creationTime, hasCreation) != 0) return false;
    toCmTime(writeTime, lastWrite);
    if (hasCreation) toCmTime(creationTime, creation);
    return true;
}

int64 FNFileSystem::getFileSize(FPath* path) {
    if (ArchiveRoute route = routeArchive(path); route.isArchive)
        return route.fileSystem ? route.fileSystem->getFileSize(route.entry) : 0;
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return 0;
    Os::FileStatus status;
    if (Os::queryFileStatus(text.c_str(), status) != 0 || status.isFolder) return 0;
    return status.size;
}

bool FNFileSystem::makeValidName(String& name, char8 replacement, bool trim) {
    bool changed = false;
    if (trim) {
        name.trim();
        changed = !name.isEmpty();
    }
    if (name.length() > kMaxNameLength) {
        name.remove(kMaxNameLength);
        changed = true;
    }
    name.toWideString(Os::kCodePageAnsi);
    const char16 by = wideReplacement(replacement);
    static constexpr char16 kInvalid[] = u"\\*?/:<>|\"";
    for (uint32 i = 0; i < name.length(); ++i) {
        const char16 c = name.getChar16(i);
        for (const char16* bad = kInvalid; *bad; ++bad) {
            if (c == *bad) {
                name.setChar16(i, by);
                changed = true;
                break;
            }
        }
    }
    return changed;
}

//------------------------------------------------------------------------------------------------------
// Folders

bool FNFileSystem::createFolder(FPath* path) {
    IPtr<FNPath> native(getNativePath(path), false);
    if (!native || native->fullPathLength() == 0) return false;
    if (!native->isFolder()) {
        FNPath parent(*native);
        // A bare name lies in the current folder, which exists.
        if (!parent.makeFolderPath()) return parent.folder().isEmpty();
        return createFolder(&parent);
    }
    if (folderExists(native)) return true;
    if (native->isRoot()) return false;
    FNPath parent(*native);
    if (parent.makeFolderPath() && !createFolder(&parent)) return false;
    std::string text;
    if (!getNativeText(*native, text)) return false;
    // A folder made by someone else meanwhile is as good as one made here.
    if (Os::createFolder(text.c_str()) != 0 && !folderExists(native)) return false;
    if (!native->isFolder()) native->setType(FPath::kFolder);
    notifyChange(kChangeWritten, native, nullptr);
    return true;
}

bool FNFileSystem::setCurrentFolder(FPath* path) {
    std::string text;
    if (!isNativePath(path) || !getNativeText(*path, text)) return false;
    return Os::setCurrentFolder(text.c_str()) == 0;
}

bool FNFileSystem::removeFolder(FPath* path, bool recursive) {
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    if (recursive) {
        IPtr<FFileIterator> iterator(newIterator(native, 0), false);
        if (iterator) {
            iterator->reset();
            while (FPath* entry = iterator->next()) {
                // A link to a folder is removed as a link: what it points to lies outside this folder. A
                // folder whose name looks like a shortcut is still a folder.
                std::string entryText;
                Os::FileStatus status;
                const bool folder = getNativeText(*entry, entryText) &&
                                    Os::queryFileStatus(entryText.c_str(), status) == 0 && status.isFolder &&
                                    !status.isLink;
                const bool done = folder ? removeFolder(entry, true) : removeFile(entry);
                if (!done) return false;
            }
        }
    }
    return Os::removeFolder(text.c_str()) == 0;
}

bool FNFileSystem::getVolumeName(FPath* path, String& volumeName) {
    if (isVirtualFileSystemPath(path)) {
        String root;
        if (!FArchiveManager::getArchiveRootText(path, root)) return false;
        volumeName.append(root);
        return true;
    }
    return getNativeVolumeName(path, volumeName);
}

int32 FNFileSystem::isInArchive(FPath* path) {
    if (!isVirtualFileSystemPath(path)) return 0;
    return FArchiveManager::instance().isInArchive(path);
}

FFileIterator* FNFileSystem::newIterator(FPath* folder, uint8 option) {
    if (isVirtualFileSystemPath(folder)) return FArchiveManager::instance().newArchiveIterator(folder);
    if (!isNativePath(folder)) return nullptr;
    return new (std::nothrow) FNFileIterator(folder, option, 0);
}

//------------------------------------------------------------------------------------------------------
// Native operations

bool FNFileSystem::folderExists(FPath* path) {
    if (ArchiveRoute route = routeArchive(path); route.isArchive)
        return route.fileSystem && route.entry->isFolder() && route.fileSystem->exists(route.entry);
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    Os::FileStatus status;
    if (Os::queryFileStatus(text.c_str(), status) != 0) {
        String precomposed;
        if (!precomposedText(*native, precomposed) || Os::queryFileStatus(toUtf8(precomposed).c_str(), status) != 0 ||
            !status.isFolder)
            return false;
        native->setPath(precomposed);
    }
    if (!status.isFolder) return false;
    if (!native->isFolder()) native->setType(FPath::kFolder);
    return true;
}

bool FNFileSystem::setWritable(FPath* path, bool writable) {
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    Os::FileStatus status;
    if (Os::queryFileStatus(text.c_str(), status) != 0) return false;
    if (status.readOnly != writable) return false;
    if (Os::setReadOnly(text.c_str(), !writable) == 0) return true;
    if (!writable || native->isRoot()) return false;
    FNPath parent(*native);
    if (!parent.makeFolderPath() || !setWritable(&parent, true)) return false;
    return Os::setReadOnly(text.c_str(), false) == 0;
}

bool FNFileSystem::isAbsolutePath(const FPath* path) {
    if (!path) return false;
    const uint32 length = path->fullPathLength();
    if (length > 2 && path->fullPathCharAt(0) == u'.' && path->fullPathCharAt(1) == u'.') return false;
    if (isVirtualFileSystemPath(const_cast<FPath*>(path))) return true;
    return length > 0 && path->fullPathCharAt(0) == u'/';
}

bool FNFileSystem::isRootText(const char16* text) {
    if (!text) return false;
    if (FArchiveManager::hasVirtualFileSystemPrefix(ConstString(text)))
        return FArchiveManager::isArchiveRootText(ConstString(text));
    return text[0] == 0 || (text[0] == u'/' && text[1] == 0);
}

void FNFileSystem::notifyChange(int32, FPath*, FPath*) {}

//------------------------------------------------------------------------------------------------------
// Services for the path family and the file stream

bool FNFileSystem::checkFolderText(String& text, char16 replacement) {
    text.text16();
    bool changed = false;
    for (uint32 i = 0; i < text.length(); ++i) {
        const char16 c = text.getChar16(i);
        char16 by;
        switch (c) {
        case u'?':
            by = replacement ? replacement : u'S';
            break;
        case u'*':
            by = replacement ? replacement : u'x';
            break;
        case u'\\':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
        case u':':
            by = replacement ? replacement : u'_';
            break;
        default:
            continue;
        }
        text.setChar16(i, by);
        changed = true;
    }
    return changed;
}

bool FNFileSystem::detectPathType(FPath* path) {
    if (!path) return false;
    if (path->getType() != FPath::kUndetermined) return true;
    std::string text;
    if (!getNativeText(*path, text)) return false;
    Os::FileStatus status;
    if (Os::queryFileStatus(text.c_str(), status) == 0) path->setType(status.isFolder ? FPath::kFolder : FPath::kFile);
    return true;
}

bool FNFileSystem::getRootText(const FPath& path, String& root) {
    std::string text;
    if (!getNativeText(path, text)) return false;
    root.assign(ConstString(u"/"));
    return true;
}

int32 FNFileSystem::translateError(int32 platformCode) {
    switch (Os::fileErrorKind(platformCode)) {
    case Os::FileErrorKind::none:
        return kErrorNone;
    case Os::FileErrorKind::notFound:
        return kErrorNotFound;
    case Os::FileErrorKind::ioFault:
        return kErrorIo;
    case Os::FileErrorKind::diskFull:
        return kErrorDiskFull;
    case Os::FileErrorKind::invalidName:
        return kErrorInvalidName;
    case Os::FileErrorKind::readOnly:
        return kErrorReadOnly;
    case Os::FileErrorKind::accessDenied:
        return kErrorAccessDenied;
    case Os::FileErrorKind::other:
        break;
    }
    return kErrorGeneral;
}

void FNFileSystem::getErrorText(int32 platformCode, String& text) {
    if (platformCode == 0) {
        text.appendFrom8(kNoErrorText);
        return;
    }
    String message;
    message.assignFromUtf8(Os::fileErrorText(platformCode).c_str());
    text.append(message);
}

//------------------------------------------------------------------------------------------------------
// Volumes

namespace {

// The watcher that follows the mount table while volume listeners exist, and the lock that guards it and
// the listener list (the watcher announces from its own thread).
std::mutex volumeLock;
Os::MountWatcher* volumeWatcher = nullptr;

bool volumeOfPath(FPath* path, Os::MountedVolume& volume) {
    IPtr<FNPath> native(FNFileSystem::getNativePath(path), false);
    std::string text;
    if (!native || !FNFileSystem::getNativeText(*native, text)) return false;
    return Os::findVolumeOfPath(text.c_str(), volume) == 0;
}

FNPath* newVolumeRoot(const Os::MountedVolume& volume) {
    String text;
    text.assignFromUtf8(volume.mountPoint.c_str());
    return new (std::nothrow) FNPath(text, FPath::kFolder);
}

} // namespace

bool FNFileSystem::getNativeVolumeName(FPath* path, String& name) {
    Os::MountedVolume volume;
    if (!volumeOfPath(path, volume)) return false;
    std::string label = Os::volumeLabel(volume);
    if (!label.empty()) {
        String text;
        text.assignFromUtf8(label.c_str());
        text.text16();
        for (uint32 i = 1; i < text.length(); i++)
            text.toLowerAt(i);
        name.append(text);
        return true;
    }
    if (const char16* kindName = getDriveKindName(Os::classifyVolume(volume))) name.append(ConstString(kindName));
    return !name.isEmpty();
}

bool FNFileSystem::getFileSizeText(FPath* path, String& text, int32 largestUnit) {
    double size = static_cast<double>(getFileSize(path));
    if (size <= 0) return false;
    int32 unit = 1;
    if (largestUnit != 1) {
        while (size > 1024 && unit != largestUnit && unit < 4) {
            size /= 1024;
            unit++;
        }
    }
    static const char8* const unitTexts[] = {"Bytes", "KB", "MB", "GB"};
    text.printf8("%.3f %s", size, unitTexts[unit - 1]);
    return true;
}

bool FNFileSystem::addVolumeListener(CmObject* listener) {
    if (!listener) return false;
    std::unique_lock<std::mutex> guard(volumeLock);
    if (volumeListeners.isEmpty() && !volumeWatcher) {
        auto* watcher = new (std::nothrow) Os::MountWatcher;
        if (watcher && watcher->start([this](const Os::MountedVolume& volume, bool arrived) {
                if (Os::classifyVolume(volume) == kDriveUnrecognised) return;
                IPtr<FNPath> root(newVolumeRoot(volume), false);
                announceVolumeChange(arrived ? "VolMount" : "VolUnmount", root);
            }))
            volumeWatcher = watcher;
        else
            delete watcher;
    }
    listener->addRef();
    bool added = volumeListeners.add(listener);
    if (!added) listener->release();
    return added;
}

bool FNFileSystem::removeVolumeListener(CmObject* listener) {
    Os::MountWatcher* finished = nullptr;
    bool removed;
    {
        std::lock_guard<std::mutex> guard(volumeLock);
        removed = listener && volumeListeners.remove(listener);
        if (volumeListeners.isEmpty()) std::swap(finished, volumeWatcher);
    }
    // Stopped outside the lock: the watcher may be waiting for it in an announcement.
    if (finished) {
        finished->stop();
        delete finished;
    }
    return removed;
}

void FNFileSystem::announceVolumeChange(const char8* name, FPath* root) {
    IPtr<FMessage> message(new (std::nothrow) FMessage(name), false);
    if (!message) return;
    if (root) message->setObject("kRootPath", root->clone(), true);
    FMessenger* messenger = FMessenger::instance();
    std::lock_guard<std::mutex> guard(volumeLock);
    if (!messenger) return;
    for (int32 i = 0; i < volumeListeners.count(); i++) {
        CmObject* listener = volumeListeners.at(i);
        auto* copy = static_cast<FMessage*>(message->clone());
        if (listener && copy) messenger->postMessage(listener, copy, false, 0);
    }
}

bool FNFileSystem::getVolumes(CmContainer& result, uint32 mask) {
    if (mask & kDriveArchive) FArchiveManager::instance().collectRootFolders(result);
    std::vector<Os::MountedVolume> volumes;
    if (Os::listMountedVolumes(volumes) != 0) return false;
    for (const Os::MountedVolume& volume : volumes) {
        const int32 kind = Os::classifyVolume(volume);
        const bool taken =
            mask == kUnrecognisedDrivesMask ? kind == kDriveUnrecognised : (static_cast<uint32>(kind) & mask) != 0;
        if (!taken) continue;
        if (FNPath* root = newVolumeRoot(volume)) {
            if (!result.add(root)) root->release();
        }
    }
    return true;
}

int32 FNFileSystem::getDriveKind(FPath* path) {
    if (isVirtualFileSystemPath(path)) return kDriveArchive;
    Os::MountedVolume volume;
    if (!volumeOfPath(path, volume)) return kDriveUnrecognised;
    return Os::classifyVolume(volume);
}

const char16* FNFileSystem::getDriveKindName(int32 kind) {
    switch (kind) {
    case kDriveFixed:
        return u"Harddisk";
    case kDriveRemovable:
        return u"Removable Drive";
    case kDriveCompactDisc:
        return u"Compact Disc";
    case kDriveNetwork:
        return u"Network Drive";
    default:
        return nullptr;
    }
}

FPath* FNFileSystem::getRootFolder(FPath* path) {
    if (!path) return nullptr;
    auto* root = static_cast<FPath*>(path->clone());
    if (!root) return nullptr;
    // Each step moves one folder up; a path never has more levels than characters.
    for (uint32 guard = root->getFullPathText().length() + 2; !root->isRoot() && guard > 0; guard--)
        if (!root->makeFolderPath()) break;
    return root;
}

bool FNFileSystem::getFreeSpace(FPath* path, int64& freeBytes, int64* totalBytes) {
    if (totalBytes) *totalBytes = 0;
    if (isVirtualFileSystemPath(path)) {
        freeBytes = 0;
        return true;
    }
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    uint64 available = 0, total = 0;
    if (Os::queryFreeSpace(text.c_str(), available, total) != 0) return false;
    freeBytes = static_cast<int64>(available);
    if (totalBytes) *totalBytes = static_cast<int64>(total);
    return true;
}

bool FNFileSystem::isWritable(FPath* path) {
    if (isVirtualFileSystemPath(path)) return false;
    IPtr<FNPath> native(getNativePath(path), false);
    std::string text;
    if (!native || !getNativeText(*native, text)) return false;
    Os::FileStatus status;
    if (Os::queryFileStatus(text.c_str(), status) != 0 || status.readOnly) return false;
    Os::MountedVolume volume;
    if (Os::findVolumeOfPath(text.c_str(), volume) != 0 || volume.readOnly) return false;
    const int32 kind = Os::classifyVolume(volume);
    return kind != kDriveUnrecognised && kind != kDriveCompactDisc;
}

bool FNFileSystem::getDiskNumber(FPath* path, String& text) {
    Os::MountedVolume volume;
    if (!volumeOfPath(path, volume)) return false;
    int64_t number = 0;
    if (Os::queryDiskNumber(volume, number) != 0) return false;
    text.printf8("%I64d", static_cast<int64>(number));
    return true;
}

//------------------------------------------------------------------------------------------------------
// Start-up: the default folder is kept in the preferences

namespace {

void loadGlobalDefault() {
    if (FNPath* folder = FNFileSystem::instance().getDefaultFolder())
        folder->loadDefault(FNFileSystem::kGlobalDefaultKey);
}

void storeGlobalDefault() {
    if (FNPath* folder = FNFileSystem::instance().getDefaultFolder())
        folder->storeDefault(FNFileSystem::kGlobalDefaultKey);
}

bool registerDefaultFolderCallbacks() {
    FDefaultPool::addPostLoadCallback(&loadGlobalDefault);
    FDefaultPool::addPreSaveCallback(&storeGlobalDefault);
    return true;
}

OneTimeProcedure defaultFolderStartup(true, &registerDefaultFolderCallbacks, "FNFileSystem", 50);

} // namespace

} // namespace Korvane
