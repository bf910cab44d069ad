// The plug-in class factory: the module's vendor, its classes and their creation by class identifier.
#pragma once

#include "base/core/object/atomic.h"
#include "base/platform/modules/ipluginfactory.h"

namespace Korvane {

// The module's classes, in registration order, each with its information in 8-bit and wide form and
// the function that creates it. Classes are registered by the owner before the factory is handed out;
// after that the factory is read-only and may be asked from any thread.
//
// Which classes a host sees: getClassCount answers the registered count only once a host built on the
// application framework has set its context (host mode 1), or always when the owner set the list-always
// flag; otherwise 0. The factory is not an FObject: it answers only the factory interfaces and FUnknown.
class CPluginFactory : public IPluginFactory3 {
public:
    // Creates a new object of the class with one reference, or null. The context pointer is the one
    // given at registration.
    using CreateFunction = FUnknown* (*)(void* context);

    static constexpr int32 kGrowStep = 10;

    explicit CPluginFactory(const PluginFactoryInfo& info);
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // FUnknown
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    // IPluginFactory
    tresult getFactoryInfo(PluginFactoryInfo* info) override;
    int32 getClassCount() override;
    tresult getClassInfo(int32 index, PluginClassInfo* info) override;
    tresult createInstance(const TUID cid, const TUID iid, void** obj) override;
    // IPluginFactory2
    tresult getClassInfo2(int32 index, PluginClassInfo2* info) override;
    // IPluginFactory3
    tresult getClassInfoWide(int32 index, PluginClassInfoWide* info) override;
    tresult setHostContext(FUnknown* context) override;

    virtual ~CPluginFactory();

    // Appends a class; its wide information is made from the 8-bit one. False (nothing registered) for
    // null information or creation function, or when the entry array cannot grow.
    bool registerClass(const PluginClassInfo2* info, CreateFunction createFunction, void* context = nullptr);
    // The same from the short form; the extended fields are left empty.
    bool registerClass(const PluginClassInfo* info, CreateFunction createFunction, void* context = nullptr);
    // A class with wide information only: the 8-bit queries refuse it.
    bool registerClass(const PluginClassInfoWide* info, CreateFunction createFunction, void* context = nullptr);
    // Forgets every class; the entry array is kept for later registrations.
    void removeAllClasses();
    bool isClassRegistered(const FUID& cid) const;

    void setListAlways(bool state) { listAlways = state; }
    bool getListAlways() const { return listAlways; }
    // 0 until a host context was set, then 1, or 2 when the framework host answered yes.
    int32 getHostMode() const { return hostMode; }
    // How many entries the array holds room for (grows in steps of kGrowStep).
    int32 getClassCapacity() const { return maxClassCount; }

protected:
    struct ClassEntry {
        PluginClassInfo2 info8;
        PluginClassInfoWide infoW;
        CreateFunction createFunction;
        void* context;
        bool wideOnly;
    };

    // Room for one more entry; false when the array cannot grow.
    bool makeRoom();
    // The entry at the index for the queries that need a valid 8-bit form; see getClassInfo.
    tresult checkIndex(int32 index, const void* info) const;

    AtomicCounter refCount;
    PluginFactoryInfo factoryInfo;
    ClassEntry* classes = nullptr;
    int32 classCount = 0;
    int32 maxClassCount = 0;
    int32 hostMode = 0;
    bool listAlways = false;
};

} // namespace Korvane
