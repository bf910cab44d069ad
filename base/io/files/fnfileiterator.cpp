#include "base/io/files/fnfileiterator.h"

#include "base/io/files/fnfilesystem.h"
#include "base/os/file/osdirectory.h"
#include "base/os/file/osfilesystem.h"

#include <new>

namespace Korvane {

namespace {

// The Windows shortcut extension (the text from the last dot), which gives an entry the shortcut kind.
bool hasShortcutExtension(const String& name) {
    return name.endsWith(ConstString(u".lnk"), ConstString::caseInsensitive);
}

} // namespace

FNFileIterator::FNFileIterator(FPath* folder, uint8 option1, uint8 skipTypeDetection) noexcept
    : FFileIterator(folder), option1(option1), skipTypeDetection(skipTypeDetection),
      found(new (std::nothrow) Os::DirectoryEntry) {
    if (folder && folder->isTypeOf(FNPath::staticClassName(), true)) nativeFolder = static_cast<FNPath*>(folder);
    reset();
}

FNFileIterator::~FNFileIterator() {
    closeListing();
    delete found;
}

void FNFileIterator::closeListing() {
    if (listing) Os::closeDirectory(listing);
    listing = nullptr;
}

bool FNFileIterator::matchesPattern(const ConstString& name, const ConstString& pattern) {
    const char16* n = name.text16();
    const char16* p = pattern.text16();
    if (!n || !p) return false;
    // Greedy match with one backtrack point: the last '*' seen and where the name stood then.
    const char16* star = nullptr;
    const char16* resume = nullptr;
    while (*n) {
        if (*p == u'*') {
            star = p++;
            resume = n;
        } else if (*p == u'?' || *p == *n) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == u'*')
        ++p;
    return *p == 0;
}

void FNFileIterator::reset() {
    closeListing();
    hasPattern = false;
    std::string text;
    if (!nativeFolder || !found || !FNFileSystem::getNativeText(*nativeFolder, text)) {
        atEnd = true;
        return;
    }
    if (text.find('*') != std::string::npos && text.rfind('*') > text.rfind('/')) {
        // A search pattern in the last name: list the folder that holds it.
        patternFolder.assign(*nativeFolder);
        pattern = nativeFolder->name();
        if (!patternFolder.makeFolderPath() || !FNFileSystem::getNativeText(patternFolder, text)) {
            atEnd = true;
            return;
        }
        hasPattern = true;
    }
    // The system takes no longer text; the folder's entries would not fit.
    const uint32 needed = static_cast<uint32>(text.size()) + (text.back() == '/' ? 1 : 2);
    if (needed >= kMaxPathLength) {
        atEnd = true;
        return;
    }
    int32 error = 0;
    listing = Os::openDirectory(text.c_str(), error);
    atEnd = !listing;
    if (listing) advance();
}

void FNFileIterator::advance() {
    while (true) {
        if (!listing || !Os::nextDirectoryEntry(listing, *found)) {
            atEnd = true;
            return;
        }
        if (!hasPattern) return;
        String name;
        name.assignFromUtf8(found->name.c_str());
        if (matchesPattern(name, pattern)) return;
    }
}

FPath* FNFileIterator::current() {
    if (atEnd || !nativeFolder) return nullptr;
    entry.assign(hasPattern ? patternFolder : *nativeFolder);
    String name;
    name.assignFromUtf8(found->name.c_str());
    int16 type = found->isFolder ? FPath::kFolder : FPath::kFile;
    if (hasShortcutExtension(name)) type = FPath::kShortcut;
    entry.descendTo(name, type);
    // A symbolic link is this platform's shortcut: callers resolve it rather than enter it.
    std::string text;
    Os::FileStatus status;
    // A dangling link is told as a link too, though it counts as missing.
    if (type != FPath::kShortcut && FNFileSystem::getNativeText(entry, text)) {
        Os::queryFileStatus(text.c_str(), status);
        if (status.isLink) entry.setType(FPath::kShortcut);
    }
    entry.setSizeHint(static_cast<int32>(static_cast<uint32>(found->size)));
    entry.setHidden(found->hidden);
    if (!skipTypeDetection) entry.determineFileType(false);
    return &entry;
}

FPath* FNFileIterator::next() {
    FPath* answer = current();
    if (listing && !atEnd) advance();
    return listing ? answer : nullptr;
}

CmObject* FNFileIterator::clone() const {
    auto* copy = new (std::nothrow) FNFileIterator(folder, option1, skipTypeDetection);
    if (copy) copy->entry = entry;
    return copy;
}

} // namespace Korvane
