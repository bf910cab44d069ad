// The parameter and program side of the version-2 wrapper: host parameters, the rings that carry changes
// between the threads, programs and MIDI program names, the component handler, the timer and the state
// chunk.
#include "base/core/streamer/ibstreamer.h"
#include "base/platform/text/widetextbuffer.h"
#include "base/plugininterface/wrapper/qev2wrapper.h"

#include <climits>
#include <cstring>
#include <string>

namespace Korvane::Qev {

using namespace Qev2;

namespace {

constexpr int32 kControllerSlots = 130; // controllers 0 to 127, channel pressure, pitch bend
constexpr int32 kStateHeaderSize = 16;

// The wide text as an 8-bit host text of at most maxLength characters (low bytes, as the kit's texts).
void toHostText(const TChar* text, char8* out, int32 maxLength) {
    if (!out) return;
    char8 narrow[256] = {};
    TChar copy[256] = {};
    WideTextBuffer(copy, 256).assign(text).copyTo8(narrow, 256);
    copyHostText(out, narrow, maxLength);
}

std::u16string wide(const TChar* text, int32 capacity = 128) {
    std::u16string result;
    for (int32 i = 0; i < capacity && text[i]; ++i)
        result.push_back(text[i]);
    return result;
}

} // namespace

// ---- Parameter list ----

void Qev2Wrapper::buildParameterList() {
    parameterList.clear();
    parameterPosition.clear();
    bypassParameter = -1;
    programParameter = -1;
    std::vector<ParameterInfo> programChanges;
    const int32 count = controller ? controller->getParameterCount() : 0;
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk) continue;
        const auto id = static_cast<int32>(info.id);
        if (info.flags & ParameterInfo::kIsBypass) {
            if (bypassParameter == -1) bypassParameter = id;
            continue;
        }
        if (info.flags & ParameterInfo::kIsProgramChange) {
            programChanges.push_back(info);
            if (programParameter == -1 && info.unitID == kRootUnitId) programParameter = id;
            if (!mapProgramChangeParameters) continue;
        } else if (info.flags & ParameterInfo::kReadOnly) {
            continue;
        }
        parameterPosition[id] = static_cast<int32>(parameterList.size());
        parameterList.push_back({id, i});
    }
    setParameterCount(static_cast<int32>(parameterList.size()));
    const int32 ringSize = count > 0 ? 2 * count : 0;
    toProcessor.resize(ringSize);
    fromProcessor.resize(ringSize);
    toController.resize(ringSize);
    inputChanges.setMaxParameters(count);
    outputChanges.setMaxParameters(count);
    for (int32 channel = 0; channel < 16; ++channel) {
        channelProgramParameter[channel] = -1;
        UnitID unit = -1;
        ProgramListID list = -1;
        if (!channelUnitAndList(channel, unit, list)) continue;
        for (const ParameterInfo& info : programChanges) {
            if (info.unitID == unit) {
                channelProgramParameter[channel] = static_cast<int32>(info.id);
                break;
            }
        }
    }
}

bool Qev2Wrapper::readParameterInfo(int32 index, ParameterInfo& info) {
    if (!controller || index < 0 || index >= static_cast<int32>(parameterList.size())) return false;
    return controller->getParameterInfo(parameterList[static_cast<size_t>(index)].controllerIndex, info) == kResultOk;
}

namespace {

// The information of the controller's parameter with that id.
bool findParameterInfo(IEditController* controller, int32 id, ParameterInfo& info) {
    const int32 count = controller->getParameterCount();
    for (int32 i = 0; i < count; ++i)
        if (controller->getParameterInfo(i, info) == kResultOk && static_cast<int32>(info.id) == id) return true;
    return false;
}

} // namespace

bool Qev2Wrapper::channelUnitAndList(int32 channel, UnitID& unit, ProgramListID& list) {
    if (!unitInfo || unitInfo->getUnitByBus(kEvent, kInput, 0, channel, unit) != kResultOk) return false;
    const int32 units = unitInfo->getUnitCount();
    for (int32 i = 0; i < units; ++i) {
        UnitInfo info{};
        if (unitInfo->getUnitInfo(i, info) == kResultOk && info.id == unit) {
            list = info.programListId;
            return list != kNoProgramListId;
        }
    }
    return false;
}

