#include "base/io/vfs/fvfilesystem.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/ffiletype.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/uprogresshook.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/fpath.h"
#include "base/io/vfs/pathsteps.h"

#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace Korvane {

namespace {

std::mutex handlerMutex;

std::vector<IPtr<FVfsHandler>>& handlerList() {
    static std::vector<IPtr<FVfsHandler>> list;
    return list;
}

// The first registered handler for the file type, or null.
VfsCreateFunction findHandler(const FFileType& fileType) {
    std::lock_guard<std::mutex> guard(handlerMutex);
    for (const IPtr<FVfsHandler>& handler : handlerList()) {
        if (handler->fileType && handler->fileType->isEqual(fileType)) return handler->createFileSystem;
    }
    return nullptr;
}

bool isNativePathObject(const FPath* path) {
    return path && path->isTypeOf(FNPath::staticClassName(), true);
}

} // namespace

bool registerVfsHandler(const FFileType* fileType, VfsCreateFunction createFileSystem) {
    auto* handler = new (std::nothrow) FVfsHandler(fileType, createFileSystem);
    if (!handler) return false;
    std::lock_guard<std::mutex> guard(handlerMutex);
    handlerList().emplace_back(handler, false);
    return true;
}

void clearVfsHandlers() {
    std::lock_guard<std::mutex> guard(handlerMutex);
    handlerList().clear();
}

//------------------------------------------------------------------------------------------------------
// FVFileSystem

FVFileSystem::FVFileSystem(FPath* path, bool readOnly) : flags(readOnly ? kReadOnly : kReadWrite) {
    if (!path) return;
    mountSource = static_cast<FPath*>(path->clone());
    if (!isNativePathObject(path)) return;
    auto* native = static_cast<FNPath*>(path);
    if (native->isFolder()) {
        target = &FNFileSystem::instance();
        targetIsNative = true;
        baseFolder = new (std::nothrow) FNPath(*native);
        return;
    }
    if (VfsCreateFunction create = findHandler(native->getFileType())) target = create(native);
}

FVFileSystem::FVFileSystem(FFileSystem* target, bool readOnly)
    : target(target), targetIsNative(target == &FNFileSystem::instance()), flags(readOnly ? kReadOnly : kReadWrite) {}

FVFileSystem::FVFileSystem(const FVFileSystem& other)
    : FFileSystem(other), mountSource(other.mountSource), target(other.target), targetIsNative(other.targetIsNative),
      baseFolder(other.baseFolder), flags(other.flags) {
    if (mountSource) mountSource->addRef();
    if (target && !targetIsNative) target->addRef();
    if (baseFolder) baseFolder->addRef();
}

FVFileSystem::~FVFileSystem() {
    if (mountSource) mountSource->release();
    if (target && !targetIsNative) target->release();
    if (baseFolder) baseFolder->release();
}

CmObject* FVFileSystem::clone() const {
    return new (std::nothrow) FVFileSystem(*this);
}

void FVFileSystem::holdStreamPath(FStream* stream, bool hold) {
    if (!stream || !stream->isTypeOf(FFileStream::staticClassName(), true)) return;
    FPath* path = static_cast<FFileStream*>(stream)->getPath();
    if (!path) return;
    if (hold) {
        path->addRef();
    } else {
        path->release();
    }
}

FStream* FVFileSystem::createStream(FPath* path, int32 mode, int32* errorCode) {
    if (!canWrite()) return nullptr;
    IPtr<FPath> translated(toTargetPath(path), false);
    if (!translated) return nullptr;
    FStream* stream = target->createStream(translated, mode, errorCode);
    holdStreamPath(stream, true);
    return stream;
}

FStream* FVFileSystem::openStream(FPath* path, int32 mode, int32* errorCode) {
    if (!target) return nullptr;
    IPtr<FPath> translated(toTargetPath(path), false);
    if (!translated) return nullptr;
    FStream* stream = target->openStream(translated, mode, errorCode);
    holdStreamPath(stream, true);
    return stream;
}

bool FVFileSystem::closeStream(FStream* stream) {
    if (!target || !stream) return false;
    FPath* held = nullptr;
    if (stream->isTypeOf(FFileStream::staticClassName(), true)) held = static_cast<FFileStream*>(stream)->getPath();
    const bool closed = target->closeStream(stream);
    if (held) held->release();
    return closed;
}

bool FVFileSystem::removeFile(FPath* path) {
    if (!canWrite()) return false;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated && target->removeFile(translated);
}

bool FVFileSystem::exists(FPath* path) {
    if (!target) return false;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated && target->exists(translated);
}

bool FVFileSystem::rename(FPath* path, const String& newName) {
    if (!canWrite()) return false;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated && target->rename(translated, newName);
}

bool FVFileSystem::move(FPath* source, FPath* targetPath, bool updateSource) {
    if (!canWrite()) return false;
    IPtr<FPath> from(toTargetPath(source), false);
    IPtr<FPath> to(toTargetPath(targetPath), false);
    return from && to && target->move(from, to, updateSource);
}

