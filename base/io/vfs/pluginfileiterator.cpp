#include "base/io/vfs/pluginfileiterator.h"

#include "base/io/paths/fpath.h"

#include <new>

namespace Korvane {

PluginFileIterator::PluginFileIterator(IVFileSystemIterator* handlerIterator, FPath* folderPath) noexcept
    : FFileIterator(folderPath), iterator(handlerIterator) {}

PluginFileIterator::~PluginFileIterator() = default;

CmObject* PluginFileIterator::clone() const {
    return nullptr;
}

FPath* PluginFileIterator::current() {
    return currentPath;
}

FPath* PluginFileIterator::next() {
    IPtr<FPath> path(new (std::nothrow) FPath, false);
    if (path && iterator && iterator->next(static_cast<IPath*>(path.get())) == kResultOk)
        currentPath = std::move(path);
    else
        currentPath.reset();
    return currentPath;
}

void PluginFileIterator::reset() {
    currentPath.reset();
    if (iterator) iterator->reset();
    next();
}

} // namespace Korvane
