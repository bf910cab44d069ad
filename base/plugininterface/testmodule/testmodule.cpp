// A small plug-in module for the kit's tests: its class factory offers kit classes, and a few extra
// exports let the tests watch the module's start and stop.
//
// To offer a further class, add a line to classTable below.
#include "base/core/startup/onetimeprocedure.h"
#include "base/os/timer/ostimer.h"
#include "base/platform/services/defaultservicecontext.h"
#include "base/plugininterface/entry/cpluginfactory.h"
#include "base/plugininterface/entry/moduleentry.h"
#include "base/plugininterface/entry/qevattributelist.h"
#include "base/plugininterface/entry/qevmessage.h"
#include "base/plugininterface/testmodule/kittestcontroller.h"
#include "base/plugininterface/testmodule/kittestprocessor.h"
#include "base/plugininterface/testmodule/testmoduleids.h"
#include "base/plugininterface/wrapper/qev2wrapper.h"

#include <cstring>
#include <new>

using namespace Korvane;

namespace {

int32 nesting = 0;
int32 startCount = 0; // how often the start-up work ran
int32 stopCount = 0;  // how often the teardown ran

FUnknown* createMessage(void*) {
    return static_cast<Qev::IMessage*>(new (std::nothrow) Qev::QevMessage("created by factory"));
}

FUnknown* createAttributeList(void*) {
    return static_cast<Qev::IAttributeList*>(new (std::nothrow) Qev::QevAttributeList);
}

FUnknown* createProcessor(void*) {
    return static_cast<Qev::IAudioProcessor*>(new (std::nothrow) KitTestModule::KitTestProcessor);
}

FUnknown* createController(void*) {
    return static_cast<Qev::IEditController*>(new (std::nothrow) KitTestModule::KitTestController);
}

struct ClassEntry {
    const FUID& cid;
    const char8* category;
    const char8* name;
    const char8* subCategories;
    CPluginFactory::CreateFunction create;
};

const ClassEntry classTable[] = {
    {KitTestModule::kMessageClass, "Kit Test Class", "Test Message", "Test|Message", &createMessage},
    {KitTestModule::kAttributeListClass, "Kit Test Class", "Test Attribute List", "Test|Attributes",
     &createAttributeList},
    {KitTestModule::kProcessorClass, "Audio Module Class", "Test Gain", "Fx|Test", &createProcessor},
    {KitTestModule::kControllerClass, "Component Controller Class", "Test Gain Controller", "", &createController},
};

void copyText(char8* to, const char8* from, size_t size) {
    std::strncpy(to, from, size - 1);
    to[size - 1] = 0;
}

} // namespace

Korvane::int32 moduleStart() {
    if (nesting++ > 0) return 1;
    ++startCount;
    return OneTimeProcedure::runStartProcedures(100) ? 1 : 0;
}

Korvane::int32 moduleStop() {
    if (--nesting > 0) return 0;
    nesting = 0;
    ++stopCount;
    return OneTimeProcedure::runStopProcedures() ? 1 : 0;
}

extern "C" {

KR_MODULE_EXPORT IPluginFactory* GetPluginFactory() {
    PluginFactoryInfo info{};
    copyText(info.vendor, KitTestModule::kVendor, sizeof(info.vendor));
    copyText(info.url, "https://example.invalid", sizeof(info.url));
    copyText(info.email, "kit@example.invalid", sizeof(info.email));
    info.flags = 16;
    auto* factory = new (std::nothrow) CPluginFactory(info);
    if (!factory) return nullptr;
    factory->setListAlways(true);
    for (const ClassEntry& entry : classTable) {
        PluginClassInfo2 classInfo{};
        entry.cid.copyBytesTo(classInfo.cid);
        classInfo.cardinality = PluginClassInfo::kManyInstances;
        copyText(classInfo.category, entry.category, sizeof(classInfo.category));
        copyText(classInfo.name, entry.name, sizeof(classInfo.name));
        copyText(classInfo.subCategories, entry.subCategories, sizeof(classInfo.subCategories));
        copyText(classInfo.vendor, KitTestModule::kVendor, sizeof(classInfo.vendor));
        copyText(classInfo.version, "1.0.0", sizeof(classInfo.version));
        copyText(classInfo.kitVersion, "QEV 3.5.2", sizeof(classInfo.kitVersion));
        factory->registerClass(&classInfo, entry.create);
    }
    return factory;
}

// The older interface's entry: the test processor behind a version-2 wrapper, or null when the host
// refuses (host opcode 1 answers 0) or the module cannot start.
KR_MODULE_EXPORT Qev2::EffectRecord* QEVPluginMain(Qev2::HostCallback callback) {
    if (!callback || callback(nullptr, Qev2::hostOp1, 0, 0, nullptr, 0.f) == 0) return nullptr;
    if (!moduleStart()) return nullptr;
    IPluginFactory* factory = GetPluginFactory();
    if (!factory) {
        moduleStop();
        return nullptr;
    }
    Qev::Qev2Wrapper* wrapper =
        Qev::createQev2Wrapper(factory, KitTestModule::kProcessorClass, KitTestModule::kOlderPluginId, callback);
    return wrapper ? wrapper->effectRecord() : nullptr;
}

// The same entry under the name older hosts also look it up by.
KR_MODULE_EXPORT Qev2::EffectRecord* qevPluginMainAlias(Qev2::HostCallback callback) __asm__("main");
Qev2::EffectRecord* qevPluginMainAlias(Qev2::HostCallback callback) {
    return QEVPluginMain(callback);
}

// Test hooks.
KR_MODULE_EXPORT int32 kitTestModuleStartCount() {
    return startCount;
}
KR_MODULE_EXPORT int32 kitTestModuleStopCount() {
    return stopCount;
}
KR_MODULE_EXPORT const char8* kitTestModulePath() {
    return getModuleInstancePath().c_str();
}
KR_MODULE_EXPORT FUnknown* kitTestModuleServiceContext() {
    return getDefaultServiceContext();
}
// The module's own timer ticks of the calling thread (a host's event loop does this for its plug-ins).
KR_MODULE_EXPORT int32 kitTestModuleDispatchThreadEvents(uint32 timeoutMs) {
    return Os::dispatchThreadEvents(timeoutMs);
}
}
