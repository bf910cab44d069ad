// DURezidadad: the module's own transport model, with the project-time context of its time displays.
#pragma once

#include "base/core/collections/intrusive/cmidlink.h"
#include "base/core/collections/intrusive/cmidlinkedlist.h"
#include "base/time/position/ttime.h"
#include "base/time/transport/ttransport.h"

namespace Korvane {

class TTask;

// Called when a registered task is due.
class IWakeup {
public:
    virtual void wakeup(TTask* task) = 0;

protected:
    ~IWakeup() = default;
};

// A wake-up registration. Keeps the class name and class test of CmIDLink.
class TTask : public CmIDLink {
public:
    TTask(IWakeup* target, int32 tag, int32 kind, double interval, bool thirdList) noexcept
        : target(target), tag(tag), kind(kind), interval(interval), thirdList(thirdList) {}
    TTask(const TTask& other) noexcept = default;
    ~TTask() override;

    // A new task with the same fields.
    CmObject* clone() const override { return new (std::nothrow) TTask(*this); }

    IWakeup* target = nullptr; // not owned
    int32 tag = 0;
    int32 kind = 0;        // 0: clock list; else position or third list
    double start = 0.0;    // seconds, set when the task joins a list
    double interval = 0.0; // seconds
    bool thirdList = false;
};

// The shared transport holds the position, the cycle range, the processing sample rate, the project
// frame rate and a musical domain on the shared tempo track, and keeps the wake-up tasks that
// time-driven objects register. It does not run by itself: nothing advances its position or fires its
// tasks, and start, stop and interrupt do nothing.
class DURezidadad : public TTransport, public IWakeup {
public:
    KR_DECLARE_CMOBJECT(DURezidadad, TTransport)

    DURezidadad();
    // Copies every time, domain, flag, scalar and the task lists (the tasks cloned); new locks.
    DURezidadad(const DURezidadad& other);
    ~DURezidadad() override;

    // Change reports and messages are ignored.
    void update(CmObject* changed, int32 message) override;
    using TTransport::update;
    bool notify(FMessage& message) override;
    const TTime& getPosition() const override { return position; }

    // --- ITransport
    bool start() override { return false; }
    bool stop() override { return false; }
    bool interrupt(int32) override { return false; }
    // Passes the transport's own cycle range on, whatever range it is given.
    void setCycleRange(const TTime& cycleStart, const TTime& cycleEnd) override;
    double getTransportValue() override { return transportValue; }

    // --- IWakeup: nothing to do.
    void wakeup(TTask*) override {}

    bool setSampleRate(double rate) {
        sampleRate = rate;
        return true;
    }
    double getSampleRate() const { return sampleRate; }
    int32 getFrameRate() const { return frameRate; }
    bool isCycleActive() const { return cycleActive && state != 1; }
    static const TimeDomain& getSecondsDomain();
    const TimeDomain& getMusicalDomain() const { return musicalDomain; }
    const TTime& getCycleStart() const { return cycleStart; }
    const TTime& getCycleEnd() const { return cycleEnd; }
    bool usesMusicalLocators() const { return musicalLocators; }
    int32 getTransportMode() const { return transportMode; }

    // Registers a task: without the third-list flag in the clock list (kind 0) or the position list,
    // with it in the third list (kind 0 then joins no list). The task belongs to the transport (the
    // caller keeps the pointer only until removeTask).
    TTask* addTask(IWakeup* target, int32 tag, double interval, int32 kind, bool thirdList);
    // Takes the task out of its list and deletes it; false for null.
    bool removeTask(TTask* task);

    double getCurrentTime() const { return 0.0; }
    double getPositionAtTime(double) const { return 0.0; }
    // Tempo and signature maps of a running transport: none.
    FUnknown* getTempoTrack() const { return nullptr; }
    FUnknown* getSignatureTrack() const { return nullptr; }
    // Registers nothing.
    void* scheduleWakeup(IWakeup*, int32, double) { return nullptr; }
    void refresh() {}
    static bool isRunning() { return false; }

    // Read access to the task lists.
    const CmIDLinkedList& getClockTasks() const { return clockTasks; }
    const CmIDLinkedList& getPositionTasks() const { return positionTasks; }
    const CmIDLinkedList& getThirdTasks() const { return thirdTasks; }

private:
    CmIDLinkedList clockTasks;
    CmIDLinkedList positionTasks;
    CmIDLinkedList thirdTasks;
    FLock taskLock{"FLock"};
    TTime position;
    TTime clockTime;
    TimeDomain musicalDomain;
    bool musicalLocators = false;
    TTime cycleStart;
    TTime cycleEnd;
    bool cycleActive = false;
    TTime auxiliaryTime;
    int32 transportMode = 0;
    double transportValue = 0.0;
    double sampleRate = 0.0;
    int32 frameRate = kTime25fps;
    // Of the full transport model; only initialised and copied here.
    TimeDomain secondDomain;
    double timeStamp = -1.0;
};

// The shared transport; null outside the start-up / shut-down lifetime.
DURezidadad* sharedTransport();

// The objects created beside the shared transport (the application framework's action processor and
// the shared transport device) live in other units, which install their makers here. A maker answers a
// new object with one reference; shut-down releases it. Without a maker nothing is created.
using TransportPartMaker = CmObject* (*)();
void setActionProcessorMaker(TransportPartMaker maker);
void setTransportDeviceMaker(TransportPartMaker maker);
CmObject* sharedActionProcessor();
CmObject* sharedTransportDevice();

// The "Transport" procedures (also registered to run at start-up and shut-down).
bool transportStartup();
bool transportShutdown();

} // namespace Korvane
