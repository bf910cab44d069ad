#include "base/io/files/ffileiterator.h"

#include "base/io/paths/fpath.h"

namespace Korvane {

FFileIterator::FFileIterator(FPath* folderPath) noexcept : folder(folderPath) {
    if (folder) folder->addRef();
}

FFileIterator::~FFileIterator() {
    if (folder) folder->release();
}

FPath* FFileIterator::current() {
    return nullptr;
}

FPath* FFileIterator::next() {
    return nullptr;
}

void FFileIterator::reset() {}

} // namespace Korvane
