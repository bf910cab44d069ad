#include "base/io/files/foldertreewalker.h"

#include "base/io/files/fnfileiterator.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"

#include <new>
#include <string>

namespace Korvane {

FolderTreeWalker::FolderTreeWalker(FPath* startFolder) noexcept {
    pending.setOwnership(true);
    startFolders.setOwnership(true);
    if (startFolder) {
        startFolders.append(startFolder);
    } else if (FNPath* root = new (std::nothrow) FNPath(ConstString(u"/"), FPath::kFolder)) {
        startFolders.append(root);
    }
    restart();
}

FolderTreeWalker::~FolderTreeWalker() {
    closeFolder();
    pending.removeAll();
    startFolders.removeAll();
}

void FolderTreeWalker::closeFolder() {
    if (iterator) iterator->release();
    iterator = nullptr;
    if (folder) folder->release();
    folder = nullptr;
}

void FolderTreeWalker::restart() {
    pending.removeAll();
    for (int32 index = 0; index < startFolders.count(); ++index) {
        if (CmObject* copy = startFolders.at(index)->clone()) pending.append(copy);
    }
    closeFolder();
}

FPath* FolderTreeWalker::next() {
    FNFileSystem& fileSystem = FNFileSystem::instance();
    while (true) {
        if (!iterator) {
            auto* nextFolder = static_cast<FPath*>(pending.removeFirst());
            if (!nextFolder) return nullptr;
            if (!fileSystem.folderExists(nextFolder)) {
                nextFolder->release();
                continue;
            }
            iterator = new (std::nothrow) FNFileIterator(nextFolder, 0, 0);
            folder = nextFolder;
            if (!iterator) {
                closeFolder();
                continue;
            }
        }
        FPath* entry = iterator->next();
        if (!entry) {
            closeFolder();
            continue;
        }
        std::string text;
        if (!FNFileSystem::getNativeText(*entry, text)) return nullptr;
        // Entered later: visible folders. Shortcuts and links have their own kind and are not entered;
        // this platform has no system attribute to leave folders out for.
        if (entry->isFolder() && !entry->isShortcut() && entry->isVisible()) {
            if (FNPath* copy = new (std::nothrow) FNPath(*static_cast<FNPath*>(entry))) pending.prepend(copy);
        }
        return entry;
    }
}

} // namespace Korvane
