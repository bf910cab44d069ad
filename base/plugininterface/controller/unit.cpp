#include "base/plugininterface/controller/unit.h"

#include "base/platform/text/widetextbuffer.h"

#include <cstring>

namespace Korvane::Qev {

Unit::Unit() {
    std::memset(&info, 0, sizeof info);
}

Unit::Unit(const TChar* name, UnitID unitId, UnitID parentUnitId, ProgramListID programListId) {
    std::memset(&info, 0, sizeof info);
    info.id = unitId;
    info.parentUnitId = parentUnitId;
    info.programListId = programListId;
    WideTextBuffer(info.name, 128).assign(name);
}

Unit::Unit(const UnitInfo& unitInfo) : info(unitInfo) {}

} // namespace Korvane::Qev