FPath* FVFileSystem::copy(FPath* source, FPath* targetPath, UProgressHook* progress, int32* errorCode) {
    if (!target) return nullptr;
    IPtr<FPath> from(toTargetPath(source), false);
    IPtr<FPath> to(toTargetPath(targetPath), false);
    if (!from || !to) return nullptr;
    FPath* copied = target->copy(from, to, progress, errorCode);
    if (!copied) return nullptr;
    // A target that names a folder gets a new path object back (one reference); the caller gets its own.
    if (copied != to.get()) copied->release();
    return targetPath;
}

bool FVFileSystem::createFolder(FPath* path) {
    if (!canWrite()) return false;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated && target->createFolder(translated);
}

bool FVFileSystem::setCurrentFolder(FPath* path) {
    if (!target) return false;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated && target->setCurrentFolder(translated);
}

bool FVFileSystem::getVolumeName(FPath* path, String& volumeName) {
    IPtr<FPath> translated(target ? toTargetPath(path) : nullptr, false);
    if (!translated) {
        volumeName.append(ConstString(u""));
        return false;
    }
    return target->getVolumeName(translated, volumeName);
}

bool FVFileSystem::removeFolder(FPath* path, bool recursive) {
    if (!canWrite()) return false;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated && target->removeFolder(translated, recursive);
}

bool FVFileSystem::getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation) {
    if (!target) return false;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated && target->getFileTimes(translated, lastWrite, creation);
}

int64 FVFileSystem::getStreamSize(FStream* stream) {
    return target ? target->getStreamSize(stream) : 0;
}

int64 FVFileSystem::getFileSize(FPath* path) {
    if (!target) return 0;
    IPtr<FPath> translated(toTargetPath(path), false);
    return translated ? target->getFileSize(translated) : 0;
}

bool FVFileSystem::makeValidName(String& name, char8 replacement, bool flag) {
    return target ? target->makeValidName(name, replacement, flag) : false;
}

FFileIterator* FVFileSystem::newIterator(FPath* folder, uint8 option) {
    if (!exists(folder)) return nullptr;
    return new (std::nothrow) FVFileIterator(this, folder, option);
}

bool FVFileSystem::hasTarget() const {
    return target != nullptr;
}

void FVFileSystem::setWritable(bool writable) {
    if (writable) {
        flags |= kWritePermission;
    } else {
        flags &= ~kWritePermission;
    }
}

FPath* FVFileSystem::toTargetPath(FPath* path) {
    if (!path) return nullptr;
    if (!baseFolder) return static_cast<FPath*>(path->clone());
    if (path->isRoot()) {
        baseFolder->addRef();
        return baseFolder;
    }
    const String full = path->getFullPathText();
    std::u16string text;
    for (uint32 i = 0; i < full.length(); ++i)
        text.push_back(full.charAt(i));
    std::vector<std::u16string> parts;
    if (!resolvePathSteps(text, parts)) return nullptr;
    auto* result = new (std::nothrow) FNPath(*baseFolder);
    if (!result) return nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        result->descendTo(String(parts[i].c_str(), static_cast<int32>(parts[i].size())),
                          last && path->isFile() ? FPath::kFile : FPath::kFolder);
    }
    return result;
}

FPath* FVFileSystem::toVirtualPath(FPath* targetPath) {
    if (!targetPath) return nullptr;
    if (!baseFolder) return static_cast<FPath*>(targetPath->clone());
    String folderText(targetPath->folder());
    const String base = baseFolder->getFullPathText();
    const int32 at = folderText.findString(base);
    if (at >= 0) folderText.remove(static_cast<uint32>(at), static_cast<int32>(base.length()));
    return new (std::nothrow)
        FPath(targetPath->name().text16(), folderText.text16(), targetPath->isFolder() ? FPath::kFolder : FPath::kFile);
}

//------------------------------------------------------------------------------------------------------
// FVFileIterator

FVFileIterator::FVFileIterator(FVFileSystem* fileSystem, FPath* folder, uint8 option)
    : FFileIterator(folder), fileSystem(fileSystem) {
    targetFolder = fileSystem ? fileSystem->toTargetPath(folder) : nullptr;
    if (targetFolder && fileSystem->getTarget()) inner = fileSystem->getTarget()->newIterator(targetFolder, option);
}

FVFileIterator::~FVFileIterator() {
    if (inner) inner->release();
    if (currentPath) currentPath->release();
    if (targetFolder) targetFolder->release();
}

FPath* FVFileIterator::current() {
    return currentPath;
}

FPath* FVFileIterator::next() {
    if (currentPath) currentPath->release();
    currentPath = nullptr;
    FPath* entry = inner ? inner->next() : nullptr;
    if (entry) currentPath = fileSystem->toVirtualPath(entry);
    return currentPath;
}

void FVFileIterator::reset() {
    if (inner) inner->reset();
}

//------------------------------------------------------------------------------------------------------

bool copyFolderContents(FFileSystem* source, FPath* folder, FFileSystem* target, UProgressHook* progress) {
    if (!source || !folder || !target) return false;
    if (progress) progress->begin();
    bool copied = true;
    if (FFileIterator* iterator = source->newIterator(folder, 1)) {
        while (FPath* entry = iterator->next()) {
            FPath* result = source->copyFile(entry, target, entry, progress, true, nullptr);
            if (!result) {
                copied = false;
                break;
            }
            if (result != entry) result->release();
        }
        iterator->release();
    }
    if (progress) progress->end();
    return copied;
}

} // namespace Korvane
