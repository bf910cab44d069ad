#include "base/time/device/transportdevice.h"

#include "base/core/notify/updatehandler.h"
#include "base/time/transport/durezidadad.h"

#include <cstring>
#include <new>

namespace Korvane {

namespace {

TimeDomain seconds() {
    return TimeDomain(kTimeSeconds, 1.0);
}

CmObject* makeTransportDevice() {
    return new (std::nothrow) TransportDevice;
}

// The shared transport device is made by the "Transport" start-up once this unit is part of the program.
struct MakerInstaller {
    MakerInstaller() { setTransportDeviceMaker(&makeTransportDevice); }
} makerInstaller;

} // namespace

const TransportDevice::ValueRow TransportDevice::transportValueTable[kValueCount] = {
    {4015, "start", nullptr, nullptr, false, false},
    {4016, "stop", nullptr, nullptr, false, false},
    {4017, "forward", nullptr, nullptr, false, false},
    {4018, "rewind", nullptr, nullptr, false, false},
    {4112, "fastForward", nullptr, nullptr, false, false},
    {4111, "fastRewind", nullptr, nullptr, false, false},
    {4022, "cycle", nullptr, nullptr, false, false},
    {4023, "time", nullptr, nullptr, false, false},
    {4101, "time2", nullptr, nullptr, false, false},
    {4024, "displayTime", nullptr, nullptr, false, false},
    {4028, "punchInTime", nullptr, nullptr, false, false},
    {4029, "punchOutTime", nullptr, nullptr, false, false},
    {4030, "cycleLeftTime", nullptr, nullptr, false, false},
    {4031, "cycleRightTime", nullptr, nullptr, false, false},
    {4032, "preRoll", nullptr, nullptr, false, false},
    {4033, "postRoll", nullptr, nullptr, false, false},
    {4025, "timeFormat", nullptr, nullptr, false, false},
    {4102, "timeFormat2", nullptr, nullptr, false, false},
    {4103, "timeDomain", nullptr, nullptr, false, false},
    {4104, "timeDomain2", nullptr, nullptr, false, false},
    {4105, "swapTimeFormats", nullptr, nullptr, false, false},
    {4027, "signature", nullptr, nullptr, false, false},
    {4034, "syncActive", nullptr, nullptr, false, false},
    {4098, "message", nullptr, nullptr, false, false},
    {4099, "metronomeOn", nullptr, nullptr, false, false},
    {4100, "precountOn", nullptr, nullptr, false, false},
    {4036, "editMode", nullptr, nullptr, false, false},
    {4037, "usePreRoll", nullptr, nullptr, false, false},
    {4038, "usePostRoll", nullptr, nullptr, false, false},
    {4116, "recordLock", nullptr, nullptr, false, false},
    {4118, "audioRecordMode", nullptr, nullptr, false, false},
    {4106, "midiRecordMode", nullptr, nullptr, false, false},
    {4107, "midiCycleRecordMode", nullptr, nullptr, false, false},
    {4119, "midiRecordModesCombined", nullptr, nullptr, false, false},
    {4108, "recordFromLeftLocator", nullptr, nullptr, false, false},
    {4109, "midiInActivity", nullptr, nullptr, false, false},
    {4110, "midiOutActivity", nullptr, nullptr, false, false},
    {4117, "setCycleOnLocateMarker", nullptr, nullptr, false, false},
};

TransportDevice::TransportDevice()
    : timeFormat(kTimeSeconds, 1.0), timeFormat2(kTimeSeconds, 1.0), timeDomain(kTimeSeconds, 1.0),
      timeDomain2(kTimeSeconds, 1.0) {}

TransportDevice::TransportDevice(const TransportDevice& other)
    : PDevice(other), start(other.start), stop(other.stop), forward(other.forward), rewind(other.rewind),
      fastForward(other.fastForward), fastRewind(other.fastRewind), cycle(other.cycle), time(other.time),
      displayTime(other.displayTime), punchInTime(other.punchInTime), punchOutTime(other.punchOutTime),
      cycleLeftTime(other.cycleLeftTime), cycleRightTime(other.cycleRightTime), preRoll(other.preRoll),
      postRoll(other.postRoll), timeFormat(other.timeFormat), timeFormat2(other.timeFormat2),
      timeDomain(other.timeDomain), timeDomain2(other.timeDomain2), swapTimeFormats(other.swapTimeFormats),
      signature(other.signature), syncActive(other.syncActive), message(other.message), metronomeOn(other.metronomeOn),
      precountOn(other.precountOn), editMode(other.editMode), usePreRoll(other.usePreRoll),
      usePostRoll(other.usePostRoll), recordLock(other.recordLock), audioRecordMode(other.audioRecordMode),
      midiRecordMode(other.midiRecordMode), midiCycleRecordMode(other.midiCycleRecordMode),
      midiRecordModesCombined(other.midiRecordModesCombined), recordFromLeftLocator(other.recordFromLeftLocator),
      midiInActivity(other.midiInActivity), midiOutActivity(other.midiOutActivity),
      setCycleOnLocateMarker(other.setCycleOnLocateMarker), cycleLock(other.cycleLock), following(other.following),
      scrubScale(other.scrubScale) {
    // The copies' owner is the device copied from; they are bound to this one when first handed out.
    for (int32 row = 0; row < kValueCount; ++row)
        if (UValue* value = valueAt(row)) value->setOwner(nullptr, 0);
}

TransportDevice::~TransportDevice() {
    if (UpdateHandler* handler = UpdateHandler::instance(false))
        handler->cancelUpdates(static_cast<FUnknown*>(static_cast<IController*>(this)));
    for (int32 row = 0; row < kValueCount; ++row)
        if (UValue* value = valueAt(row)) value->setOwner(nullptr, 0);
}

CmObject* TransportDevice::clone() const {
    return new (std::nothrow) TransportDevice(*this);
}

tresult TransportDevice::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ITransportDevice2)
    if (obj && iidEqual(queryIid, ITransportDevice::iid.toTUID())) {
        addRef();
        *obj = static_cast<ITransportDevice*>(static_cast<ITransportDevice2*>(this));
        return kResultOk;
    }
    return PDevice::queryInterface(queryIid, obj);
}

