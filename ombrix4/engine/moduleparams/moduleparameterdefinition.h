// Module parameter definitions: one record per parameter of an engine module (identifier, titles,
// attribute name, default, step, unit, flags and the parameter type that converts its values), and
// the operations that fill and adjust the static definition tables of modules and hosted effects.
#pragma once

#include "base/core/text/fstring.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "ombrix4/engine/parameters/parametertype.h"

#include <set>
#include <vector>

namespace Ombrix {

using Korvane::char8;
using Korvane::uint32;

//------------------------------------------------------------------------------------------------------
// One parameter of a module. The record never deletes its type: the tables of built-in modules
// reference the shared static types, while the tables of hosted effects (built below from their
// descriptions) own the types they create and delete them through the table operations.
struct ModuleParameterDefinition {
    // Engine bits of the flags word, above the plug-in interface's own parameter flags.
    enum Flags : uint32 {
        kBypass = 0x10000,         // the plug-in interface's bypass flag
        kDataValued = 0x100000,    // the value is an object: never given a numeric default
        kNotStored = 0x800000,     // not written into the module's state
        kUseStep = 0x8000000,      // editor value objects take the definition's step
        kAlwaysStored = 0x20000000 // written into the state even when equal to the reference value
    };

    uint32 id = 0;               // upper 16 bits the component group, lower 16 bits the index in it
    Korvane::FString title;      // display title
    Korvane::FString shortTitle; // display short title; empty unless given
    const char8* name = nullptr; // attribute and script name, not owned
    double defaultValue = 0.;    // normalized
    double step = 0.;            // step of editor values (hosted effects: one unit of the last decimal)
    int32 unitId = 0;            // unit of the plug-in interface's unit tree (hosted effects: the
                                 // extra word of their internal description)
    uint32 flags = 0;            // plug-in interface flags and the engine bits above
    const ParameterType* type = nullptr;
};

// Fills every field; the title is copied, the short title left empty.
void initParameterDefinition(ModuleParameterDefinition& definition, uint32 id, const char16* title, const char8* name,
                             const ParameterType* type, double defaultValue, double step, int32 unitId, uint32 flags);
// The same with a short title.
void initParameterDefinitionWithShortTitle(ModuleParameterDefinition& definition, uint32 id, const char16* title,
                                           const char16* shortTitle, const char8* name, const ParameterType* type,
                                           double defaultValue, double step, int32 unitId, uint32 flags);
// Both titles stay empty: the name stands in for them.
void initParameterDefinitionUntitled(ModuleParameterDefinition& definition, uint32 id, const char8* name,
                                     const ParameterType* type, double defaultValue, double step, int32 unitId,
                                     uint32 flags);

// The plug-in interface's description of the parameter: titles fall back to the name (at most 127
// characters each), units and step count come from the type. False without a type.
bool fillParameterInfo(const ModuleParameterDefinition& definition, Korvane::Qev::ParameterInfo& info);
// Only identifier, step count, default, unit and flags (texts untouched). False without a type.
bool fillParameterInfoNumbers(const ModuleParameterDefinition& definition, Korvane::Qev::ParameterInfo& info);
// A new editor value for the parameter (one reference, owned by the caller): the type's value, or a plain
// float value from 0 to 1 without a type. It is set to the default (a normalized 32-bit float: float values
// take it as their position in the range, integer values the nearest whole number at that position); a float
// or integer value with a default takes that value as its default; with kUseStep a float value steps by the
// definition's step and the value is marked stepwise.
Korvane::UValue* createParameterValue(const ModuleParameterDefinition& definition);

//------------------------------------------------------------------------------------------------------
// Hosted effects: tables filled from the plug-in interface's descriptions or from the effect's own
// static parameter descriptions, then adjusted entry by entry while the effect's class is set up.

// A hosted effect's own description of one parameter (static data of the effect).
struct InternalParameterDescription {
    // Kinds of value.
    enum Kind : uint32 {
        kInt = 0,
        kFloat = 1,
        kOffOn = 2,
        kStringList = 4,
        kUnitFloat = 5, // a float from 0 to 1 (also every kind not listed here)
        kFloat2 = 6,
    };

