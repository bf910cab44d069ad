// The edit controller with units and program lists: answers the host's unit queries and tells the
// host's unit handler when a program list or the selected unit changes.
#pragma once

#include "base/core/containers/tarray.h"
#include "base/core/containers/tdictionary.h"
#include "base/plugininterface/controller/editcontroller.h"
#include "base/plugininterface/controller/programlist.h"
#include "base/plugininterface/controller/unit.h"
#include "base/plugininterface/interfaces/iunitinfo.h"

namespace Korvane::Qev {

class EditControllerEx1 : public EditController, public IUnitInfo {
public:
    KR_DECLARE_CLASS(EditControllerEx1, EditController)

    // Makes sure the process-wide change-notification handler exists: program lists report their
    // changes through it.
    EditControllerEx1();
    // Stops observing the program lists, then releases them and the units.
    ~EditControllerEx1() override;

    // IUnitInfo first, then the edit controller's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(EditController)

    // Takes over the caller's reference (released again when the unit cannot be stored).
    bool addUnit(Unit* unit);
    // Takes over the caller's reference. Adds the list when no list has its id yet and observes it;
    // otherwise releases it and answers false.
    bool addProgramList(ProgramList* list);
    // The list with the id (borrowed), or null.
    ProgramList* getProgramList(ProgramListID listId) const;
    // Tells the host's unit handler that programs of a list changed; kResultFalse without one.
    tresult notifyProgramListChange(ProgramListID listId, int32 programIndex);

    // The list's setProgramName; kResultFalse when no list has the id.
    virtual tresult setProgramName(ProgramListID listId, int32 programIndex, const TChar* name);
    // Tells the host's unit handler the selected unit; kResultFalse without one.
    virtual tresult notifyUnitSelection();

    // A changed program list (of any list class) is reported to the host's unit handler for all of
    // its programs; other objects are ignored.
    void update(FUnknown* changedUnknown, int32 message) override;

    // IUnitInfo.
    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override;
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
    tresult getProgramInfo(ProgramListID listId, int32 programIndex, AttrID attributeId,
                           String128 attributeValue) override;
    tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) override;
    UnitID getSelectedUnit() override;
    // Stores the id without checking it.
    tresult selectUnit(UnitID unitId) override;
    tresult getUnitByBus(int32 type, int32 dir, int32 busIndex, int32 channel, UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

protected:
    TArray<IPtr<Unit>> units{0, 10};
    TDictionary<ProgramListID, IPtr<ProgramList>> programLists; // in order of adding
    UnitID selectedUnit = kRootUnitId;
};

} // namespace Korvane::Qev
