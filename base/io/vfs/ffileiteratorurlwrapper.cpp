#include "base/io/vfs/ffileiteratorurlwrapper.h"

#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fnpath.h"

#include <new>

namespace Korvane {

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper(FPath* folderPath, FFileSystem* archiveFileSystem,
                                                 const ConstString& root)
    : FFileIterator(folderPath), urlPath(new (std::nothrow) FNPath(FPath::kFile), false) {
    rootText.assign(root);
    if (archiveFileSystem) inner = IPtr<FFileIterator>(archiveFileSystem->newIterator(folderPath, 1), false);
}

FFileIteratorUrlWrapper::~FFileIteratorUrlWrapper() = default;

CmObject* FFileIteratorUrlWrapper::clone() const {
    return nullptr;
}

FPath* FFileIteratorUrlWrapper::current() {
    return inner ? convert(inner->current()) : nullptr;
}

FPath* FFileIteratorUrlWrapper::next() {
    return inner ? convert(inner->next()) : nullptr;
}

void FFileIteratorUrlWrapper::reset() {}

FPath* FFileIteratorUrlWrapper::convert(FPath* path) {
    if (!path || !urlPath) return nullptr;
    String text(rootText);
    String entry;
    path->getFullPath(entry);
    text.append(entry);
    urlPath->setPathAndType(text, path->getType());
    urlPath->determineFileType(false);
    return urlPath;
}

} // namespace Korvane