// ---- Parameter access ----

float Qev2Wrapper::readParameter(int32 index) {
    if (!controller || index < 0 || index >= static_cast<int32>(parameterList.size())) return 0.f;
    return static_cast<float>(
        controller->getParamNormalized(static_cast<ParamID>(parameterList[static_cast<size_t>(index)].id)));
}

void Qev2Wrapper::writeParameter(int32 index, float value) {
    if (!controller || index < 0 || index >= static_cast<int32>(parameterList.size())) return;
    const ParameterChangeItem item{parameterList[static_cast<size_t>(index)].id, double(value), 0};
    toController.push(item);
    toProcessor.push(item);
}

bool Qev2Wrapper::isParameterAutomatable(int32 index) {
    ParameterInfo info{};
    return readParameterInfo(index, info) && (info.flags & ParameterInfo::kCanAutomate);
}

void Qev2Wrapper::parameterUnit(int32 index, char8* text) {
    if (!text) return;
    *text = 0;
    ParameterInfo info{};
    if (readParameterInfo(index, info)) toHostText(info.units, text, 8);
}

void Qev2Wrapper::parameterValueText(int32 index, char8* text) {
    if (!text) return;
    *text = 0;
    ParameterInfo info{};
    if (!readParameterInfo(index, info)) return;
    // The newest change still on its way to the controller is what the host last wrote.
    double value = 0.;
    if (!toController.newestValue(static_cast<int32>(info.id), value)) value = controller->getParamNormalized(info.id);
    String128 string = {};
    if (controller->getParamStringByValue(info.id, value, string) == kResultOk) toHostText(string, text, 8);
}

void Qev2Wrapper::unitPath(UnitID unit, std::u16string& path, int32 depth) {
    if (!unitInfo || depth > 64) return; // a unit tree that loops gives a cut path, not endless recursion
    const int32 units = unitInfo->getUnitCount();
    for (int32 i = 0; i < units; ++i) {
        UnitInfo info{};
        if (unitInfo->getUnitInfo(i, info) != kResultOk || info.id != unit) continue;
        std::u16string own = wide(info.name) + u".";
        if (info.parentUnitId != 0) {
            std::u16string parent;
            unitPath(info.parentUnitId, parent, depth + 1);
            own = parent + own;
        }
        path = own;
        return;
    }
}

void Qev2Wrapper::parameterTitle(int32 index, char8* text) {
    if (!text) return;
    *text = 0;
    ParameterInfo info{};
    if (!readParameterInfo(index, info)) return;
    std::u16string title = wide(info.title);
    if (unitNamePrefix && unitInfo) {
        std::u16string path;
        unitPath(info.unitID, path);
        title = path + title;
    }
    if (title.size() > 32) title = wide(info.title);
    if (title.size() > 32) title = wide(info.shortTitle);
    toHostText(title.c_str(), text, 32);
}

bool Qev2Wrapper::parameterFromText(int32 index, char8* text) {
    ParameterInfo info{};
    if (!text || !readParameterInfo(index, info)) return false;
    TChar string[1024] = {};
    WideTextBuffer(string, 1024).assignFrom8(text);
    ParamValue value = 0.;
    if (controller->getParamValueByString(info.id, string, value) != kResultOk) return false;
    writeParameterAutomated(index, static_cast<float>(value));
    return true;
}

bool Qev2Wrapper::parameterTraits(int32 index, ParamTraitsRecord* traits) {
    if (!traits) return false;
    traits->label[0] = 0;
    traits->shortLabel[0] = 0;
    ParameterInfo info{};
    if (!readParameterInfo(index, info)) return false;
    toHostText(info.title, traits->label, 63);
    toHostText(info.shortTitle, traits->shortLabel, 7);
    if (info.stepCount == 0) {
        traits->flags |= ParamTraitsRecord::kIsContinuous;
    } else if (info.stepCount == 1) {
        traits->flags |= ParamTraitsRecord::kIsSwitch;
    } else {
        traits->minInteger = 0;
        traits->maxInteger = info.stepCount;
        traits->flags |= ParamTraitsRecord::kUsesIntRange;
    }
    return true;
}

