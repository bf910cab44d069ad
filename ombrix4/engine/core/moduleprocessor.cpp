#include "ombrix4/engine/core/moduleprocessor.h"

#include "base/plugininterface/host/memorystream.h"
#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/contexts/enginecontext.h"
#include "ombrix4/engine/core/engine.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"
#include "ombrix4/engine/quickcontrols/quickcontrol.h"
#include "ombrix4/engine/zones/keymap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Ombrix {

ModuleProcessor::ModuleProcessor() = default;

ModuleProcessor::~ModuleProcessor() {
    for (int32 i = 0; i < componentCount; ++i)
        if (components[i] && !components[i]->isShared()) delete components[i];
    delete keyMap;
    delete quickControls;
}

void ModuleProcessor::setComponents(Ombrix::ComponentBase** array, int32 count) {
    components = array;
    componentCount = array ? count : 0;
}

Ombrix::ComponentBase* ModuleProcessor::getComponent(int32 group) const {
    const ModuleParameterTable* table = const_cast<ModuleProcessor*>(this)->getParameterTable();
    if (!table || !components) return nullptr;
    const int32 index = table->componentIndexOfGroup(group);
    return index >= 0 && index < componentCount ? components[index] : nullptr;
}

Ombrix::ComponentBase* ModuleProcessor::getComponentOf(uint32 id, int32& index) const {
    index = static_cast<int32>(id & 0xFFFFu);
    return getComponent(static_cast<int32>(id >> 16));
}

Ombrix::ComponentBase* ModuleProcessor::getPrivateComponent(int32 group) {
    const ModuleParameterTable* table = getParameterTable();
    if (!table || !components) return nullptr;
    const int32 index = table->componentIndexOfGroup(group);
    if (index < 0 || index >= componentCount || !components[index]) return nullptr;
    Ombrix::ComponentBase* component = components[index];
    if (!component->isShared()) return component;
    Ombrix::ComponentBase* copy = component->clone();
    if (!copy) return component;
    table->applyGroupDefaults(*copy, group);
    copy->setSampleRate(processSetup.rate);
    components[index] = copy;
    componentsReplaced = true;
    return copy;
}

namespace {

// One entry of a module parameter stream, read and checked before any is applied.
struct StateEntry {
    uint32 id;
    bool isData;
    double value;
    size_t offset; // data: where its bytes start in the shared buffer
    size_t size;
};

// Reads exactly size bytes: the stream's error, or kResultFalse when it ends before.
tresult readExactly(Korvane::IBStream& stream, void* buffer, int32 size) {
    int32 got = 0;
    const tresult result = stream.read(buffer, size, &got);
    if (result != Korvane::kResultOk) return result;
    return got == size ? Korvane::kResultOk : Korvane::kResultFalse;
}

class StateReader {
public:
    StateReader(Korvane::IBStream& stream, bool swapped) : stream(stream), swapped(swapped) {}

    tresult word(uint32& value) {
        unsigned char b[4];
        if (const tresult r = readExactly(stream, b, 4); r != Korvane::kResultOk) return r;
        if (swapped) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        std::memcpy(&value, b, 4);
        return Korvane::kResultOk;
    }
    tresult number(double& value) {
        unsigned char b[8];
        if (const tresult r = readExactly(stream, b, 8); r != Korvane::kResultOk) return r;
        if (swapped)
            for (int i = 0; i < 4; ++i)
                std::swap(b[i], b[7 - i]);
        std::memcpy(&value, b, 8);
        return Korvane::kResultOk;
    }
    // Appends size bytes to data, growing it only as the bytes arrive (a size larger than what the stream
    // holds costs no more memory than the stream has).
    tresult bytes(std::vector<unsigned char>& data, size_t size) {
        constexpr size_t kChunk = 64 * 1024;
        while (size > 0) {
            const size_t n = std::min(size, kChunk);
            const size_t at = data.size();
            data.resize(at + n);
            if (const tresult r = readExactly(stream, data.data() + at, static_cast<int32>(n)); r != Korvane::kResultOk)
                return r;
            size -= n;
        }
        return Korvane::kResultOk;
    }

private:
    Korvane::IBStream& stream;
    bool swapped;
};

} // namespace