int32 TransportDevice::handleMessage(FMessage& /*message*/) {
    return 0;
}

void TransportDevice::setValueByTag(int32 /*tag*/, int32 /*value*/) {}

UValue* TransportDevice::valueAt(int32 row) {
    UValue* const values[kValueCount] = {&start,
                                         &stop,
                                         &forward,
                                         &rewind,
                                         &fastForward,
                                         &fastRewind,
                                         &cycle,
                                         &time,
                                         &time2,
                                         &displayTime,
                                         &punchInTime,
                                         &punchOutTime,
                                         &cycleLeftTime,
                                         &cycleRightTime,
                                         &preRoll,
                                         &postRoll,
                                         &timeFormat,
                                         &timeFormat2,
                                         &timeDomain,
                                         &timeDomain2,
                                         &swapTimeFormats,
                                         &signature,
                                         &syncActive,
                                         &message,
                                         &metronomeOn,
                                         &precountOn,
                                         &editMode,
                                         &usePreRoll,
                                         &usePostRoll,
                                         &recordLock,
                                         &audioRecordMode,
                                         &midiRecordMode,
                                         &midiCycleRecordMode,
                                         &midiRecordModesCombined,
                                         &recordFromLeftLocator,
                                         &midiInActivity,
                                         &midiOutActivity,
                                         &setCycleOnLocateMarker};
    return row >= 0 && row < kValueCount ? values[row] : nullptr;
}