bool Qev2Wrapper::switchBypass(bool state) {
    if (bypassParameter == -1) return false;
    const ParameterChangeItem item{bypassParameter, state ? 1. : 0., 0};
    toController.push(item);
    toProcessor.push(item);
    return true;
}

// ---- Programs ----

void Qev2Wrapper::selectProgram(int32 program) {
    if (programParameter == -1 || !controller) return;
    programValue = program;
    ParameterInfo info{};
    if (!findParameterInfo(controller, programParameter, info)) return;
    if (info.stepCount > 0 && info.stepCount >= program) {
        const ParameterChangeItem item{programParameter, double(program) / info.stepCount, 0};
        toController.push(item);
        toProcessor.push(item);
    }
}

bool Qev2Wrapper::programName(int32 program, char8* text) {
    if (!unitInfo || !text) return false;
    ProgramListInfo list{};
    if (unitInfo->getProgramListCount() <= 0 || unitInfo->getProgramListInfo(0, list) != kResultOk) return false;
    String128 name = {};
    if (unitInfo->getProgramName(list.id, program, name) != kResultOk) return false;
    toHostText(name, text, 24);
    return true;
}

void Qev2Wrapper::currentProgramName(char8* text) {
    if (!text) return;
    *text = 0;
    programName(programValue, text);
}

bool Qev2Wrapper::programNameAt(int32, int32 index, char8* text) {
    if (text) *text = 0;
    return programName(index, text);
}

// ---- MIDI program names ----

int32 Qev2Wrapper::midiPatchName(int32 channel, MidiPatchRecord* patch) {
    UnitID unit = -1;
    ProgramListID list = -1;
    if (!channelUnitAndList(channel, unit, list)) return 0;
    if (patch) {
        String128 name = {};
        if (unitInfo->getProgramName(list, patch->programIndex, name) != kResultOk) name[0] = 0;
        toHostText(name, patch->name, 63);
        patch->midiProgram = static_cast<int8>(patch->programIndex & 0xFF);
        patch->bankMsb = -1;
        patch->bankLsb = -1;
        patch->flags = 0;
        patch->parentCategoryIndex = -1;
        String128 category = {};
        if (unitInfo->getProgramInfo(list, patch->programIndex, "MusicalInstrument", category) == kResultOk) {
            if (channel >= 0 && channel < 16) {
                for (const CategoryEntry& entry : categoryLists[channel]) {
                    if (wide(entry.path) == wide(category)) {
                        patch->parentCategoryIndex = entry.record.categoryIndex;
                        break;
                    }
                }
            }
        }
    }
    const int32 lists = unitInfo->getProgramListCount();
    for (int32 i = 0; i < lists; ++i) {
        ProgramListInfo info{};
        if (unitInfo->getProgramListInfo(i, info) == kResultOk && info.id == list) return info.programCount;
    }
    return 0;
}

int32 Qev2Wrapper::midiCurrentPatch(int32 channel, MidiPatchRecord* patch) {
    if (!controller) return 0;
    UnitID unit = -1;
    ProgramListID list = -1;
    if (!channelUnitAndList(channel, unit, list)) return 0;
    const int32 count = controller->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk) continue;
        if (!(info.flags & ParameterInfo::kIsProgramChange) || info.unitID != unit) continue;
        const double normalized = controller->getParamNormalized(info.id);
        int32 program = static_cast<int32>(normalized * (info.stepCount + 1));
        if (info.stepCount < program) program = info.stepCount;
        if (patch) {
            patch->programIndex = program;
            midiPatchName(channel, patch);
        }
        return program;
    }
    return 0;
}

