// A unit: a named section of a plug-in's parameters, optionally tied to a program list.
#pragma once

#include "base/core/object/fobject.h"
#include "base/plugininterface/interfaces/iunitinfo.h"

namespace Korvane::Qev {

class Unit : public FObject {
    KR_DECLARE_CLASS(Unit, FObject)

    // All zero.
    Unit();
    // The name is cut to 127 characters; null gives an empty name.
    Unit(const TChar* name, UnitID unitId, UnitID parentUnitId = kNoParentUnitId,
         ProgramListID programListId = kNoProgramListId);
    explicit Unit(const UnitInfo& info);

    const UnitInfo& getInfo() const { return info; }
    UnitID getID() const { return info.id; }

protected:
    UnitInfo info;
};

} // namespace Korvane::Qev
