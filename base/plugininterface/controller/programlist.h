// Program lists: named programs with attributes and, in the pitch-name variant, names for single keys.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/plugininterface/controller/parameter.h"
#include "base/plugininterface/interfaces/iunitinfo.h"

#include <utility>
#include <vector>

namespace Korvane::Qev {

class ProgramList : public FObject {
    KR_DECLARE_CLASS(ProgramList, FObject)

    // No programs; the name is cut to 127 characters.
    ProgramList(const TChar* name, ProgramListID listId, UnitID unitId);
    // Copies the record, the unit and the program names; no attributes and no program parameter.
    ProgramList(const ProgramList& other);
    ProgramList& operator=(const ProgramList&) = delete;
    ~ProgramList() override;

    // kResultOk and the name cut to 127 characters; kResultFalse for an index without program.
    virtual tresult getProgramName(int32 programIndex, String128 name);
    virtual tresult setProgramName(int32 programIndex, const TChar* name);
    // kResultOk and the attribute's value cut to 127 characters; kResultFalse for an index without
    // program, a missing attribute or an empty value.
    virtual tresult getProgramInfo(int32 programIndex, const char8* attributeId, String128 value);
    // kResultFalse here: a plain list has no pitch names.
    virtual tresult hasPitchNames(int32 programIndex);
    virtual tresult getPitchName(int32 programIndex, int16 midiPitch, String128 name);
    // Appends a program; its index, or -1 when it could not be added.
    virtual int32 addProgram(const TChar* name);
    // Adds the attribute unless the program has it already (the first value stays); false for an
    // index without program.
    virtual bool setProgramInfo(int32 programIndex, const char8* attributeId, const TChar* value);
    // The program-selection parameter, made on the first call from the programs present then. Its one
    // initial reference is meant for the controller's parameter container (whose addParameter takes
    // it over); the list keeps a reference of its own, so the pointer stays valid as long as the list.
    virtual Parameter* getParameter();

    const ProgramListInfo& getInfo() const { return info; }
    ProgramListID getID() const { return info.id; }
    UnitID getUnitId() const { return unitId; }
    int32 getCount() const { return static_cast<int32>(programNames.size()); }

protected:
    using Attributes = std::vector<std::pair<String, String>>; // name (8-bit) -> value, in order of adding

    // True when the index names a program.
    bool inRange(int32 programIndex) const {
        return programIndex >= 0 && programIndex < static_cast<int32>(programNames.size());
    }

    ProgramListInfo info;
    UnitID unitId;
    std::vector<String> programNames;
    std::vector<Attributes> programInfos;
    IPtr<Parameter> listParameter;
};

class ProgramListWithPitchNames : public ProgramList {
    KR_DECLARE_CLASS(ProgramListWithPitchNames, ProgramList)

    ProgramListWithPitchNames(const TChar* name, ProgramListID listId, UnitID unitId);

    // Names a key of a program (replacing an older name) and tells the dependents; false for an index
    // without program.
    bool setPitchName(int32 programIndex, int16 pitch, const TChar* name);
    // Removes a key's name and tells the dependents; false when there was none or no such program.
    bool removePitchName(int32 programIndex, int16 pitch);

    // kResultOk when the program has at least one pitch name.
    tresult hasPitchNames(int32 programIndex) override;
    // kResultOk and the name cut to 127 characters; kResultFalse without program, name or with an
    // empty name.
    tresult getPitchName(int32 programIndex, int16 midiPitch, String128 name) override;
    int32 addProgram(const TChar* name) override;

protected:
    using PitchNames = std::vector<std::pair<int16, String>>; // in order of adding

    // The program's pitch names, or null for an index without them.
    PitchNames* pitchNamesOf(int32 programIndex);

    std::vector<PitchNames> pitchNames;
};

} // namespace Korvane::Qev
