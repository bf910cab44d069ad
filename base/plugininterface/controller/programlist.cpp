#include "base/plugininterface/controller/programlist.h"

#include "base/platform/text/widetextbuffer.h"

#include <cstring>
#include <new>

namespace Korvane::Qev {

namespace {

constexpr int32 kTextCapacity = 128;
// Change message that tells dependents about changed programs.
constexpr int32 kChanged = 1;

void copyOut(String128 destination, const String& text) {
    WideTextBuffer(destination, kTextCapacity).assign(text.text16());
}

} // namespace

// --- ProgramList ---

ProgramList::ProgramList(const TChar* name, ProgramListID listId, UnitID unit) : unitId(unit) {
    std::memset(&info, 0, sizeof info);
    info.id = listId;
    WideTextBuffer(info.name, kTextCapacity).assign(name);
}

ProgramList::ProgramList(const ProgramList& other)
    : FObject(other), info(other.info), unitId(other.unitId), programNames(other.programNames) {}

ProgramList::~ProgramList() = default;

tresult ProgramList::getProgramName(int32 programIndex, String128 name) {
    if (!inRange(programIndex) || !name) return kResultFalse;
    copyOut(name, programNames[static_cast<size_t>(programIndex)]);
    return kResultOk;
}

tresult ProgramList::setProgramName(int32 programIndex, const TChar* name) {
    if (!inRange(programIndex)) return kResultFalse;
    programNames[static_cast<size_t>(programIndex)] = String(name);
    return kResultOk;
}

tresult ProgramList::getProgramInfo(int32 programIndex, const char8* attributeId, String128 value) {
    if (programIndex < 0 || programIndex >= static_cast<int32>(programInfos.size()) || !attributeId || !value)
        return kResultFalse;
    for (const auto& [key, text] : programInfos[static_cast<size_t>(programIndex)]) {
        if (!key.equals8(attributeId)) continue;
        if (text.isEmpty()) return kResultFalse;
        copyOut(value, text);
        return kResultOk;
    }
    return kResultFalse;
}

tresult ProgramList::hasPitchNames(int32 /*programIndex*/) {
    return kResultFalse;
}

tresult ProgramList::getPitchName(int32 /*programIndex*/, int16 /*midiPitch*/, String128 /*name*/) {
    return kResultFalse;
}

int32 ProgramList::addProgram(const TChar* name) {
    try {
        programNames.emplace_back(name);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    try {
        programInfos.emplace_back();
    } catch (const std::bad_alloc&) {
        programNames.pop_back();
        return -1;
    }
    // Counted once stored, so the count never names a program that is not there.
    ++info.programCount;
    return static_cast<int32>(programNames.size()) - 1;
}

bool ProgramList::setProgramInfo(int32 programIndex, const char8* attributeId, const TChar* value) {
    if (programIndex < 0 || programIndex >= static_cast<int32>(programInfos.size()) || !attributeId) return false;
    Attributes& attributes = programInfos[static_cast<size_t>(programIndex)];
    for (const auto& pair : attributes)
        if (pair.first.equals8(attributeId)) return true; // the first value stays
    try {
        attributes.emplace_back(String(attributeId), String(value));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

Parameter* ProgramList::getParameter() {
    if (!listParameter) {
        auto* parameter = new (std::nothrow) StringListParameter(
            info.name, static_cast<ParamID>(info.id), nullptr,
            ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange, unitId);
        if (!parameter) return nullptr;
        for (const String& name : programNames)
            parameter->appendString(name.text16());
        // The list's own reference beside the one the new object holds for the container.
        listParameter = parameter;
    }
    return listParameter.get();
}

// --- ProgramListWithPitchNames ---

ProgramListWithPitchNames::ProgramListWithPitchNames(const TChar* name, ProgramListID listId, UnitID unit)
    : ProgramList(name, listId, unit) {}

ProgramListWithPitchNames::PitchNames* ProgramListWithPitchNames::pitchNamesOf(int32 programIndex) {
    if (programIndex < 0 || programIndex >= info.programCount) return nullptr;
    if (programIndex >= static_cast<int32>(pitchNames.size())) return nullptr;
    return &pitchNames[static_cast<size_t>(programIndex)];
}

int32 ProgramListWithPitchNames::addProgram(const TChar* name) {
    const int32 index = ProgramList::addProgram(name);
    if (index >= 0) {
        try {
            pitchNames.resize(static_cast<size_t>(index) + 1);
        } catch (const std::bad_alloc&) {
            // The program stays; it simply has no pitch names.
        }
    }
    return index;
}

bool ProgramListWithPitchNames::setPitchName(int32 programIndex, int16 pitch, const TChar* name) {
    PitchNames* names = pitchNamesOf(programIndex);
    if (!names) return false;
    for (auto it = names->begin(); it != names->end(); ++it) {
        if (it->first == pitch) {
            names->erase(it);
            break;
        }
    }
    try {
        names->emplace_back(pitch, String(name));
    } catch (const std::bad_alloc&) {
        changed(kChanged); // the old name is gone
        return true;
    }
    changed(kChanged);
    return true;
}

bool ProgramListWithPitchNames::removePitchName(int32 programIndex, int16 pitch) {
    PitchNames* names = pitchNamesOf(programIndex);
    if (!names) return false;
    for (auto it = names->begin(); it != names->end(); ++it) {
        if (it->first == pitch) {
            names->erase(it);
            changed(kChanged);
            return true;
        }
    }
    return false;
}

tresult ProgramListWithPitchNames::hasPitchNames(int32 programIndex) {
    PitchNames* names = pitchNamesOf(programIndex);
    return names && !names->empty() ? kResultOk : kResultFalse;
}

tresult ProgramListWithPitchNames::getPitchName(int32 programIndex, int16 midiPitch, String128 name) {
    PitchNames* names = pitchNamesOf(programIndex);
    if (!names || !name) return kResultFalse;
    for (const auto& [pitch, text] : *names) {
        if (pitch != midiPitch) continue;
        if (text.isEmpty()) return kResultFalse;
        copyOut(name, text);
        return kResultOk;
    }
    return kResultFalse;
}

} // namespace Korvane::Qev