int32 Qev2Wrapper::categoryIndex(int32 channel, const TChar* path) {
    std::vector<CategoryEntry>& entries = categoryLists[channel];
    const std::u16string full = wide(path);
    for (const CategoryEntry& entry : entries)
        if (wide(entry.path) == full) return entry.record.categoryIndex;
    int32 parent = -1;
    std::u16string name = full;
    const size_t bar = full.rfind(u'|');
    if (bar != std::u16string::npos) {
        const std::u16string parentPath = full.substr(0, bar);
        name = full.substr(bar + 1);
        parent = categoryIndex(channel, parentPath.c_str());
    }
    CategoryEntry entry{};
    entry.record.categoryIndex = static_cast<int32>(entries.size());
    toHostText(name.c_str(), entry.record.name, 63);
    entry.record.parentCategoryIndex = parent;
    entry.record.flags = 0;
    WideTextBuffer(entry.path, 128).assign(full.c_str());
    entries.push_back(entry);
    return entry.record.categoryIndex;
}

void Qev2Wrapper::rebuildCategoryLists() {
    for (std::vector<CategoryEntry>& entries : categoryLists)
        entries.clear();
    if (!component || component->getBusCount(kEvent, kInput) <= 0) return;
    for (int32 channel = 0; channel < 16; ++channel) {
        UnitID unit = -1;
        ProgramListID list = -1;
        if (!channelUnitAndList(channel, unit, list)) continue;
        const int32 lists = unitInfo->getProgramListCount();
        ProgramListInfo info{};
        bool found = false;
        for (int32 i = 0; i < lists && !found; ++i)
            found = unitInfo->getProgramListInfo(i, info) == kResultOk && info.id == list;
        if (!found) continue;
        for (int32 program = 0; program < info.programCount; ++program) {
            String128 category = {};
            if (unitInfo->getProgramInfo(list, program, "MusicalInstrument", category) == kResultOk)
                categoryIndex(channel, category);
        }
    }
}

int32 Qev2Wrapper::midiPatchGroup(int32 channel, MidiPatchGroupRecord* group) {
    if (!unitInfo) return 0;
    rebuildCategoryLists();
    if (channel < 0 || channel >= 16) return 0;
    const std::vector<CategoryEntry>& entries = categoryLists[channel];
    if (group && group->categoryIndex >= 0 && group->categoryIndex < static_cast<int32>(entries.size()) &&
        entries[static_cast<size_t>(group->categoryIndex)].record.categoryIndex == group->categoryIndex)
        *group = entries[static_cast<size_t>(group->categoryIndex)].record;
    return static_cast<int32>(entries.size());
}

bool Qev2Wrapper::handleOp65(int32) {
    return false;
}

bool Qev2Wrapper::midiNoteName(int32 channel, MidiNoteNameRecord* note) {
    UnitID unit = -1;
    ProgramListID list = -1;
    if (!note || !channelUnitAndList(channel, unit, list)) return false;
    String128 name = {};
    if (unitInfo->getProgramPitchName(list, note->programIndex, static_cast<int16>(note->keyNumber), name) != kResultOk)
        return false;
    toHostText(name, note->keyName, 63);
    return true;
}

void Qev2Wrapper::buildMidiControllerTable() {
    if (midiControllerTable.empty()) midiControllerTable.assign(16 * kControllerSlots, -1);
    for (int32 channel = 0; channel < 16; ++channel) {
        for (int32 number = 0; number < kControllerSlots; ++number) {
            ParamID id = 0;
            int32 entry = -1;
            if (midiMapping && midiMapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                                        static_cast<int16>(number), id) == kResultOk)
                entry = static_cast<int32>(id);
            midiControllerTable[static_cast<size_t>(channel * kControllerSlots + number)] = entry;
        }
    }
}

// ---- Component handler ----

tresult Qev2Wrapper::beginEdit(ParamID id) {
    auto position = parameterPosition.find(static_cast<int32>(id));
    if (position != parameterPosition.end()) notifyEditBegin(position->second);
    return kResultOk;
}