intptr_t TransportDevice::queryValue(int32 kind, int32 tagOrIndex, const char8* name) {
    if (kind == 0) return kValueCount;
    if (kind == 1) return tagOrIndex >= 0 && tagOrIndex < kValueCount ? transportValueTable[tagOrIndex].tag : -1;
    int32 row = -1;
    for (int32 i = 0; i < kValueCount && row < 0; ++i) {
        if (kind == 6 ? (name && std::strcmp(name, transportValueTable[i].name) == 0)
                      : transportValueTable[i].tag == tagOrIndex)
            row = i;
    }
    if (row < 0) return 0;
    const ValueRow& entry = transportValueTable[row];
    switch (kind) {
    case 2:
        return reinterpret_cast<intptr_t>(entry.name);
    case 3:
    case 4: {
        const char16* title = kind == 4 && entry.secondTitle ? entry.secondTitle : entry.title;
        if (title) return reinterpret_cast<intptr_t>(title);
        // One shared buffer, overwritten by every call of these kinds.
        static char16 buffer[64];
        size_t i = 0;
        for (; entry.name[i] && i + 1 < std::size(buffer); ++i)
            buffer[i] = static_cast<char16>(entry.name[i]);
        buffer[i] = 0;
        return reinterpret_cast<intptr_t>(buffer);
    }
    case 5:
    case 6: {
        UValue* value = valueAt(row);
        if (value && !value->getOwner()) value->setOwner(this, entry.tag, false);
        return reinterpret_cast<intptr_t>(value);
    }
    case 7:
        return entry.firstFlag ? 1 : 0;
    case 8:
        return entry.secondFlag ? 1 : 0;
    default:
        return 0;
    }
}

double TransportDevice::getCycleStartSeconds() {
    return cycleLeftTime.getTime().valueIn(seconds());
}

double TransportDevice::getCycleEndSeconds() {
    return cycleRightTime.getTime().valueIn(seconds());
}

void TransportDevice::setCycleOn(bool state) {
    if (state && cycleLock) return;
    cycle.setValue(state ? 1 : 0);
    cycle.notifyEdit();
}

bool TransportDevice::isCycleOn() {
    if (cycleBlocker && (cycleBlockerFlags & 1) != 0) return false;
    return cycle.getValue() != 0;
}

double TransportDevice::getPreRollSeconds() {
    return preRoll.getTime().valueIn(seconds());
}

void TransportDevice::setPreRollSeconds(double value) {
    preRoll.setSeconds(value, false);
}

double TransportDevice::getPostRollSeconds() {
    return postRoll.getTime().valueIn(seconds());
}

void TransportDevice::setPostRollSeconds(double value) {
    postRoll.setSeconds(value, false);
}

void TransportDevice::addTransportDisplay(ITransportDisplay* display) {
    displays.add(display);
}

void TransportDevice::removeTransportDisplay(ITransportDisplay* display) {
    displays.remove(display);
}

bool TransportDevice::locate(const TTime& position, int32 /*flags*/) {
    time.assignClamped(position);
    displayTime.assignClamped(time.getTime());
    return true;
}

void TransportDevice::setDisplayTime(const TTime& position, int32 /*flags*/) {
    displayTime.assignClamped(position);
}

void TransportDevice::setCycle(const TTime& cycleStart, const TTime& cycleEnd, bool locateThere) {
    TTime left(cycleStart);
    TTime right(cycleEnd);
    if (DURezidadad* transport = sharedTransport()) {
        transport->setCycleRange(cycleStart, cycleEnd);
        left = transport->getCycleStart();
        right = transport->getCycleEnd();
    }
    cycleLeftTime.assignClamped(left);
    cycleRightTime.assignClamped(right);
    if (!locateThere) return;
    setCycleOn(true);
    double target = left.valueIn(seconds());
    if (usePreRoll.getValue() != 0) target -= getPreRollSeconds();
    locate(TTime(seconds(), target));
}

const TTime& TransportDevice::getReferenceTime() {
    static const TTime zero(TimeDomain(kTimeSeconds, 1.0), 0.0);
    return zero;
}

const TTime& TransportDevice::getTimeDisplayOffset() {
    static const TTime zero(TimeDomain(kTimeSeconds, 1.0), 0.0);
    return zero;
}

TransportDevice* TransportDevice::shared() {
    CmObject* device = sharedTransportDevice();
    return device && device->isTypeOf("TransportDevice", false) ? static_cast<TransportDevice*>(device) : nullptr;
}

} // namespace Korvane
