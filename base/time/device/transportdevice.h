// TransportDevice: the transport presented to the user interface. Every transport control and time is a
// value that views bind to by tag or name through a static value table; beside it the editors find direct
// operations on the shared transport (locate, cycle, display time, pre-roll and post-roll, scrub scale).
#pragma once

#include "base/core/containers/tlinkedlist.h"
#include "base/platform/values/uintvalue.h"
#include "base/platform/values/ustringlistvalue.h"
#include "base/time/device/devicenode.h"
#include "base/time/position/ttime.h"
#include "base/time/values/tprerollvalue.h"
#include "base/time/values/ttempovalue.h"
#include "base/time/values/ttimedomainvalue.h"
#include "base/time/values/ttimeproxyvalue.h"
#include "base/time/values/ttimevalue.h"

namespace Korvane {

// A display of the transport's time (the device keeps a list of them; it calls none of their operations).
class ITransportDisplay : public FUnknown {
protected:
    ~ITransportDisplay() = default;
};

// The transport device as the editors and views ask it. The operations without a name answer 0 (or do
// nothing) in this module.
class ITransportDevice : public FUnknown {
public:
    static constexpr FUID iid{0x83BC6171, 0x49704695, 0x9122F1C5, 0xB31AC4FA};

    virtual int32 transportQuery1() = 0;
    virtual int32 transportQuery2() = 0;
    virtual bool isFollowing() = 0;
    virtual int32 transportQuery4() = 0;
    virtual int32 transportQuery5() = 0;
    virtual double transportNumber6() = 0;
    virtual void transportAction7() = 0;
    virtual double transportNumber8() = 0;
    virtual void transportAction9() = 0;
    virtual void transportAction10() = 0;
    virtual double getCycleStartSeconds() = 0;
    virtual double getCycleEndSeconds() = 0;
    virtual void setCycleOn(bool state) = 0;
    virtual bool isCycleOn() = 0;
    virtual double getPreRollSeconds() = 0;
    virtual void setPreRollSeconds(double seconds) = 0;
    virtual int32 transportQuery17() = 0;
    virtual void transportAction18() = 0;
    virtual double getPostRollSeconds() = 0;
    virtual void setPostRollSeconds(double seconds) = 0;
    virtual int32 transportQuery21() = 0;
    virtual void transportAction22() = 0;
    virtual int32 transportQuery23() = 0;
    virtual void transportAction24() = 0;
    virtual int32 transportQuery25() = 0;
    virtual void transportAction26() = 0;
    virtual bool isSyncActive() = 0;
    virtual int32 transportQuery28() = 0;
    virtual int32 transportQuery29() = 0;

protected:
    ~ITransportDevice() = default;
};

class ITransportDevice2 : public ITransportDevice {
public:
    static constexpr FUID iid{0x7E64890C, 0xFA5C4ECB, 0xB37AD806, 0x65A86C99};

    virtual void addTransportDisplay(ITransportDisplay* display) = 0;
    virtual void removeTransportDisplay(ITransportDisplay* display) = 0;
    virtual void transportAction32() = 0;
    virtual void transportAction33() = 0;

protected:
    ~ITransportDevice2() = default;
};

// The project's time as a provider answers it; nothing here.
class IProjectTimeProvider {
public:
    virtual double getProjectTime() = 0;
    virtual double getProjectLength() = 0;

protected:
    ~IProjectTimeProvider() = default;
};

class TransportDevice : public PDevice, public ITransportDevice2, public IProjectTimeProvider {
public:
    KR_DECLARE_CLASS(TransportDevice, PDevice)

    // The rows of the value table.
    static constexpr int32 kValueCount = 38;
    struct ValueRow {
        int32 tag;
        const char8* name;
        const char16* title;       // none in any row
        const char16* secondTitle; // none in any row
        bool firstFlag;
        bool secondFlag;
    };
    static const ValueRow transportValueTable[kValueCount];

    TransportDevice();
    TransportDevice(const TransportDevice& other);
    ~TransportDevice() override;

    // Adds ITransportDevice2 (with ITransportDevice) to the device's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(PDevice)

    // The record is the device's: the transport device has none of its own.
    const MetaClass* getMetaClass() const override { return &PDevice::metaClassRecord; }
    CmObject* clone() const override;
    int32 handleMessage(FMessage& message) override;
    FUnknown* checkView(FUnknown* /*view*/) override { return nullptr; }

    // Tags are set through the values themselves: nothing happens here.
    void setValueByTag(int32 tag, int32 value) override;
    // Kinds: 0 row count, 1 tag at an index (-1 outside), 2 name, 3 title (else the name, in a shared
    // buffer), 4 second title (else as 3), 5 value by tag, 6 value by name, 7 and 8 the row's flags. A
    // value handed out gets the device as its owner (not owned) with the row's tag when it has none.
    intptr_t queryValue(int32 kind, int32 tagOrIndex, const char8* name) override;

