#include "ombrix4/engine/moduleparams/moduleparametertable.h"

#include "ombrix4/engine/components/componentbase.h"

namespace Ombrix {
namespace {

uint32 hashId(uint32 id) {
    const uint32 group = id >> 16, index = id & 0xFFFFu;
    return group * 0x9E3779B1u ^ (index * 0x85EBCA6Bu);
}

} // namespace

ModuleParameterTable::~ModuleParameterTable() {
    for (Group& g : groups)
        delete g.defaultComponent;
}

void ModuleParameterTable::addDefinitions(const ModuleParameterDefinition* definitions, int32 n) {
    for (int32 i = 0; i < n; ++i)
        entries.push_back(&definitions[i]);
}

void ModuleParameterTable::addGroup(const char8*, int32 group, const ModuleParameterDefinition* definitions, int32 n,
                                    ComponentBase* defaultComponent) {
    groups.push_back({group, static_cast<int32>(groups.size()), defaultComponent});
    // Group entries keep their definition but carry the full identifier; the copies live in a list whose
    // elements never move once entries point at them.
    ownedCopies.reserve(ownedCopies.size() + static_cast<size_t>(n));
    for (int32 i = 0; i < n; ++i) {
        ModuleParameterDefinition copy = definitions[i];
        copy.id = static_cast<uint32>(group) * 0x10000u + (definitions[i].id & 0xFFFFu);
        ownedCopies.push_back(copy);
    }
}

void ModuleParameterTable::finish() {
    // Group copies are appended only now, so that their storage no longer moves.
    for (const ModuleParameterDefinition& d : ownedCopies)
        entries.push_back(&d);
    size_t size = 16;
    while (size < entries.size() * 2)
        size <<= 1;
    hashSlots.assign(size, -1);
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t slot = hashId(entries[i]->id) & (size - 1);
        while (hashSlots[slot] >= 0)
            slot = (slot + 1) & (size - 1);
        hashSlots[slot] = static_cast<int32>(i);
    }
}

int32 ModuleParameterTable::indexOf(uint32 id) const {
    if (hashSlots.empty()) return -1;
    const size_t mask = hashSlots.size() - 1;
    for (size_t slot = hashId(id) & mask;; slot = (slot + 1) & mask) {
        const int32 i = hashSlots[slot];
        if (i < 0) return -1;
        if (entries[static_cast<size_t>(i)]->id == id) return i;
    }
}

const ModuleParameterDefinition* ModuleParameterTable::definitionOf(uint32 id) const {
    const int32 i = indexOf(id);
    return i < 0 ? nullptr : entries[static_cast<size_t>(i)];
}

int32 ModuleParameterTable::componentIndexOfGroup(int32 group) const {
    for (const Group& g : groups)
        if (g.group == group) return g.componentIndex;
    return 0;
}

bool ModuleParameterTable::hasGroup(int32 group) const {
    for (const Group& g : groups)
        if (g.group == group) return true;
    return false;
}

ComponentBase* ModuleParameterTable::defaultComponentOfGroup(int32 group) const {
    for (const Group& g : groups)
        if (g.group == group) return g.defaultComponent;
    return nullptr;
}

void ModuleParameterTable::applyGroupDefaults(ComponentBase& component, int32 group) const {
    for (const ModuleParameterDefinition* d : entries)
        if (static_cast<int32>(d->id >> 16) == group && !(d->flags & ModuleParameterDefinition::kDataValued))
            component.setParameter(static_cast<int32>(d->id & 0xFFFFu), d->defaultValue);
}

double ModuleParameterTable::defaultValue(uint32 id) const {
    const ModuleParameterDefinition* d = definitionOf(id);
    return d ? d->defaultValue : 0.0;
}

} // namespace Ombrix
