#include "ombrix4/engine/moduleparams/moduleparameterlayout.h"

#include "base/core/text/textunits.h"
#include "ombrix4/engine/components/componentbase.h"

#include <algorithm>
#include <cstring>

namespace Ombrix {

namespace {

// Copies an 8-bit text into a zero-padded 128-unit buffer: at most 127 characters and a terminating zero.
void widenInto(const char8* text, Korvane::Qev::String128 out) {
    std::memset(out, 0, sizeof(Korvane::Qev::String128));
    if (!text) return;
    for (int i = 0; i < 127 && text[i] != 0; ++i) {
        Korvane::char16 unit = 0;
        if (!Korvane::TextUnits::widenChar(text[i], unit)) unit = u'?';
        out[i] = unit;
    }
}

} // namespace

ModuleParameterLayout::~ModuleParameterLayout() {
    for (ComponentBase* component : components)
        delete component;
    delete componentIndex;
}

void ModuleParameterLayout::addParameters(const ModuleParameterDefinition* definitions, int32 count) {
    for (int32 i = 0; i < count; ++i)
        parameters.push_back(definitions[i]);
}

void ModuleParameterLayout::addComponent(const char8* name, int32 componentId,
                                         const ModuleParameterDefinition* definitions, int32 count,
                                         const char8* kindName) {
    int32 kind = -1;
    if (kindName && kindName[0] != 0) {
        Korvane::Qev::String128 wide;
        widenInto(kindName, wide);
        for (size_t k = 0; k < unitKinds.size(); ++k) {
            if (std::memcmp(unitKinds[k].name, wide, sizeof(wide)) == 0) {
                kind = static_cast<int32>(k);
                break;
            }
        }
        if (kind < 0) {
            Korvane::Qev::ProgramListInfo info{};
            info.id = static_cast<int32>(unitKinds.size());
            std::memcpy(info.name, wide, sizeof(wide));
            info.programCount = 0;
            unitKinds.push_back(info);
            kind = info.id;
        }
    }

    Korvane::Qev::UnitInfo unit{};
    unit.id = componentId;
    unit.parentUnitId = Korvane::Qev::kNoParentUnitId;
    widenInto(name, unit.name);
    unit.programListId = kind;
    units.push_back(unit);

    for (int32 i = 0; i < count; ++i) {
        ModuleParameterDefinition definition = definitions[i];
        definition.id = (static_cast<uint32>(componentId) << 16) | definition.id;
        definition.unitId = componentId;
        parameters.push_back(definition);
    }
}

void ModuleParameterLayout::buildComponentIndex() {
    int32 largest = -1;
    for (const Korvane::Qev::UnitInfo& unit : units)
        largest = std::max(largest, unit.id);
    delete componentIndex;
    componentIndex = new std::vector<int32>(static_cast<size_t>(largest + 1), -1);
    for (size_t j = 0; j < units.size(); ++j)
        // A negative unit id has no place in the index.
        if (units[j].id >= 0) (*componentIndex)[static_cast<size_t>(units[j].id)] = static_cast<int32>(j);
}

void ModuleParameterLayout::buildParameterHash() {
    const size_t n = parameters.size();
    uint32 size = 1;
    while (size < n)
        size <<= 1;
    for (;;) {
        const int32 step = static_cast<int32>(std::max<uint32>(size / 16, 2) & ~1u);
        const int32 limit = static_cast<int32>(std::max<uint32>(size, 123));
        for (int32 m = 37; m < limit; m += step) {
            hashTable.assign(size, -1);
            bool separated = true;
            for (size_t i = 0; i < n && separated; ++i) {
                int32& slot = hashTable[hashSlot(parameters[i].id, m, size)];
                if (slot == -1) slot = static_cast<int32>(i);
                // No multiplier separates two definitions with one id: the first keeps the slot (as
                // findParameter finds it) instead of the search doubling the table for ever.
                else if (parameters[static_cast<size_t>(slot)].id != parameters[i].id)
                    separated = false;
            }
            if (separated) {
                hashMultiplier = m;
                return;
            }
        }
        size <<= 1;
    }
}

int32 ModuleParameterLayout::componentSlot(int32 componentId) const {
    if (componentIndex && componentId >= 0 && componentId < static_cast<int32>(componentIndex->size()))
        return (*componentIndex)[static_cast<size_t>(componentId)];
    return 0;
}

int32 ModuleParameterLayout::componentSlotOf(uint32 parameterId, int32& localId) const {
    localId = static_cast<int32>(parameterId & 0xFFFF);
    return componentSlot(static_cast<int32>(parameterId >> 16));
}

ComponentBase* ModuleParameterLayout::componentFor(int32 componentId) const {
    const int32 slot = componentSlot(componentId);
    if (slot < 0 || slot >= static_cast<int32>(components.size())) return nullptr;
    return components[static_cast<size_t>(slot)];
}

void ModuleParameterLayout::setComponent(int32 componentId, ComponentBase* component) {
    // Surplus entries past the number of units cannot be reached by any id; delete what they held.
    for (size_t i = units.size(); i < components.size(); ++i)
        delete components[i];
    components.resize(units.size(), nullptr);
    const int32 slot = componentSlot(componentId);
    if (slot < 0 || slot >= static_cast<int32>(components.size())) return;
    ComponentBase*& held = components[static_cast<size_t>(slot)];
    if (held != component) delete held;
    held = component;
    if (!component) return;
    for (const ModuleParameterDefinition& definition : parameters) {
        if (static_cast<int32>(definition.id >> 16) == componentId &&
            !(definition.flags & ModuleParameterDefinition::kDataValued))
            component->setParameter(static_cast<int32>(definition.id & 0xFFFF), definition.defaultValue);
    }
}

void ModuleParameterLayout::notifyComponents() {
    for (ComponentBase* component : components)
        if (component) component->complete(0);
}

const ModuleParameterDefinition* ModuleParameterLayout::findParameter(uint32 id) const {
    for (const ModuleParameterDefinition& definition : parameters)
        if (definition.id == id) return &definition;
    return nullptr;
}

const Korvane::Qev::ProgramListInfo* ModuleParameterLayout::unitKind(int32 index) const {
    if (index < 0 || index >= static_cast<int32>(unitKinds.size())) return nullptr;
    return &unitKinds[static_cast<size_t>(index)];
}

} // namespace Ombrix
