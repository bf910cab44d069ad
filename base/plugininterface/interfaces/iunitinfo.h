// Units (named sections of a plug-in's parameters) and program lists as a host sees them, the host's
// handler for their changes, and the interfaces through which program and unit data are stored.
#pragma once

#include "base/core/object/funknown.h"
#include "base/plugininterface/interfaces/kitids.h"

#include <cstddef>

namespace Korvane {
class IBStream;
} // namespace Korvane

namespace Korvane::Qev {

using UnitID = int32;
using ProgramListID = int32;

// The root unit; every parameter belongs to it unless it names another.
inline constexpr UnitID kRootUnitId = 0;
// No parent unit / no program list.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
// A program index that means every program of a list.
inline constexpr int32 kAllProgramInvalid = -1;

// The record a host gets for each unit (268 bytes; part of the host interface).
struct UnitInfo {
    UnitID id;                   // kRootUnitId: the root
    UnitID parentUnitId;         // -1: none
    String128 name;              // terminated, at most 127 characters
    ProgramListID programListId; // -1: none
};

static_assert(sizeof(UnitInfo) == 268);
static_assert(offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);

// The record a host gets for each program list (264 bytes; part of the host interface).
struct ProgramListInfo {
    ProgramListID id;
    String128 name;     // terminated, at most 127 characters
    int32 programCount; // programs added so far
};

static_assert(sizeof(ProgramListInfo) == 264);
static_assert(offsetof(ProgramListInfo, name) == 4);
static_assert(offsetof(ProgramListInfo, programCount) == 260);

// The controller's units and program lists. The slot order is shared with hosts and must not change.
class IUnitInfo : public FUnknown {
public:
    static constexpr FUID iid{0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1};

    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, AttrID attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(int32 type, int32 dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

protected:
    ~IUnitInfo() = default;
};

// The host's side of unit changes. The slot order is shared with hosts and must not change.
class IUnitHandler : public FUnknown {
public:
    static constexpr FUID iid{0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56};

    // The plug-in selected another unit.
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    // Programs of a list changed (programIndex -1: every program of the list).
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;

protected:
    ~IUnitHandler() = default;
};

// A component that stores the data of single programs of a program list (for preset files).
// The slot order is shared with hosts and must not change.
class IProgramListData : public FUnknown {
public:
    static constexpr FUID iid{0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF};

    // kResultTrue when the list's program data can be read and written.
    virtual tresult programDataSupported(ProgramListID listId) = 0;
    virtual tresult getProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;
    virtual tresult setProgramData(ProgramListID listId, int32 programIndex, IBStream* data) = 0;

protected:
    ~IProgramListData() = default;
};

// A component that stores the data of a unit (for preset files).
// The slot order is shared with hosts and must not change.
class IUnitData : public FUnknown {
public:
    static constexpr FUID iid{0x6C389611, 0xD391455D, 0xB870B833, 0x94A0EFDD};

    // kResultTrue when the unit's data can be read and written.
    virtual tresult unitDataSupported(UnitID unitId) = 0;
    virtual tresult getUnitData(UnitID unitId, IBStream* data) = 0;
    virtual tresult setUnitData(UnitID unitId, IBStream* data) = 0;

protected:
    ~IUnitData() = default;
};

} // namespace Korvane::Qev
