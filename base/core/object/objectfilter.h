// Predicates over objects, used to select elements of containers.
#pragma once

#include "base/core/object/fobject.h"

namespace Korvane {

// Decides whether an object is accepted.
class CmObjectFilter {
public:
    CmObjectFilter() = default;
    virtual ~CmObjectFilter() = default;
    virtual bool accept(FObject* object) = 0;
};

// Accepts objects of one class and of every class derived from it; a null object is refused.
class CmTypeFilter : public CmObjectFilter {
public:
    // The name is not copied and must outlive the filter.
    explicit CmTypeFilter(const char8* className) noexcept : typeName(className) {}
    bool accept(FObject* object) override { return object && object->isTypeOf(typeName, true); }

private:
    const char8* typeName;
};

} // namespace Korvane
