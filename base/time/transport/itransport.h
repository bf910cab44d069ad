// ITransport: what a transport tells the objects that listen to it.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class TTime;

// A listener implements the operations it reacts to; the state is the last one it was told.
class ITransport {
public:
    ITransport() noexcept = default;
    // Copies the state.
    ITransport(const ITransport& other) noexcept : state(other.state) {}
    ITransport& operator=(const ITransport& other) noexcept {
        state = other.state;
        return *this;
    }

    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool interrupt(int32 reason) = 0;
    virtual bool notifyValue(int32) { return true; }
    virtual bool notifyChange() { return true; }
    virtual void setCycleRange(const TTime& cycleStart, const TTime& cycleEnd) = 0;
    virtual bool notifyUpdate() { return true; }
    virtual double getTransportValue() { return 0.0; }
    virtual bool setState(int32 newState) {
        state = newState;
        return true;
    }

    int32 getState() const { return state; }

protected:
    ~ITransport() = default;

    int32 state = 0;
};

} // namespace Korvane
