// The process-wide directory of components: named, categorised factories of objects, registered by the
// code that implements them and found by category and index, name, class identifier or the class of
// the object they serve.
//
// There is one registry (instance()); it lives from static initialisation to process exit. It has no
// lock: registration, lookup and creation run on the calling thread.
//
// Components kept in plug-in modules on disk (module scanning, the module cache, per-module residency)
// are added by a later layer: module-backed descriptions derive from FComponentDescription and override
// its creation operations; the registry treats them like any other description.
#pragma once

#include "base/core/collections/cmlinkedlist.h"
#include "base/platform/components/fcomponentdescription.h"
#include "base/platform/components/icomponentregistry.h"

#include <vector>

namespace Korvane {

class FComponentRegistry : public CmObject, public IComponentRegistry {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FComponentRegistry, CmObject)

    // The registry of the process.
    static FComponentRegistry& instance();

    // Answers IComponentRegistry besides the object model's interfaces. The registry lives as long as
    // the process: counting references does nothing and answers 1.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    // Registration; each answers whether the description was added (the registry keeps it).
    bool registerComponent(const char8* category, const char8* name, int32 cardinality,
                           FComponentDescription::CreateFunction createFunction, const FUID* classID = nullptr);
    bool registerCompiledInComponent(int32 cardinality, const char8* name, const char8* category, const FUID& classID,
                                     FCompiledInComponentDescription::CompiledInCreateFunction createFunction,
                                     void* userData);
    // Takes over the caller's reference to the description.
    bool addComponent(FComponentDescription* description);
    // Removes (and releases) the first component with the class identifier; true when one was removed.
    bool removeComponent(const FUID& classID);

    // Lookup: the descriptions answered carry no reference for the caller.
    int32 countComponents(const char8* category) override;
    FComponentDescription* getComponent(const char8* category, int32 index) const;
    // The name compares ignoring case, the category case-sensitively.
    FComponentDescription* findComponent(const char8* category, const char8* name) const;
    FComponentDescription* findComponentByID(const FUID& classID) const;
    FComponentDescription* findComponentByNumber(const char8* category, int32 number) const;
    // The description's number, given from a process-wide counter (from 1) on first request.
    int32 getNumber(FComponentDescription* description) const;
    const char8* getComponentName(const char8* category, int32 index) override;
    const char8* getComponentNameByID(const FUID& classID) const;
    // 1 when there is no such component.
    int32 getCardinalityAt(const char8* category, int32 index) const;
    // False when there is no such component.
    bool isComponentActive(const FUID& classID) const;
    // Sets the residency of the module behind a module-backed component; false for every other one.
    bool setModuleResident(const FUID& classID, bool resident);

    // Creation: new objects (one reference for the caller) or null.
    FUnknown* createComponentAt(FUnknown* context, const char8* category, int32 index);
    FUnknown* createComponent(FUnknown* context, const char8* category, const char8* name);
    FUnknown* createComponentByID(FUnknown* context, const FUID& classID);
    // As above, answering only objects of the class (or a class derived from it); others are released.
    FUnknown* createTypedComponentAt(const char8* className, FUnknown* context, const char8* category, int32 index);
    FUnknown* createTypedComponent(const char8* className, FUnknown* context, const char8* category, const char8* name);
    FUnknown* createTypedComponentByID(const char8* className, FUnknown* context, const FUID& classID);
    // The component of the category named after the object's own class, else after the nearest of its
    // base classes in the category's order; the object is the context.
    FUnknown* createComponentForObject(FObject* object, const char8* category);
    // The found description's createObject with the flag.
    FUnknown* createObject(const FUID& classID, bool flag);

    FUnknown* createComponentByName(const char8* category, const char8* name) override;
    void releaseComponent(FUnknown* object) override;
    // Plug-in factories come with module loading; not available here.
    tresult registerFactoryClasses(FUnknown* factory, FUnknown* locationProvider) override;

    // Removes every description and every view component.
    void removeAllModules();

    const CmLinkedList& getDescriptions() const { return descriptions; }
    const std::vector<String>& getAcceptedCategories() const { return acceptedCategories; }
    const std::vector<String>& getRefusedClassNames() const { return refusedClassNames; }

    FComponentRegistry(const FComponentRegistry&) = delete;
    FComponentRegistry& operator=(const FComponentRegistry&) = delete;

private:
    FComponentRegistry();
    ~FComponentRegistry() override;

    // The n-th description of the category's run (the run is contiguous in the ordered list).
    template <typename Visit> FComponentDescription* findInRun(const char8* category, Visit visit) const;
    template <typename Visit> FComponentDescription* findAny(Visit visit) const;
    static FUnknown* keepIfTypeOf(FUnknown* made, const char8* className);

    CmLinkedList descriptions;
    CmLinkedList viewComponents;
    std::vector<String> acceptedCategories;
    std::vector<String> refusedClassNames;
};

} // namespace Korvane
