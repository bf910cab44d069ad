#include "ombrix4/engine/core/moduleprocessor.h"

#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/core/engine.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"

#include <cmath>

namespace Ombrix {

ModuleProcessor::ModuleProcessor() = default;

ModuleProcessor::~ModuleProcessor() {
    for (int32 i = 0; i < componentCount; ++i)
        if (components[i] && !components[i]->isShared()) delete components[i];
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

tresult ModuleProcessor::terminate() {
    terminated.store(true, std::memory_order_release);
    if (Engine* e = getEngine()) e->forgetProcessor(this);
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
void ModuleProcessor::disposeRetired() {}
void ModuleProcessor::takePosted() {}

int32 ModuleProcessor::applyParameterChanges(EngineProcessData& data) {
    if (Korvane::Qev::IParameterChanges* changes = data.inputParameterChanges) {
        const int32 n = changes->getParameterCount();
        for (int32 i = 0; i < n; ++i) {
            Korvane::Qev::IParamValueQueue* q = changes->getParameterData(i);
            if (!q || q->getPointCount() <= 0) continue;
            int32 offset = 0;
            double value = 0.0;
            if (q->getPoint(q->getPointCount() - 1, offset, value) != Korvane::kResultOk) continue;
            setParameter(q->getParameterId(), value);
        }
    }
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
