#include "base/platform/components/fviewcomponent.h"

#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FViewComponent, CmObject)

namespace {
bool sameText(const String& own, const char8* text) {
    const char8* ownText = own.text8();
    return std::strcmp(ownText ? ownText : "", text ? text : "") == 0;
}
} // namespace

FViewComponent::FViewComponent(const char8* className, const char8* kind, CreateFunction createFunction)
    : objectClassName(className ? className : ""), kind(kind ? kind : ""), createFunction(createFunction) {}

FViewComponent::~FViewComponent() = default;

bool FViewComponent::matches(const char8* objectClass, const char8* viewKind) const {
    return sameText(objectClassName, objectClass) && sameText(kind, viewKind);
}

bool FViewComponent::hasKind(const char8* viewKind) const {
    return sameText(kind, viewKind);
}

const char8* FViewComponent::getClassName() const {
    const char8* text = objectClassName.text8();
    return text ? text : "";
}

} // namespace Korvane