    uint32 id;
    char8 name[128]; // also the short title
    char8 title[128];
    char8 unit[128];
    double minimum;
    double maximum;
    double defaultValue; // plain, in the range
    double step;
    uint32 kind;
    uint32 flags; // plug-in interface parameter flags
    char8 displayFormat[12];
    int32 precision; // number of decimals
    int32 extra;
};

// A table of definitions that owns its entries' types. Entries move when one is removed.
class ModuleParameterDefinitionTable {
public:
    ModuleParameterDefinitionTable() = default;
    explicit ModuleParameterDefinitionTable(int32 count) : entries(static_cast<size_t>(count)) {}
    ~ModuleParameterDefinitionTable(); // destroyTable
    ModuleParameterDefinitionTable(const ModuleParameterDefinitionTable&) = delete;
    ModuleParameterDefinitionTable& operator=(const ModuleParameterDefinitionTable&) = delete;

    int32 count() const { return static_cast<int32>(entries.size()); }
    ModuleParameterDefinition& operator[](int32 index) { return entries[static_cast<size_t>(index)]; }
    const ModuleParameterDefinition& operator[](int32 index) const { return entries[static_cast<size_t>(index)]; }
    // Appends an empty entry and returns it.
    ModuleParameterDefinition& append() { return entries.emplace_back(); }

    std::vector<ModuleParameterDefinition> entries;
};

// What fillStringLists reads of a hosted effect's controller: the texts that its value object of a
// parameter lists. The effect hosting code answers it through the controller's parameter value lookup
// and the value's list interface.
class IModuleParameterStringSource {
public:
    virtual ~IModuleParameterStringSource() = default;
    // The number of texts, or -1 when the controller has no value object for the identifier or its
    // value offers no list.
    virtual int32 getStringCount(uint32 id) = 0;
    // The text at an index (false when there is none).
    virtual bool getString(uint32 id, int32 index, Korvane::String& text) = 0;
};

// From the plug-in interface's description: identifier, titles, default and flags; no type, no name.
void fillFromParameterInfo(ModuleParameterDefinition& definition, const Korvane::Qev::ParameterInfo& info);
// From the effect's own description: titles, default, flags, a new type owned by the entry, name,
// extra word (as unitId) and the resolution (as step).
void fillFromDescription(ModuleParameterDefinition& definition, const InternalParameterDescription& description);
// (value - minimum) / (maximum - minimum).
double normalizeDefault(const InternalParameterDescription& description, double plain);

// Removes the first entry with the identifier and deletes its type: 1, or 0 when none has it.
int32 removeDefinition(ModuleParameterDefinitionTable& table, uint32 id);
// The format is referenced by the types (it must outlive the table).
void setDisplayFormat(ModuleParameterDefinitionTable& table, uint32 id, const char16* format);
// Float types (and derived) only.
void setFloatPrecision(ModuleParameterDefinitionTable& table, uint32 id, int32 precision);
void setFloatStep(ModuleParameterDefinitionTable& table, uint32 id, float step);
// The entries with the identifier take the new type (owned; or none), keeping their default's plain
// value; their old types are deleted.
void replaceType(ModuleParameterDefinitionTable& table, uint32 id, ParameterType* newType);
// Gives the first count entries with one of the identifiers that still have no list (no type, or a
// type with a step count of 0 or less) a string list of the controller's texts. Nothing without a source.
void fillStringLists(IModuleParameterStringSource* controller, ModuleParameterDefinitionTable& table, int32 count,
                     const std::set<uint32>& ids);
// Deletes every entry's type, then the entries.
void destroyTable(ModuleParameterDefinitionTable& table);

} // namespace Ombrix
