#include "base/plugininterface/controller/editcontrollerex1.h"

#include "base/core/notify/updatehandler.h"

namespace Korvane::Qev {

EditControllerEx1::EditControllerEx1() {
    UpdateHandler::instance(true);
}

EditControllerEx1::~EditControllerEx1() {
    for (int32 i = 0; i < programLists.count(); ++i) {
        if (ProgramList* list = programLists.at(i).value.get()) list->removeDependent(this);
    }
    programLists.removeAll();
    units.removeAll();
}

tresult EditControllerEx1::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IUnitInfo)
    return EditController::queryInterface(iid, obj);
}

bool EditControllerEx1::addUnit(Unit* unit) {
    if (!unit) return false;
    const IPtr<Unit> owned(unit, false); // released again when not stored
    return units.add(owned);
}

bool EditControllerEx1::addProgramList(ProgramList* list) {
    if (!list) return false;
    const IPtr<ProgramList> owned(list, false);
    if (programLists.contains(list->getID())) return false;
    if (!programLists.add(list->getID(), owned)) return false;
    list->addDependent(this);
    return true;
}

ProgramList* EditControllerEx1::getProgramList(ProgramListID listId) const {
    return programLists.lookup(listId).value.get();
}

tresult EditControllerEx1::notifyProgramListChange(ProgramListID listId, int32 programIndex) {
    IPtr<IUnitHandler> unitHandler;
    unitHandler.queryFrom(componentHandler.get());
    return unitHandler ? unitHandler->notifyProgramListChange(listId, programIndex) : kResultFalse;
}

tresult EditControllerEx1::setProgramName(ProgramListID listId, int32 programIndex, const TChar* name) {
    ProgramList* list = getProgramList(listId);
    return list ? list->setProgramName(programIndex, name) : kResultFalse;
}

tresult EditControllerEx1::notifyUnitSelection() {
    IPtr<IUnitHandler> unitHandler;
    unitHandler.queryFrom(componentHandler.get());
    return unitHandler ? unitHandler->notifyUnitSelection(selectedUnit) : kResultFalse;
}

void EditControllerEx1::update(FUnknown* changedUnknown, int32 /*message*/) {
    if (!changedUnknown) return;
    void* answer = nullptr;
    if (changedUnknown->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk || !answer) return;
    IPtr<FObject> object(static_cast<FObject*>(answer), false);
    if (!object->isTypeOf(ProgramList::staticClassName(), true)) return;
    const auto* list = static_cast<const ProgramList*>(object.get());
    notifyProgramListChange(list->getID(), kAllProgramInvalid);
}

int32 EditControllerEx1::getUnitCount() {
    return units.count();
}

tresult EditControllerEx1::getUnitInfo(int32 unitIndex, UnitInfo& info) {
    Unit* unit = units.at(unitIndex).get();
    if (!unit) return kResultFalse;
    info = unit->getInfo();
    return kResultOk;
}

int32 EditControllerEx1::getProgramListCount() {
    return programLists.count();
}

tresult EditControllerEx1::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
    if (listIndex < 0 || listIndex >= programLists.count()) return kResultFalse;
    ProgramList* list = programLists.at(listIndex).value.get();
    if (!list) return kResultFalse;
    info = list->getInfo();
    return kResultOk;
}

tresult EditControllerEx1::getProgramName(ProgramListID listId, int32 programIndex, String128 name) {
    ProgramList* list = getProgramList(listId);
    return list ? list->getProgramName(programIndex, name) : kResultFalse;
}

tresult EditControllerEx1::getProgramInfo(ProgramListID listId, int32 programIndex, AttrID attributeId,
                                          String128 attributeValue) {
    ProgramList* list = getProgramList(listId);
    return list ? list->getProgramInfo(programIndex, attributeId, attributeValue) : kResultFalse;
}

tresult EditControllerEx1::hasProgramPitchNames(ProgramListID listId, int32 programIndex) {
    ProgramList* list = getProgramList(listId);
    return list ? list->hasPitchNames(programIndex) : kResultFalse;
}

tresult EditControllerEx1::getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                               String128 name) {
    ProgramList* list = getProgramList(listId);
    return list ? list->getPitchName(programIndex, midiPitch, name) : kResultFalse;
}

UnitID EditControllerEx1::getSelectedUnit() {
    return selectedUnit;
}

tresult EditControllerEx1::selectUnit(UnitID unitId) {
    selectedUnit = unitId;
    return kResultOk;
}

tresult EditControllerEx1::getUnitByBus(int32 /*type*/, int32 /*dir*/, int32 /*busIndex*/, int32 /*channel*/,
                                        UnitID& /*unitId*/) {
    return kResultFalse;
}

tresult EditControllerEx1::setUnitProgramData(int32 /*listOrUnitId*/, int32 /*programIndex*/, IBStream* /*data*/) {
    return kResultFalse;
}

} // namespace Korvane::Qev
