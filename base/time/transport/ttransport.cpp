#include "base/time/transport/ttransport.h"

#include "base/time/position/ttime.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TTransport, CmObject)

TTransport::TTransport(const TTransport& other) : CmObject(other), ITransport(other), listeners(other.listeners) {}

TTransport::~TTransport() = default;

template <class Function> void TTransport::forEachListener(Function function) {
    LockGuard guard(lock);
    for (int32 i = 0; i < listeners.count(); ++i)
        if (ITransport* listener = listeners.at(i)) function(listener);
}

const TTime& TTransport::getPosition() const {
    static const TTime zero;
    return zero;
}

bool TTransport::addListener(ITransport* listener) {
    LockGuard guard(lock);
    listeners.append(listener);
    return true;
}

bool TTransport::removeListener(ITransport* listener) {
    LockGuard guard(lock);
    listeners.remove(listener);
    return true;
}

bool TTransport::start() {
    forEachListener([](ITransport* listener) { listener->start(); });
    return true;
}

bool TTransport::stop() {
    forEachListener([](ITransport* listener) { listener->stop(); });
    return true;
}

bool TTransport::interrupt(int32 reason) {
    forEachListener([reason](ITransport* listener) { listener->interrupt(reason); });
    return true;
}

bool TTransport::notifyValue(int32 value) {
    forEachListener([value](ITransport* listener) { listener->notifyValue(value); });
    return true;
}

bool TTransport::notifyChange() {
    forEachListener([](ITransport* listener) { listener->notifyChange(); });
    return true;
}

void TTransport::setCycleRange(const TTime& cycleStart, const TTime& cycleEnd) {
    forEachListener([&](ITransport* listener) { listener->setCycleRange(cycleStart, cycleEnd); });
}

bool TTransport::notifyUpdate() {
    forEachListener([](ITransport* listener) { listener->notifyUpdate(); });
    return true;
}

double TTransport::getTransportValue() {
    double result = 0.0;
    for (int32 i = 0; i < listeners.count(); ++i) {
        ITransport* listener = listeners.at(i);
        if (!listener) continue;
        double value = listener->getTransportValue();
        if (value > result) result = value;
    }
    return result;
}

bool TTransport::setState(int32 newState) {
    state = newState;
    forEachListener([newState](ITransport* listener) { listener->setState(newState); });
    return true;
}

} // namespace Korvane
