#include "base/core/thread/freadwritelock.h"

namespace Korvane {

FReadWriteLock::FReadWriteLock(const char8*) : handle(Os::createReadWriteLock()) {}

FReadWriteLock::~FReadWriteLock() {
    Os::closeReadWriteLock(handle);
}

void FReadWriteLock::lockRead() {
    Os::lockRead(handle);
}

void FReadWriteLock::unlockRead() {
    Os::unlockRead(handle);
}

uint32 FReadWriteLock::lockWrite() {
    return Os::lockWrite(handle);
}

void FReadWriteLock::unlockWrite() {
    Os::unlockWrite(handle);
}

} // namespace Korvane
