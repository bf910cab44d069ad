// The native file system's operations on folder trees, names and attributes beyond the file-system
// interface.
#include "base/core/object/iptr.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/fnfileiterator.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/foldertreewalker.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include "base/io/vfs/farchivemanager.h"
#include "base/os/file/osfilesystem.h"
#include "base/os/shell/osshell.h"

#include <atomic>
#include <new>
#include <vector>

namespace Korvane {

namespace {

std::atomic<FNFileSystem::PendingWorkHandler> pendingWorkHandler{nullptr};

bool isNative(const FPath* path) {
    return path && path->isTypeOf(FNPath::staticClassName(), true);
}

// The full text without trailing separators (the root stays "/").
String folderKey(const FPath& path) {
    String text = path.getFullPathText();
    while (text.length() > 1 && text.getChar16(text.length() - 1) == u'/')
        text.remove(text.length() - 1);
    return text;
}

bool sameFolder(const FPath& a, const FPath& b) {
    return folderKey(a).compare(folderKey(b), ConstString::caseSensitive) == 0;
}

// A copy of a native path with folder type.
FNPath folderCopy(const FPath& path) {
    FNPath copy(*static_cast<const FNPath*>(&path));
    copy.setType(FPath::kFolder);
    return copy;
}

// copyFolderContents on one pair; entries that are the outermost target are left out, so a target inside
// the source is never copied into itself.
bool copyContents(FNFileSystem& fileSystem, const FNPath& source, const FNPath& target, int32 depth,
                  const FNPath& outermostTarget) {
    bool complete = true;
    FNPath sourceFolder(source);
    FNFileIterator iterator(&sourceFolder, 1, 0);
    while (FPath* found = iterator.next()) {
        const FNPath entry(*static_cast<FNPath*>(found));
        if (entry.getType() == FPath::kFile) {
            FNPath destination(entry.name(), target, FPath::kFile);
            if (fileSystem.exists(&destination)) continue; // never overwritten
            FPath* copied = fileSystem.copy(const_cast<FNPath*>(&entry), &destination);
            if (!copied) complete = false;
            if (copied && copied != &destination) copied->release();
        } else if (entry.isFolder() && (depth == -1 || depth > 0)) {
            if (sameFolder(entry, outermostTarget)) continue;
            FNPath subfolder(entry.name(), target, FPath::kFolder);
            if (!fileSystem.createFolder(&subfolder)) {
                complete = false;
                continue;
            }
            if (!copyContents(fileSystem, entry, subfolder, depth == -1 ? -1 : depth - 1, outermostTarget))
                complete = false;
        }
        // Shortcuts and links are not copied.
    }
    return complete;
}

} // namespace

void FNFileSystem::setPendingWorkHandler(PendingWorkHandler handler) {
    pendingWorkHandler.store(handler);
}

bool FNFileSystem::copyFolderStructure(FPath* source, FPath* target) {
    if (!isNative(source) || !isNative(target)) return false;
    const FNPath sourceFolder = folderCopy(*source);
    const FNPath targetFolder = folderCopy(*target);
    const bool targetInside = targetFolder.isInside(sourceFolder);
    bool complete = true;
    FolderTreeWalker walker(new (std::nothrow) FNPath(sourceFolder));
    while (FPath* entry = walker.next()) {
        if (!entry->isFolder()) continue;
        if (targetInside && (sameFolder(*entry, targetFolder) || entry->isInside(targetFolder))) continue;
        // The names from the source down to the entry.
        std::vector<String> names;
        FNPath step(*static_cast<FNPath*>(entry));
        while (!sameFolder(step, sourceFolder)) {
            if (step.isRoot() || step.name().isEmpty()) return false;
            names.insert(names.begin(), step.name());
            if (!step.makeFolderPath()) return false;
        }
        FNPath made(targetFolder);
        for (const String& name : names)
            made.descendTo(name, FPath::kFolder);
        if (!createFolder(&made)) complete = false;
    }
    return complete;
}

bool FNFileSystem::copyFolderContents(FPath* source, FPath* target, int32 depth) {
    if (!isNative(source) || !isNative(target)) return false;
    const FNPath targetFolder = folderCopy(*target);
    return copyContents(*this, folderCopy(*source), targetFolder, depth < -1 ? 0 : depth, targetFolder);
}

bool FNFileSystem::removeEmptySubfolders(FPath* folder) {
    if (!isNative(folder)) return false;
    bool empty = true;
    FNPath listed(*static_cast<FNPath*>(folder));
    FNFileIterator iterator(&listed, 0, 0);
    while (FPath* found = iterator.next()) {
        if (found->getType() == FPath::kFolder) {
            FNPath subfolder(*static_cast<FNPath*>(found));
            if (removeEmptySubfolders(&subfolder)) {
                removeFolder(&subfolder, false);
                continue;
            }
        }
        empty = false;
    }
    return empty;
}

bool FNFileSystem::isFolderEmpty(FPath* folder) {
    FNFileIterator iterator(folder, 0, 0);
    return iterator.next() == nullptr;
}

bool FNFileSystem::moveToRecycleBin(FPath* path) {
    std::string text;
    if (!isNative(path) || !getNativeText(*path, text)) return false;
    std::string trashedName;
    if (Os::moveToTrash(text, trashedName) != 0) return false;
    notifyChange(kChangeRemoved, path, nullptr);
    return true;
}

bool FNFileSystem::changeFileType(FPath* path, const FFileType& type) {
    if (!isNative(path)) return false;
    FNPath old(*static_cast<FNPath*>(path));
    path->setFileType(type);
    path->applyFileTypeExtension(true);
    if (old.name().compare(path->name(), ConstString::caseSensitive) == 0) return true;
    if (rename(&old, path->name())) return true;
    // The file keeps its name: so does the path.
    static_cast<FNPath*>(path)->assign(old);
    return false;
}

bool FNFileSystem::findFiles(const String& name, FPath* folder, CmContainer& result) {
    if (!isNative(folder)) return !result.isEmpty();
    CmLinkedList folders;
    folders.setOwnership(true);
    {
        FNFileIterator iterator(folder, 1, 0);
        while (FPath* found = iterator.next()) {
            auto* entry = static_cast<FNPath*>(found);
            if (entry->name().compare(name, ConstString::caseSensitive) == 0) {
                if (FNPath* copy = new (std::nothrow) FNPath(*entry)) result.add(copy);
            }
            if (entry->getType() == FPath::kFolder) {
                if (FNPath* copy = new (std::nothrow) FNPath(*entry)) folders.append(copy);
            }
        }
    }
    if (PendingWorkHandler handler = pendingWorkHandler.load()) handler();
    for (int32 index = 0; index < folders.count(); ++index)
        findFiles(name, static_cast<FPath*>(folders.at(index)), result);
    return !result.isEmpty();
}

bool FNFileSystem::matchNameCase(FPath* path) {
    if (!isNative(path) || path->name().isEmpty()) return false;
    FNPath folder(*static_cast<FNPath*>(path));
    if (!folder.makeFolderPath()) return false;
    FNFileIterator iterator(&folder, 0, 1);
    while (FPath* found = iterator.next()) {
        if (found->name().compare(path->name(), ConstString::caseInsensitive) == 0) {
            path->setName(static_cast<const ConstString&>(found->name()));
            return true;
        }
    }
    return false;
}

bool FNFileSystem::isHidden(FPath* path) {
    if (!path) return true;
    if (isVirtualFileSystemPath(path)) return !path->isVisible();
    if (!isNative(path)) return false;
    std::string text;
    if (!getNativeText(*path, text)) return true;
    const size_t slash = text.find_last_of('/');
    return Os::isHiddenName(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1);
}

FStream* FNFileSystem::openUrlStream(FPath* url) {
    if (!url || !url->isTypeOf(FUrl::staticClassName(), true)) return nullptr;
    // The URL's handler opens the stream and keeps its own reference; the caller gets one of its own.
    FStream* stream = static_cast<FUrl*>(url)->openStream();
    if (stream) stream->addRef();
    return stream;
}

bool FNFileSystem::reservedCheck() {
    return true;
}

bool FNFileSystem::isPlainFilePath(FPath*) {
    return true;
}

} // namespace Korvane