tresult ModuleProcessor::initialize(Korvane::FUnknown* context) {
    return AudioEffect::initialize(context);
}

Korvane::uint32 ModuleProcessor::release() {
    if (hostContext) {
        // With a count of 1 this caller holds the only reference, so the probe cannot race.
        const Korvane::uint32 before = AudioEffect::addRef() - 1;
        AudioEffect::release();
        if (before == 1) terminate();
    }
    return AudioEffect::release();
}

tresult ModuleProcessor::setState(Korvane::IBStream* state) {
    if (!state) return Korvane::kInvalidArgument;
    unsigned char header[4];
    if (const tresult r = readExactly(*state, header, 4); r != Korvane::kResultOk) return r;
    if (header[0] != 1) return Korvane::kInvalidArgument;
    StateReader reader(*state, header[1] != 0);
    uint32 count = 0;
    if (const tresult r = reader.word(count); r != Korvane::kResultOk) return r;
    if (count > static_cast<uint32>(kMaxStateEntries)) return kTooManyStateEntries;

    std::vector<StateEntry> entries;
    std::vector<unsigned char> data;
    entries.reserve(count);
    for (uint32 i = 0; i < count; ++i) {
        StateEntry entry{};
        uint32 id = 0;
        if (const tresult r = reader.word(id); r != Korvane::kResultOk) return r;
        if (id == 0xFFFFFFFFu) {
            uint32 size = 0;
            if (const tresult r = reader.word(entry.id); r != Korvane::kResultOk) return r;
            if (const tresult r = reader.word(size); r != Korvane::kResultOk) return r;
            if (size > 0x7FFFFFFFu) return Korvane::kInvalidArgument; // a negative byte size
            entry.isData = true;
            entry.offset = data.size();
            entry.size = size;
            if (const tresult r = reader.bytes(data, size); r != Korvane::kResultOk) return r;
        } else {
            entry.id = id;
            if (const tresult r = reader.number(entry.value); r != Korvane::kResultOk) return r;
        }
        entries.push_back(entry);
    }

    unsigned char empty = 0;
    for (const StateEntry& entry : entries) {
        if (entry.isData) {
            Korvane::MemoryStream stream(entry.size > 0 ? data.data() + entry.offset : &empty,
                                         static_cast<Korvane::int64>(entry.size));
            setParameterData(entry.id, &stream);
        } else {
            setParameterFromState(entry.id, entry.value);
        }
    }
    return Korvane::kResultOk;
}

void ModuleProcessor::setParameterFromState(uint32 id, double value) {
    if (quickControls) value = quickControls->bendValue(id, value);
    if (prepareParameterValue(id, value)) setParameter(id, value);
}

void ModuleProcessor::setParameterWithAssignments(uint32 id, double value) {
    if (quickControls) value = quickControls->bendValue(id, value);
    setParameter(id, value);
}

tresult ModuleProcessor::terminate() {
    terminated.store(true, std::memory_order_release);
    // The engine that runs the module is the one behind its host context (none once that engine is gone).
    // Only a module whose host context is not an engine's falls back on the engine it was queued with, so
    // that no ring record keeps naming it.
    Engine* owner = nullptr;
    bool engineContextAnswered = false;
    if (Korvane::FUnknown* context = getHostContext()) {
        void* answer = nullptr;
        if (context->queryInterface(EngineContext::iid.toTUID(), &answer) == Korvane::kResultOk && answer) {
            auto* engineContext = static_cast<EngineContext*>(static_cast<Korvane::IHostClasses*>(answer));
            owner = engineContext->getEngine();
            engineContextAnswered = true;
            engineContext->release();
        }
    }
    if (!engineContextAnswered) owner = getEngine();
    if (owner) owner->forgetProcessor(this);
    if (processing) {
        setProcessing(false);
        setActive(false);
    }
    return AudioEffect::terminate();
}

tresult ModuleProcessor::setActive(bool) {
    return Korvane::kResultOk;
}

