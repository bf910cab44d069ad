// The parameters of one kind of module processor as hosts and editors see them: a flat list of definitions
// grouped into units (one unit per component), the distinct unit kinds, the component objects that receive
// the parameter values, and a collision-free hash from parameter id to definition. A component's parameter
// has the id (component id << 16) | its own id and belongs to the unit of that component. Built once by one
// thread, then read from any thread without locks; look-ups never allocate.
#pragma once

#include "base/plugininterface/interfaces/iunitinfo.h"
#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"

#include <vector>

namespace Ombrix {

class ComponentBase;

class ModuleParameterLayout {
public:
    ModuleParameterLayout() = default;
    // Deletes every component taken over.
    ~ModuleParameterLayout();
    ModuleParameterLayout(const ModuleParameterLayout&) = delete;
    ModuleParameterLayout& operator=(const ModuleParameterLayout&) = delete;

    // Building, in this order.
    // The module's own parameters, unchanged.
    void addParameters(const ModuleParameterDefinition* definitions, int32 count);
    // A unit for the component and its parameters under the component's ids; units with the same kind name
    // share one unit kind (no kind name: no kind).
    void addComponent(const char8* name, int32 componentId, const ModuleParameterDefinition* definitions, int32 count,
                      const char8* kindName);
    void buildComponentIndex();
    void buildParameterHash();
    // Takes over the component of a unit (deleting the one before) and applies the unit's defaults to it;
    // a component id without a unit leaves the component with the caller.
    void setComponent(int32 componentId, ComponentBase* component);
    // Tells every component that the layout is complete.
    void notifyComponents();

    // Queries.
    // The index of the definition with the id (one hash, one read): -1 for an empty slot; an id outside the
    // layout may give another definition's index, so callers with such ids compare the id.
    int32 parameterIndex(uint32 id) const {
        if (hashTable.empty()) return -1;
        return hashTable[hashSlot(id, hashMultiplier, static_cast<uint32>(hashTable.size()))];
    }
    const ModuleParameterDefinition* findParameter(uint32 id) const;
    // The slot of a component id in `units` and `components`: -1 for an unknown id inside the index, 0 for
    // an id outside it.
    int32 componentSlot(int32 componentId) const;
    int32 componentSlotOf(uint32 parameterId, int32& localId) const;
    // The component of a unit, or null (no unit for the id, or none set).
    ComponentBase* componentFor(int32 componentId) const;

    int32 moduleParameterCount() const { return static_cast<int32>(parameters.size()); }
    const ModuleParameterDefinition* moduleParameterTable() const { return parameters.data(); }
    int32 moduleUnitCount() const { return static_cast<int32>(units.size()); }
    const Korvane::Qev::UnitInfo* moduleUnitTable() const { return units.data(); }
    int32 unitKindCount() const { return static_cast<int32>(unitKinds.size()); }
    const Korvane::Qev::ProgramListInfo* unitKindTable() const { return unitKinds.data(); }
    // Null for an index outside the kinds.
    const Korvane::Qev::ProgramListInfo* unitKind(int32 index) const;

    // The slot of a parameter id in a table of `size` slots (a power of two) under a multiplier.
    static uint32 hashSlot(uint32 id, int32 multiplier, uint32 size) {
        const uint32 m = static_cast<uint32>(multiplier);
        const uint32 h = m * (id >> 16) + (id & 0xFFFF) + (m >> 4) * ((id >> 8) & 0xFF);
        return (h ^ (h >> 8)) & (size - 1);
    }

    std::vector<Korvane::Qev::ProgramListInfo> unitKinds;
    std::vector<Korvane::Qev::UnitInfo> units;
    std::vector<ModuleParameterDefinition> parameters;
    std::vector<int32> hashTable; // slot -> index into parameters, -1 empty; length a power of two
    int32 hashMultiplier = 37;
    std::vector<int32>* componentIndex = nullptr; // component id -> slot, -1 none; owned
    std::vector<ComponentBase*> components;       // same order as units; owned, null until set
};

} // namespace Ombrix