    // Typed forms of the query.
    UValue* findValueByName(const char8* name) { return reinterpret_cast<UValue*>(queryValue(6, 0, name)); }

    // ITransportDevice / ITransportDevice2
    int32 transportQuery1() override { return 0; }
    int32 transportQuery2() override { return 0; }
    bool isFollowing() override { return following; }
    int32 transportQuery4() override { return 0; }
    int32 transportQuery5() override { return 0; }
    double transportNumber6() override { return 0.0; }
    void transportAction7() override {}
    double transportNumber8() override { return 0.0; }
    void transportAction9() override {}
    void transportAction10() override {}
    double getCycleStartSeconds() override;
    double getCycleEndSeconds() override;
    // A request to switch the cycle on is ignored while the cycle lock is set.
    void setCycleOn(bool state) override;
    bool isCycleOn() override;
    double getPreRollSeconds() override;
    void setPreRollSeconds(double seconds) override;
    int32 transportQuery17() override { return 0; }
    void transportAction18() override {}
    double getPostRollSeconds() override;
    void setPostRollSeconds(double seconds) override;
    int32 transportQuery21() override { return 0; }
    void transportAction22() override {}
    int32 transportQuery23() override { return 0; }
    void transportAction24() override {}
    int32 transportQuery25() override { return 0; }
    void transportAction26() override {}
    bool isSyncActive() override { return syncActive.getValue() != 0; }
    int32 transportQuery28() override { return 0; }
    int32 transportQuery29() override { return 0; }
    void addTransportDisplay(ITransportDisplay* display) override;
    void removeTransportDisplay(ITransportDisplay* display) override;
    void transportAction32() override {}
    void transportAction33() override {}

    // IProjectTimeProvider (not answered by the query)
    double getProjectTime() override { return 0.0; }
    double getProjectLength() override { return 0.0; }

    // --- Operations of the editors
    // Sets "time", then "displayTime" to the time "time" took; true. The flags are not used.
    bool locate(const TTime& time, int32 flags = 0);
    void setDisplayTime(const TTime& time, int32 flags = 0);
    TTime getDisplayTime() const { return displayTime.getTime(); }
    // The shared transport's cycle becomes the cycle values; with locate, the cycle is switched on and the
    // position goes to the cycle start (less the pre-roll when it is used).
    void setCycle(const TTime& start, const TTime& end, bool locateThere);
    TTime getCycleLeftTime() const { return cycleLeftTime.getTime(); }
    TTime getCycleRightTime() const { return cycleRightTime.getTime(); }
    TTime getPreRollTime() const { return preRoll.getTime(); }
    TTime getPostRollTime() const { return postRoll.getTime(); }
    void setScrubScale(double scale) { scrubScale = scale; }
    double getScrubScale() const { return scrubScale; }
    // Shared zero times.
    static const TTime& getReferenceTime();
    static const TTime& getTimeDisplayOffset();
    int32 getBarDisplayOffset() const { return 0; }
    bool isPlaying() const { return false; }
    bool isAutoLocate() const { return false; }
    int32 getDisplayFormat() const { return 0; }
    bool previewContinues() const { return true; }
    CmObject* getCycleMarkers() const { return nullptr; }

    void setCycleLock(bool state) { cycleLock = state; }
    void setFollowing(bool state) { following = state; }
    int32 countTransportDisplays() const { return displays.count(); }

    // The shared transport device (created by the "Transport" start-up), or null.
    static TransportDevice* shared();

private:
    UValue* valueAt(int32 row);

    UValue start, stop, forward, rewind, fastForward, fastRewind, cycle;
    TTimeValue time;
    TTimeProxyValue time2;
    TTimeValue displayTime, punchInTime, punchOutTime, cycleLeftTime, cycleRightTime;
    TPrerollValue preRoll, postRoll;
    TTimeFormatValue timeFormat, timeFormat2;
    TTimeDomainValue timeDomain, timeDomain2;
    UValue swapTimeFormats;
    TSignatureValue signature;
    UValue syncActive;
    UStringValue message;
    UValue metronomeOn, precountOn, editMode, usePreRoll, usePostRoll, recordLock;
    UStringListValue audioRecordMode, midiRecordMode, midiCycleRecordMode;
    UStringValue midiRecordModesCombined;
    UValue recordFromLeftLocator;
    UIntValue midiInActivity, midiOutActivity;
    UValue setCycleOnLocateMarker;

    bool cycleLock = false;
    bool following = false;
    double scrubScale = 1.0;
    TLinkedList<ITransportDisplay*> displays;
    // The cycle blocker of the full model; nothing here sets it.
    FUnknown* cycleBlocker = nullptr;
    int32 cycleBlockerFlags = 0;
};

} // namespace Korvane