tresult ModuleProcessor::setupProcessing(Korvane::Qev::ProcessSetup& newSetup) {
    const tresult result = AudioEffect::setupProcessing(newSetup);
    if (result == Korvane::kResultOk) {
        for (int32 i = 0; i < componentCount; ++i)
            if (components[i]) components[i]->setSampleRate(processSetup.rate);
        if (processSetup.rate > 0) samplePeriod = 1.0 / processSetup.rate;
    }
    return Korvane::kResultOk;
}

tresult ModuleProcessor::setProcessing(bool state) {
    processing = state;
    return Korvane::kNotImplemented;
}

tresult ModuleProcessor::process(Korvane::Qev::ProcessData& data) {
    EngineProcessData record;
    record.buildFrom(data, 0);
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    record.inputParameterChanges = &inChanges;
    record.outputParameterChanges = &outChanges;
    return process(record);
}

void* ModuleProcessor::prepareChildren(EngineProcessData&, int32) {
    return nullptr;
}
QuickControlAssignments* ModuleProcessor::getQuickControlAssignments() {
    return quickControls;
}
void ModuleProcessor::setQuickControlAssignments(QuickControlAssignments* set) {
    quickControls = set;
}
int32 ModuleProcessor::setZoneManager(ZoneManager* manager) {
    zoneManager = manager;
    return 0;
}

int32 ModuleProcessor::connectBuffers(const ConnectionRecord& connection) {
    inputBus = connection.input;
    outputBus = connection.output;
    outputEvents = connection.outputEvents;
    inputEvents = connection.inputEvents;
    connectionExtra = connection.extra;
    if (solo) {
        soloCount = 1;
        for (ModuleProcessor* p = parent; p; p = p->parent)
            ++p->soloCount;
    } else {
        soloCount = 0;
    }
    return 0;
}

void ModuleProcessor::preProcess(EngineProcessData&) {}

int32 ModuleProcessor::applyPendingParameterChanges(EngineProcessData& data) {
    if (data.blockPosition() < processedUpTo) return 1;
    Korvane::Qev::IParameterChanges* savedIn = data.inputParameterChanges;
    Korvane::Qev::IParameterChanges* savedOut = data.outputParameterChanges;
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    applyParameterChanges(data);
    data.inputParameterChanges = savedIn;
    data.outputParameterChanges = savedOut;
    return 0;
}

void ModuleProcessor::postProcess(EngineProcessData&) {
    inChanges.clearQueues();
    outChanges.clearQueues();
}

void ModuleProcessor::reset() {}
void ModuleProcessor::disposeRetired() {
    if (quickControls) quickControls->disposeRetired();
}
void ModuleProcessor::takePosted() {
    if (quickControls) quickControls->takePosted();
}

int32 ModuleProcessor::applyParameterChanges(EngineProcessData& data) {
    if (quickControls) quickControls->takePosted();
    if (Korvane::Qev::IParameterChanges* changes = data.inputParameterChanges) {
        const int32 n = changes->getParameterCount();
        for (int32 i = 0; i < n; ++i) {
            Korvane::Qev::IParamValueQueue* q = changes->getParameterData(i);
            if (!q || q->getPointCount() <= 0) continue;
            int32 offset = 0;
            double value = 0.0;
            if (q->getPoint(q->getPointCount() - 1, offset, value) != Korvane::kResultOk) continue;
            if (quickControls) value = quickControls->bendValue(q->getParameterId(), value);
            setParameter(q->getParameterId(), value);
        }
    }
    if (quickControls) quickControls->applyChangedQuickControls(*this);
    inChanges.clearQueues();
    if (isChangesPending()) pendingHandled.store(true, std::memory_order_release);
    return data.numSamples;
}

