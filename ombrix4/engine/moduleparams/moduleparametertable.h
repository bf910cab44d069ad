// A module kind's static parameter table: its definitions, the look-up from a full identifier to its
// definition, the component index of each component group and each group's shared default component.
// Built once when the module is loaded; read by processors on any thread afterwards (look-ups never allocate).
#pragma once

#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"

#include <vector>

namespace Ombrix {

class ComponentBase;

class ModuleParameterTable {
public:
    ModuleParameterTable() = default;
    ~ModuleParameterTable();
    ModuleParameterTable(const ModuleParameterTable&) = delete;
    ModuleParameterTable& operator=(const ModuleParameterTable&) = delete;

    // Set-up: the module's own parameters (group 0), then its component groups; then finish().
    void addDefinitions(const ModuleParameterDefinition* definitions, int32 count);
    // A group whose identifiers become group * 0x10000 + index; its component index is the order of adding
    // (the first group added is component 0). The table owns the default component (may be null).
    void addGroup(const char8* name, int32 group, const ModuleParameterDefinition* definitions, int32 count,
                  ComponentBase* defaultComponent);
    // Builds the identifier index.
    void finish();

    // The index of the definition of a full identifier, -1 when the table has none.
    int32 indexOf(uint32 id) const;
    const ModuleParameterDefinition* definitionOf(uint32 id) const;
    const ModuleParameterDefinition& definitionAt(int32 index) const { return *entries[static_cast<size_t>(index)]; }
    int32 count() const { return static_cast<int32>(entries.size()); }
    // The component index of a group, 0 for a group outside the table.
    int32 componentIndexOfGroup(int32 group) const;
    // Whether the group is one of the table's component groups.
    bool hasGroup(int32 group) const;
    ComponentBase* defaultComponentOfGroup(int32 group) const;
    // Sets every parameter of the group that is not data-valued to its default, in table order.
    void applyGroupDefaults(ComponentBase& component, int32 group) const;
    // The default of an identifier (0 when unknown).
    double defaultValue(uint32 id) const;

private:
    struct Group {
        int32 group;
        int32 componentIndex;
        ComponentBase* defaultComponent;
    };
    std::vector<const ModuleParameterDefinition*> entries;
    std::vector<ModuleParameterDefinition> ownedCopies; // group definitions with their full identifiers
    std::vector<Group> groups;
    std::vector<int32> hashSlots; // power-of-two open addressing over entries, -1 = empty
};

} // namespace Ombrix