tresult Qev2Wrapper::performEdit(ParamID id, ParamValue valueNormalized) {
    auto position = parameterPosition.find(static_cast<int32>(id));
    if (position != parameterPosition.end())
        callHost(hostParamAutomated, position->second, 0, nullptr, static_cast<float>(valueNormalized));
    toProcessor.push({static_cast<int32>(id), valueNormalized, 0});
    return kResultOk;
}

tresult Qev2Wrapper::endEdit(ParamID id) {
    auto position = parameterPosition.find(static_cast<int32>(id));
    if (position != parameterPosition.end()) notifyEditEnd(position->second);
    return kResultOk;
}

tresult Qev2Wrapper::restartComponent(int32 flags) {
    bool handled = false;
    if (flags & 0x2) {
        configureBuses();
        notifyIoChanged();
        handled = true;
    }
    if (flags & (0x4 | 0x10)) {
        hostOp42();
        handled = true;
    }
    if (flags & 0x8) {
        if (processor) assignLatency(static_cast<int32>(processor->getLatencySamples()));
        notifyIoChanged();
        handled = true;
    }
    if (flags & 0x20) {
        buildMidiControllerTable();
        handled = true;
    }
    return handled ? kResultOk : kResultFalse;
}

void Qev2Wrapper::onTimer(Timer*) {
    if (!controller) return;
    ParameterChangeItem item;
    while (fromProcessor.pop(item))
        controller->setParamNormalized(static_cast<ParamID>(item.id), item.value);
    while (toController.pop(item))
        controller->setParamNormalized(static_cast<ParamID>(item.id), item.value);
}

// ---- State chunk ----

int32 Qev2Wrapper::saveStateChunk(void** data, bool) {
    MemoryStream componentState;
    MemoryStream controllerState;
    if (component && component->getState(&componentState) != kResultOk) componentState.setSize(0);
    if (controller && controller->getState(&controllerState) != kResultOk) controllerState.setSize(0);
    const int64 sizeA = componentState.getSize();
    const int64 sizeB = controllerState.getSize();
    if (sizeA == 0 && sizeB == 0) return 0;
    if (sizeA + sizeB > INT32_MAX - kStateHeaderSize) return 0;
    stateStream.setSize(0);
    stateStream.seek(0, 0);
    IBStreamer streamer(&stateStream, FStreamer::kLittleEndian);
    int32 written = 0;
    bool ok = streamer.writeInt64(sizeA) && streamer.writeInt64(sizeB);
    ok = ok && (sizeA == 0 ||
                (stateStream.write(componentState.getData(), static_cast<int32>(sizeA), &written) == kResultOk &&
                 written == sizeA));
    ok = ok && (sizeB == 0 ||
                (stateStream.write(controllerState.getData(), static_cast<int32>(sizeB), &written) == kResultOk &&
                 written == sizeB));
    if (!ok) {
        stateStream.setSize(0);
        return 0;
    }
    if (data) *data = stateStream.getData();
    return static_cast<int32>(stateStream.getSize());
}

IntPtr Qev2Wrapper::loadStateChunk(void* data, int32 size, bool) {
    if (!component) return 0;
    // The two sizes must fit the bytes handed over; a chunk that breaks this is refused whole.
    if (!data || size < kStateHeaderSize) return 0;
    MemoryStream header(data, size);
    IBStreamer streamer(&header, FStreamer::kLittleEndian);
    int64 sizeA = -1;
    int64 sizeB = -1;
    if (!streamer.readInt64(sizeA) || !streamer.readInt64(sizeB)) return 0;
    const int64 room = int64(size) - kStateHeaderSize;
    if (sizeA < 0 || sizeB < 0 || sizeA > room || sizeB > room - sizeA) return 0;
    char8* bytes = static_cast<char8*>(data);
    MemoryStream componentPart(bytes + kStateHeaderSize, sizeA);
    MemoryStream controllerPart(bytes + kStateHeaderSize + sizeA, sizeB);
    component->setState(&componentPart);
    if (controller) {
        componentPart.seek(0, 0);
        controller->setComponentState(&componentPart);
        controller->setState(&controllerPart);
    }
    return 0;
}

} // namespace Korvane::Qev
