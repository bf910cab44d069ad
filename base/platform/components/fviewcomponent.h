// A view component: names a function that makes a view of a given kind for objects of a given class.
// The component registry keeps them and finds them by the object's class, exact class first.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FViewComponent : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FViewComponent, CmObject)

    // Makes the view for the object with the caller's argument; null when it cannot.
    using CreateFunction = FUnknown* (*)(FObject* object, FUnknown* argument);

    FViewComponent() = default;
    FViewComponent(const char8* className, const char8* kind, CreateFunction createFunction);
    FViewComponent(const FViewComponent& other) = default;
    ~FViewComponent() override;

    // Exactly this class name and kind (case-sensitive).
    bool matches(const char8* objectClass, const char8* viewKind) const;
    bool hasKind(const char8* viewKind) const;
    const char8* getClassName() const;

    String objectClassName; // the class of the objects the view is for
    String kind;
    CreateFunction createFunction = nullptr;
};

} // namespace Korvane
