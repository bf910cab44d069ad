// Where code below the platform layer reaches the component registry. The registry belongs to the platform
// services; it installs itself here when the platform library starts, and code of the core and file layers
// (compression engines, archive handlers, objects made by class identifier) goes through this hook instead
// of depending on the layer above.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class FComponentDescription;

class ComponentHook {
public:
    // The registry's creation function for a component.
    using CreateFunction = FUnknown* (*)(FUnknown* context, FComponentDescription* description);

    // What the hook asks of the registry; the platform's component registry answers it.
    class Registry {
    public:
        virtual bool registerComponent(const char8* category, const char8* name, int32 cardinality,
                                       CreateFunction createFunction, const FUID* classID) = 0;
        virtual FUnknown* createObject(const FUID& classID, bool flag) = 0;
        virtual int32 countComponents(const char8* category) = 0;
        virtual FUnknown* createComponentAt(FUnknown* context, const char8* category, int32 index) = 0;

    protected:
        ~Registry() = default;
    };

    // Installs the registry (null removes it). Registrations made before it was installed are handed to
    // it now, in the order they were made.
    static void install(Registry* registry);

    // Registers a component with the registry. Before the registry is installed (static initialisation runs
    // in no fixed order) the registration waits here and the answer is true.
    static bool registerComponent(const char8* category, const char8* name, int32 cardinality,
                                  CreateFunction createFunction, const FUID* classID = nullptr);
    // The registry's answers; null or 0 while no registry is installed.
    static FUnknown* createObject(const FUID& classID, bool flag);
    static int32 countComponents(const char8* category);
    static FUnknown* createComponentAt(FUnknown* context, const char8* category, int32 index);
};

} // namespace Korvane
