// Preset files as a user hands them over: the bytes, in a memory stream, go through the kit's preset reader
// (the chunk list, then loadPreset into a component and a controller that record what they are given, the
// meta information and the program data). Promises: an accepted list has whole chunks between the header
// and the list that do not overlap; each object is handed exactly the bytes of its chunk; and what was read,
// written again by our writer, reads back the same (class, component and controller state, program data,
// meta information).
#include "base/core/object/funknown.h"
#include "base/core/object/iptr.h"
#include "base/plugininterface/host/memorystream.h"
#include "base/plugininterface/interfaces/icomponent.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/presets/presetfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {

constexpr size_t kMaxInput = 1 << 16;

void check(bool promise) {
    if (!promise) std::abort();
}

std::string readAll(IBStream* stream) {
    std::string all;
    char8 block[509];
    int32 count = 0;
    while (stream->read(block, sizeof block, &count) == kResultOk && count > 0)
        all.append(block, static_cast<size_t>(count));
    return all;
}

bool writeAll(IBStream* stream, const std::string& bytes) {
    int32 count = 0;
    return stream->write(bytes.data(), static_cast<int32>(bytes.size()), &count) == kResultOk &&
           count == static_cast<int32>(bytes.size());
}

// Plug-in objects on the stack that record what they are handed and give back what they hold.
template <typename Base> class Recording : public Base {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
};

class Component : public Recording<IComponent> {
public:
    std::string state;
    bool restored = false;
    tresult getControllerClassId(TUID) override { return kResultFalse; }
    tresult setIoMode(int32) override { return kResultOk; }
    int32 getBusCount(int32, int32) override { return 0; }
    tresult getBusInfo(int32, int32, int32, BusInfo&) override { return kResultFalse; }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult activateBus(int32, int32, int32, bool) override { return kResultOk; }
    tresult setActive(bool) override { return kResultOk; }
    tresult setState(IBStream* stream) override {
        state = readAll(stream);
        restored = true;
        return kResultOk;
    }
    tresult getState(IBStream* stream) override { return writeAll(stream, state) ? kResultOk : kResultFalse; }
};

class Controller : public Recording<IEditController> {
public:
    std::string state, componentState;
    bool restored = false;
    tresult setComponentState(IBStream* stream) override {
        componentState = readAll(stream);
        return kResultOk;
    }
    tresult setState(IBStream* stream) override {
        state = readAll(stream);
        restored = true;
        return kResultOk;
    }
    tresult getState(IBStream* stream) override { return writeAll(stream, state) ? kResultOk : kResultFalse; }
    int32 getParameterCount() override { return 0; }
    tresult getParameterInfo(int32, ParameterInfo&) override { return kResultFalse; }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kResultFalse; }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kResultFalse; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    ParamValue getParamNormalized(ParamID) override { return 0; }
    tresult setParamNormalized(ParamID, ParamValue) override { return kResultOk; }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(const char8*) override { return nullptr; }
};

class ProgramData : public IProgramListData {
public:
    std::string data;
    int32 listId = 0;
    bool restored = false;
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult programDataSupported(ProgramListID) override { return kResultOk; }
    tresult getProgramData(ProgramListID, int32, IBStream* stream) override {
        return writeAll(stream, data) ? kResultOk : kResultFalse;
    }
    tresult setProgramData(ProgramListID id, int32, IBStream* stream) override {
        listId = id;
        data = readAll(stream);
        restored = true;
        return kResultOk;
    }
};

// What a preset file holds, as the reader hands it over.
struct Read {
    bool ok = false;
    FUID classId;
    Component component;
    Controller controller;
    ProgramData program;
    std::string meta;
    bool hasMeta = false;
    bool hasController = false;
};

Read readPreset(MemoryStream* stream, const std::string& bytes) {
    Read read;
    PresetFile file(stream);
    if (!file.readChunkList()) return read;
    read.ok = true;
    read.classId = file.getClassID();
    read.hasController = file.contains(ChunkType::kControllerState);

    // Whole chunks between the header and the list, in no overlap.
    const int32 count = file.getEntryCount();
    check(count >= 1 && count <= PresetFile::kMaxEntries);
    std::vector<std::pair<int64, int64>> spans;
    for (int32 i = 0; i < count; ++i) {
        const PresetFile::Entry& entry = file.at(i);
        check(entry.offset >= PresetFile::kHeaderSize && entry.size >= 0);
        check(entry.offset + entry.size <= static_cast<int64>(bytes.size()));
        spans.emplace_back(entry.offset, entry.size);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        check(spans[i - 1].first + spans[i - 1].second <= spans[i].first);
    auto payload = [&](ChunkType type) {
        const PresetFile::Entry* entry = file.getEntry(type);
        return entry ? bytes.substr(static_cast<size_t>(entry->offset), static_cast<size_t>(entry->size))
                     : std::string();
    };

    // Each object gets its chunk's bytes, no more and no fewer.
    if (file.restoreComponentState(&read.component)) check(read.component.state == payload(ChunkType::kComponentState));
    if (read.hasController && file.restoreControllerState(&read.controller))
        check(read.controller.state == payload(ChunkType::kControllerState));
    if (file.restoreProgramData(&read.program, std::nullopt, 0))
        check(read.program.data == payload(ChunkType::kProgramData).substr(4));
    int32 metaSize = 0;
    if (file.getMetaInfo(nullptr, metaSize)) {
        std::string meta(static_cast<size_t>(metaSize), '\0');
        if (file.getMetaInfo(meta.data(), metaSize)) {
            meta.resize(static_cast<size_t>(metaSize));
            check(meta == payload(ChunkType::kMetaInfo));
            read.meta = meta;
            read.hasMeta = true;
        }
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    IPtr<MemoryStream> stream(new MemoryStream, false);
    if (size > 0) check(writeAll(stream, bytes));
    stream->seek(0, 0);
    Read read = readPreset(stream, bytes);
    if (!read.ok) return 0;

    // Through the whole-file loader, asked to take any class: the same bytes reach the objects.
    {
        Component component;
        Controller controller;
        stream->seek(0, 0);
        const bool loaded = PresetFile::loadPreset(stream, FUID(), &component, &controller,
                                                   [](const FUID&, const FUID&) { return true; });
        if (loaded) {
            check(read.component.restored && component.state == read.component.state);
            check(controller.componentState == read.component.state);
            if (read.hasController) check(controller.state == read.controller.state);
        }
    }

    // Written again by our writer and read back.
    if (!read.component.restored) return 0;
    IPtr<MemoryStream> written(new MemoryStream, false);
    {
        PresetFile file(written);
        file.setClassID(read.classId);
        check(file.writeHeader() && file.writeComponentState(&read.component));
        if (read.controller.restored) check(file.writeControllerState(&read.controller));
        if (read.program.restored) check(file.storeProgramData(&read.program, read.program.listId, 0));
        if (read.hasMeta && !read.meta.empty())
            check(file.writeMetaInfo(read.meta.data(), static_cast<int32>(read.meta.size())));
        check(file.writeChunkList());
    }
    const std::string rewritten(written->getData(), static_cast<size_t>(written->getSize()));
    written->seek(0, 0);
    Read back = readPreset(written, rewritten);
    check(back.ok);
    check(back.classId == read.classId);
    check(back.component.restored && back.component.state == read.component.state);
    check(back.controller.restored == read.controller.restored && back.controller.state == read.controller.state);
    check(back.program.restored == read.program.restored && back.program.data == read.program.data);
    if (read.program.restored) check(back.program.listId == read.program.listId);
    check(back.meta == read.meta);
    return 0;
}
