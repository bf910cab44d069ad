// The component registry's interface for code that reaches it through the class factory or holds only
// an interface pointer.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IComponentRegistry : public FUnknown {
public:
    static constexpr FUID iid{0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185};

    // Number of components of the category.
    virtual int32 countComponents(const char8* category) = 0;
    // The name of the index-th component of the category, or null.
    virtual const char8* getComponentName(const char8* category, int32 index) = 0;
    // A new object of the component found by category and name; with the category "UID" the name is a
    // class identifier of 32 hexadecimal digits. Null when nothing is found.
    virtual FUnknown* createComponentByName(const char8* category, const char8* name) = 0;
    // Gives back an object made by a component.
    virtual void releaseComponent(FUnknown* object) = 0;
    // Adds the classes of a plug-in factory (with a provider of the classes' locations).
    virtual tresult registerFactoryClasses(FUnknown* factory, FUnknown* locationProvider) = 0;

protected:
    ~IComponentRegistry() = default;
};

} // namespace Korvane
