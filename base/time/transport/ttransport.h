// TTransport: the base transport, which passes every transport call on to its listeners.
#pragma once

#include "base/core/containers/tlinkedlist.h"
#include "base/core/object/cmobject.h"
#include "base/core/thread/flock.h"
#include "base/time/transport/itransport.h"

namespace Korvane {

// Listeners are not owned: a listener removes itself before it is destroyed. Listeners are called with
// the transport's lock held and must not add or remove listeners of the same transport from there.
class TTransport : public CmObject, public ITransport {
public:
    KR_DECLARE_CMOBJECT(TTransport, CmObject)

    TTransport() noexcept = default;
    // The state and the listener list are copied; the lock is a new one.
    TTransport(const TTransport& other);
    ~TTransport() override;

    // The current position: a shared 0 seconds here; derived transports answer their own.
    virtual const TTime& getPosition() const;
    // Appends / removes under the lock; true.
    virtual bool addListener(ITransport* listener);
    virtual bool removeListener(ITransport* listener);

    // --- ITransport: passed on to every listener in list order; true.
    bool start() override;
    bool stop() override;
    bool interrupt(int32 reason) override;
    bool notifyValue(int32 value) override;
    bool notifyChange() override;
    void setCycleRange(const TTime& cycleStart, const TTime& cycleEnd) override;
    bool notifyUpdate() override;
    // The largest answer of the listeners, at least 0.0 (the list is walked without the lock).
    double getTransportValue() override;
    // Stores the state, then passes it on.
    bool setState(int32 newState) override;

    int32 countListeners() const { return listeners.count(); }

protected:
    // Calls the function on every listener under the lock.
    template <class Function> void forEachListener(Function function);

    FLock lock{"FLock"};
    TLinkedList<ITransport*> listeners;
};

} // namespace Korvane
