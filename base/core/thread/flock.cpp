#include "base/core/thread/flock.h"

namespace Korvane {

FLock::FLock(const char8*) {}

FLock::~FLock() = default;

void FLock::lock() {
    mutex.lock();
}

void FLock::unlock() {
    mutex.unlock();
}

bool FLock::tryLock() {
    return mutex.tryLock();
}

} // namespace Korvane
