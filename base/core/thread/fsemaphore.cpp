#include "base/core/thread/fsemaphore.h"

namespace Korvane {

FSemaphore::FSemaphore(int32 initialCount, const char8*) : handle(Os::createSemaphore(initialCount, 0x7FFFFFFF)) {}

FSemaphore::~FSemaphore() {
    Os::closeSemaphore(handle);
}

bool FSemaphore::wait(int32 milliseconds) {
    const uint32 time = milliseconds < 0 ? Os::kInfinite : static_cast<uint32>(milliseconds);
    return Os::waitSemaphore(handle, time) == Os::kWaitSignalled;
}

bool FSemaphore::signal(int32 count) {
    return Os::releaseSemaphore(handle, count);
}

} // namespace Korvane
