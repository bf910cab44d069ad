#include "base/io/files/fnfileiterator.h"

#include "base/io/files/fnfilesystem.h"
#include "base/os/file/osdirectory.h"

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

void FNFileIterator::reset() {
    closeListing();
    std::string text;
    if (!nativeFolder || !found || !FNFileSystem::getNativeText(*nativeFolder, text)) {
        atEnd = true;
        return;
    }
    int32 error = 0;
    listing = Os::openDirectory(text.c_str(), error);
    atEnd = !listing;
    if (listing) advance();
}

void FNFileIterator::advance() {
    if (!listing || !Os::nextDirectoryEntry(listing, *found)) atEnd = true;
}

FPath* FNFileIterator::current() {
    if (atEnd || !nativeFolder) return nullptr;
    entry.assign(*nativeFolder);
    String name;
    name.assignFromUtf8(found->name.c_str());
    int16 type = found->isFolder ? FPath::kFolder : FPath::kFile;
    if (hasShortcutExtension(name)) type = FPath::kShortcut;
    entry.descendTo(name, type);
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
