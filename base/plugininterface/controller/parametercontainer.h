// The parameters of an edit controller, by position and by identifier.
#pragma once

#include "base/core/containers/tarray.h"
#include "base/core/containers/thashdictionary.h"
#include "base/core/object/iptr.h"
#include "base/plugininterface/controller/parameter.h"

#include <memory>

namespace Korvane::Qev {

// Holds one reference to each parameter, in the order of adding; the position is the parameter's
// index. Lookups by identifier find the first parameter added with that identifier. Look-ups return
// borrowed pointers.
class ParameterContainer {
public:
    ParameterContainer();
    ~ParameterContainer();
    ParameterContainer(const ParameterContainer&) = delete;
    ParameterContainer& operator=(const ParameterContainer&) = delete;

    // A new Parameter from the values (texts cut to 127 characters, short title empty); null when the
    // title is null. An id below 0 (as a signed number) becomes the current number of parameters.
    Parameter* addParameter(const TChar* title, const TChar* units = nullptr, int32 stepCount = 0,
                            ParamValue defaultValueNormalized = 0., int32 flags = ParameterInfo::kCanAutomate,
                            int32 id = -1, UnitID unitID = kRootUnitId);
    // A new Parameter made from the record.
    Parameter* addParameter(const ParameterInfo& info);
    // Takes over the caller's reference. The parameter, or null when it could not be stored (it is then
    // released once) or is null.
    Parameter* addParameter(Parameter* parameter);

    Parameter* getParameter(ParamID id) const;
    Parameter* getParameterByIndex(int32 index) const;
    int32 getParameterCount() const;
    // Releases every parameter and forgets every identifier.
    void removeAll();

private:
    using IdMap = THashDictionary<uint32, int32>;

    std::unique_ptr<TArray<IPtr<Parameter>>> params; // made on first use
    std::unique_ptr<IdMap> idToIndex;
};

} // namespace Korvane::Qev
