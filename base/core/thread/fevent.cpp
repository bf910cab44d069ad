#include "base/core/thread/fevent.h"

namespace Korvane {

FEvent::FEvent(const char8*) : handle(Os::createEvent(false, false)) {}

FEvent::~FEvent() {
    Os::closeEvent(handle);
}

bool FEvent::signal() {
    return Os::setEvent(handle);
}

bool FEvent::pulse() {
    return Os::pulseEvent(handle);
}

bool FEvent::reset() {
    return Os::resetEvent(handle);
}

uint32 FEvent::wait() {
    return Os::waitEvent(handle, Os::kInfinite);
}

bool FEvent::waitFor(uint32 milliseconds) {
    return Os::waitEvent(handle, milliseconds) != Os::kWaitTimeout;
}

} // namespace Korvane
