#include "base/time/transport/durezidadad.h"

#include "base/core/startup/onetimeprocedure.h"
#include "base/time/tempo/tempotrack.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(DURezidadad, TTransport)

namespace {

DURezidadad* transport = nullptr;
CmObject* actionProcessor = nullptr;
CmObject* transportDevice = nullptr;
TransportPartMaker actionProcessorMaker = nullptr;
TransportPartMaker transportDeviceMaker = nullptr;

OneTimeProcedure transportStartupProcedure(true, &transportStartup, "Transport", 50);
OneTimeProcedure transportShutdownProcedure(false, &transportShutdown, "Transport", 50);

void releaseShared(CmObject*& object) {
    CmObject* old = object;
    object = nullptr;
    if (old) old->release();
}

} // namespace

TTask::~TTask() = default;

DURezidadad::DURezidadad() {
    // Tasks belong to their list: removing one releases it; copying the lists clones the tasks.
    clockTasks.setOwnership(true);
    positionTasks.setOwnership(true);
    thirdTasks.setOwnership(true);
    secondDomain = getSecondsDomain();
    musicalDomain.bindTracks(sharedTempoTrackInterface(), sharedSignatureTrackInterface(), kTimeTicks);
}

DURezidadad::DURezidadad(const DURezidadad& other)
    : TTransport(other), IWakeup(), clockTasks(other.clockTasks), positionTasks(other.positionTasks),
      thirdTasks(other.thirdTasks), position(other.position), clockTime(other.clockTime),
      musicalDomain(other.musicalDomain), musicalLocators(other.musicalLocators), cycleStart(other.cycleStart),
      cycleEnd(other.cycleEnd), cycleActive(other.cycleActive), auxiliaryTime(other.auxiliaryTime),
      transportMode(other.transportMode), transportValue(other.transportValue), sampleRate(other.sampleRate),
      frameRate(other.frameRate), secondDomain(other.secondDomain), timeStamp(other.timeStamp) {}

DURezidadad::~DURezidadad() {
    // Drop the change registrations held for this transport.
    FObject::removeDependent(static_cast<IDependent*>(nullptr));
}

void DURezidadad::update(CmObject*, int32) {}

bool DURezidadad::notify(FMessage&) {
    return false;
}

void DURezidadad::setCycleRange(const TTime&, const TTime&) {
    TTransport::setCycleRange(cycleStart, cycleEnd);
}

const TimeDomain& DURezidadad::getSecondsDomain() {
    static const TimeDomain seconds(kTimeSeconds, 1.0);
    return seconds;
}

TTask* DURezidadad::addTask(IWakeup* target, int32 tag, double interval, int32 kind, bool thirdList) {
    LockGuard guard(taskLock);
    TTask* task = new (std::nothrow) TTask(target, tag, kind, interval, thirdList);
    if (!task) return nullptr;
    CmIDLinkedList* list = nullptr;
    if (!thirdList) {
        task->start = kind == 0 ? clockTime.value : position.value;
        list = kind == 0 ? &clockTasks : &positionTasks;
    } else if (kind != 0) {
        task->start = auxiliaryTime.value;
        list = &thirdTasks;
    }
    if (list && !list->append(task)) {
        task->release();
        return nullptr;
    }
    return task;
}

bool DURezidadad::removeTask(TTask* task) {
    LockGuard guard(taskLock);
    if (!task) return false;
    CmIDLinkedList* list = nullptr;
    if (!task->thirdList)
        list = task->kind == 0 ? &clockTasks : &positionTasks;
    else if (task->kind != 0)
        list = &thirdTasks;
    // A task in its list is released (and so deleted) by the list; a task that joined none is deleted here.
    if (!list || !list->removeIdentical(task)) task->release();
    return true;
}

DURezidadad* sharedTransport() {
    return transport;
}

void setActionProcessorMaker(TransportPartMaker maker) {
    actionProcessorMaker = maker;
}

void setTransportDeviceMaker(TransportPartMaker maker) {
    transportDeviceMaker = maker;
}

CmObject* sharedActionProcessor() {
    return actionProcessor;
}

CmObject* sharedTransportDevice() {
    return transportDevice;
}

bool transportStartup() {
    // A second start-up keeps what the first one made.
    if (transport) return true;
    if (actionProcessorMaker) actionProcessor = actionProcessorMaker();
    transport = new (std::nothrow) DURezidadad;
    if (transportDeviceMaker) transportDevice = transportDeviceMaker();
    return true;
}

bool transportShutdown() {
    releaseShared(transportDevice);
    DURezidadad* old = transport;
    transport = nullptr;
    if (old) old->release();
    releaseShared(actionProcessor);
    return true;
}

} // namespace Korvane
