#include "base/plugininterface/controller/parametercontainer.h"

#include "base/platform/text/widetextbuffer.h"

#include <cstring>
#include <new>

namespace Korvane::Qev {

namespace {

constexpr int32 kBucketCount = 10;
constexpr int32 kInitialCapacity = 10;
constexpr int32 kGrowth = 100;

uint32 hashId(const TAssociation<uint32, int32>& pair, int32 bucketCount) {
    return pair.key % static_cast<uint32>(bucketCount);
}

} // namespace

ParameterContainer::ParameterContainer()
    : idToIndex(new (std::nothrow) IdMap(kBucketCount, hashId, TAssociation<uint32, int32>(0, -1))) {}

ParameterContainer::~ParameterContainer() = default;

Parameter* ParameterContainer::addParameter(const TChar* title, const TChar* units, int32 stepCount,
                                            ParamValue defaultValueNormalized, int32 flags, int32 id, UnitID unitID) {
    if (!title) return nullptr;
    ParameterInfo info;
    std::memset(&info, 0, sizeof info);
    WideTextBuffer(info.title, 128).assign(title);
    WideTextBuffer(info.units, 128).assign(units);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultValueNormalized;
    info.flags = flags;
    info.id = static_cast<ParamID>(id < 0 ? getParameterCount() : id);
    info.unitID = unitID;
    return addParameter(info);
}

Parameter* ParameterContainer::addParameter(const ParameterInfo& info) {
    Parameter* parameter = new (std::nothrow) Parameter(info);
    return parameter ? addParameter(parameter) : nullptr;
}

Parameter* ParameterContainer::addParameter(Parameter* parameter) {
    if (!parameter) return nullptr;
    IPtr<Parameter> owned(parameter, false); // the caller's reference; released when not stored
    if (!params) {
        params.reset(new (std::nothrow) TArray<IPtr<Parameter>>(kInitialCapacity, kGrowth));
        if (!params) return nullptr;
    }
    const int32 index = params->count();
    if (!params->add(owned)) return nullptr;
    // Recorded only once stored, so the map never names an index that holds nothing.
    if (idToIndex) idToIndex->addIfAbsent(parameter->getInfo().id, index);
    return parameter;
}

Parameter* ParameterContainer::getParameter(ParamID id) const {
    if (!params || !idToIndex) return nullptr;
    const int32 index = idToIndex->lookup(id).value;
    if (index < 0) return nullptr;
    return getParameterByIndex(index);
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const {
    if (!params || index < 0 || index >= params->count()) return nullptr;
    return params->at(index).get();
}

int32 ParameterContainer::getParameterCount() const {
    return params ? params->count() : 0;
}

void ParameterContainer::removeAll() {
    if (params) params->removeAll();
    if (idToIndex) idToIndex->removeAll();
}

} // namespace Korvane::Qev
