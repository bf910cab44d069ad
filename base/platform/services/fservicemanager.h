// Services: components that run for the life of the application. The service manager creates an
// instance of every active component of its service categories, starts it as a plug-in base with the
// category's context and keeps it until it is stopped.
//
// One manager per process, made on first request and released at process exit. Nothing locks: the
// operations run on the calling thread.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/fuid.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class CmContainer;
class FComponentDescription;
class IPluginBase;

// A component category whose members are services, with the context they are started with.
class FServiceCategory : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FServiceCategory, CmObject)

    FServiceCategory() = default;
    FServiceCategory(const char8* name, FUnknown* context);
    FServiceCategory(const FServiceCategory& other) = default;
    ~FServiceCategory() override;

    const char8* getName() const;

    String name;
    // Not reference counted: it must outlive the category's services.
    FUnknown* context = nullptr;
};

// One running service.
class FServiceEntry : public CmObject {
public:
    // Takes over one reference to each of the two.
    FServiceEntry(IPluginBase* service, FUnknown* instance, const FUID& classID);
    FServiceEntry(const FServiceEntry&) = delete;
    FServiceEntry& operator=(const FServiceEntry&) = delete;
    // Terminates a service still present, then releases it and the instance.
    ~FServiceEntry() override;

    // The service's terminate; 0 also when it was stopped already. On success the service is released.
    tresult stop();

    IPluginBase* service;
    FUnknown* instance;
    FUID classID;
};

class FServiceManager : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FServiceManager, CmObject)

    // The process's manager, made on the first call; that call's flag decides whether the category
    // "Service" (with the default service context) is added.
    static FServiceManager* getServiceManager(bool addServiceCategory = true);

    FServiceManager();
    FServiceManager(const FServiceManager&) = delete;
    FServiceManager& operator=(const FServiceManager&) = delete;
    // Stops every running service.
    ~FServiceManager() override;

    // A given context replaces that of an existing category of the name (case-sensitive); a new
    // category gets the given context, or the default service context when none is given.
    void addCategory(const char8* name, FUnknown* context = nullptr);
    FServiceCategory* findCategory(const char8* name) const;

    // Starts every active component of every category, in category order and each category in the
    // registry's order; a component that fails to start is switched off (in memory). Answers the number
    // started.
    int32 startServices();
    // Creates, checks and initialises one instance with the context; true when it runs.
    bool startService(FComponentDescription* component, FUnknown* context);
    // Starts the component with the class identifier unless it runs already.
    bool startServiceByID(const FUID& classID);
    // Stops the first running service with the class identifier; false when its terminate refuses (it
    // stays running) or when none runs.
    bool stopService(const FUID& classID);
    // Stops and releases every running service; true.
    bool stopAllServices();
    // The running service's plug-in base, without a reference for the caller; null when none runs.
    IPluginBase* getService(const FUID& classID) const;
    // Adds every component of every category to the container, in category order, then registry order.
    void collectComponents(CmContainer& container) const;
    // Writes the on/off switches of every category's components.
    void saveActiveStates() const;

    int32 countServices() const { return services.count(); }
    const CmLinkedList& getCategories() const { return categories; }

private:
    FServiceEntry* findEntry(const FUID& classID) const;

    CmLinkedList categories;
    CmLinkedList services;
};

} // namespace Korvane