void ModuleProcessor::reportOutputParameterChanges(EngineProcessData& data) {
    if (isTerminated()) return;
    Korvane::Qev::IParameterChanges* changes = data.outputParameterChanges;
    if (changes && data.engine) {
        const int32 n = changes->getParameterCount();
        for (int32 i = 0; i < n; ++i) {
            Korvane::Qev::IParamValueQueue* q = changes->getParameterData(i);
            if (!q || q->getPointCount() <= 0) continue;
            int32 offset = 0;
            double value = 0.0;
            if (q->getPoint(q->getPointCount() - 1, offset, value) != Korvane::kResultOk) continue;
            if (!data.engine->recordParameterChange(this, q->getParameterId(), value)) break;
        }
        if (n > 0) {
            data.engine->queueProcessor(this);
            if (isTerminated()) data.engine->forgetProcessor(this);
        }
    }
    outChanges.clearQueues();
}

bool ModuleProcessor::handlesParameterDirectly(uint32) {
    return false;
}
void ModuleProcessor::setParameter(uint32 id, double value) {
    int32 index = 0;
    if (Ombrix::ComponentBase* component = getComponentOf(id, index)) component->setParameter(index, value);
}

double ModuleProcessor::getParameter(uint32 id) {
    int32 index = 0;
    Ombrix::ComponentBase* component = getComponentOf(id, index);
    return component ? component->getParameter(index) : 0.0;
}

void ModuleProcessor::setParameterData(uint32 id, Korvane::IBStream* stream) {
    int32 index = 0;
    Ombrix::ComponentBase* component = getComponentOf(id, index);
    if (!component || !stream) return;
    if (component->isShared()) {
        Korvane::int64 start = 0;
        const bool canRewind = stream->tell(&start) == Korvane::kResultOk;
        const bool isDefault = component->isDataParameterEqual(index, stream);
        if (canRewind) stream->seek(start, 0);
        if (isDefault) return;
        component = getPrivateComponent(static_cast<int32>(id >> 16));
        if (!component) return;
    }
    component->setDataParameter(index, stream);
}

int32 ModuleProcessor::getParameterData(uint32 id, Korvane::IBStream* stream) {
    int32 index = 0;
    Ombrix::ComponentBase* component = getComponentOf(id, index);
    return component ? component->getDataParameter(index, stream) : -1;
}

bool ModuleProcessor::prepareParameterValue(uint32 id, double value) {
    const ModuleParameterTable* table = getParameterTable();
    if (!table || !components) return true;
    int32 index = 0;
    Ombrix::ComponentBase* component = getComponentOf(id, index);
    if (!component || !component->isShared()) return true;
    const ModuleParameterDefinition* definition = table->definitionOf(id);
    if (definition && std::fabs(definition->defaultValue - value) < 1e-10) return false; // stays shared
    getPrivateComponent(static_cast<int32>(id >> 16));
    return true;
}

void ModuleProcessor::postParameterChange(Engine* e, uint32 id, int64, double value, bool) {
    if (changesBlocked || !e) return;
    e->queueParameterChange(this, id, value);
}

double ModuleProcessor::mapToParameter(uint32, double value) {
    return value;
}
double ModuleProcessor::mapFromParameter(uint32, double value) {
    return value;
}
bool ModuleProcessor::isIdle() {
    return true;
}
void ModuleProcessor::clearIdleState() {}
void ModuleProcessor::setParent(ModuleProcessor* p) {
    parent = p;
}
bool ModuleProcessor::needsProcessing(int32) {
    return true;
}
bool ModuleProcessor::wantsMultiCore() {
    return false;
}
void ModuleProcessor::stopVoices() {}
const ModuleParameterTable* ModuleProcessor::getParameterTable() {
    return nullptr;
}

bool ModuleProcessor::setSolo(bool on) {
    if (solo == on) return false;
    solo = on;
    const int32 step = on ? 1 : -1;
    for (ModuleProcessor* p = this; p; p = p->parent)
        p->soloCount += step;
    return true;
}

void ModuleProcessor::collectTreeChildren(std::vector<ModuleProcessor*>&, bool) {}

bool ModuleProcessor::setChangesPending(bool on) {
    if (changesPending.exchange(on, std::memory_order_acq_rel) == on) return false;
    if (on)
        addRef();
    else
        release();
    return true;
}

} // namespace Ombrix
