// A host's view of a plug-in module: load the test module, start it, list and create its classes.
#include "base/os/module/osmodule.h"
#include "base/platform/modules/ipluginfactory.h"
#include "base/plugininterface/entry/moduleentry.h"
#include "base/plugininterface/entry/tests/kitmoduletest.h"
#include "base/plugininterface/interfaces/iattributelist.h"
#include "base/plugininterface/interfaces/ihostapplication.h"
#include "base/plugininterface/interfaces/imessage.h"
#include "base/plugininterface/testmodule/testmoduleids.h"

#include <gtest/gtest.h>

#include <string>

using namespace Korvane;

namespace {

using CountProc = int32 (*)();
using PathProc = const char8* (*)();
using ContextProc = FUnknown* (*)();

// The module with its start and stop counters.
class KitTestModule : public KitModuleTest {
protected:
    void SetUp() override {
        KitModuleTest::SetUp();
        if (HasFatalFailure()) return;
        startCount = symbol<CountProc>("kitTestModuleStartCount");
        stopCount = symbol<CountProc>("kitTestModuleStopCount");
        ASSERT_TRUE(startCount && stopCount);
    }

    // The factory's 8-bit class information, or a failed assertion.
    static std::vector<PluginClassInfo2> listClasses(IPluginFactory* factory) {
        void* obj = nullptr;
        EXPECT_EQ(factory->queryInterface(IPluginFactory2::iid.toTUID(), &obj), kResultOk);
        auto* factory2 = static_cast<IPluginFactory2*>(obj);
        std::vector<PluginClassInfo2> classes;
        for (int32 i = 0; factory2 && i < factory2->getClassCount(); ++i) {
            PluginClassInfo2 info{};
            EXPECT_EQ(factory2->getClassInfo2(i, &info), kResultOk);
            classes.push_back(info);
        }
        if (factory2) factory2->release();
        return classes;
    }

    CountProc startCount = nullptr;
    CountProc stopCount = nullptr;
};

} // namespace

TEST_F(KitTestModule, ExportsOnlyItsEntryPoints) {
    for (const char* name : ::KitTestModule::kExports)
        EXPECT_NE(Os::findModuleSymbol(module, name), nullptr) << name;
    // Framework code inside the module stays hidden.
    EXPECT_EQ(Os::findModuleSymbol(module, "_ZN7Korvane14CPluginFactory7releaseEv"), nullptr);
    EXPECT_EQ(Os::findModuleSymbol(module, "moduleStart"), nullptr);
}

TEST_F(KitTestModule, NestedStartsWorkOnceAndTheLastStopTearsDown) {
    const int32 starts = startCount();
    const int32 stops = stopCount();
    EXPECT_EQ(initDll(), 1);
    EXPECT_EQ(initDll(), 1);
    EXPECT_EQ(initDll(), 1);
    EXPECT_EQ(startCount(), starts + 1);
    EXPECT_EQ(exitDll(), 0);
    EXPECT_EQ(exitDll(), 0);
    EXPECT_EQ(stopCount(), stops);
    EXPECT_EQ(exitDll(), 1);
    EXPECT_EQ(stopCount(), stops + 1);
    // A later start does the work again.
    EXPECT_EQ(initDll(), 1);
    EXPECT_EQ(startCount(), starts + 2);
    EXPECT_EQ(exitDll(), 1);
}

TEST_F(KitTestModule, StartedModuleKnowsItsFileAndOffersItsHostContext) {
    ASSERT_EQ(initDll(), 1);
    auto path = reinterpret_cast<PathProc>(Os::findModuleSymbol(module, "kitTestModulePath"));
    auto services = reinterpret_cast<ContextProc>(Os::findModuleSymbol(module, "kitTestModuleServiceContext"));
    ASSERT_TRUE(path && services);
    // Recorded when the module was attached: the module's own file, not the test program.
    EXPECT_EQ(std::string(path()), std::string(KR_KIT_TEST_MODULE));
    // The start-up procedure placed the module's host context in its default service context.
    void* obj = nullptr;
    ASSERT_EQ(services()->queryInterface(Qev::IHostApplication::iid.toTUID(), &obj), kResultOk);
    auto* host = static_cast<Qev::IHostApplication*>(obj);
    void* message = nullptr;
    ASSERT_EQ(host->createInstance(Qev::IMessage::iid.toTUID(), Qev::IMessage::iid.toTUID(), &message), kResultOk);
    static_cast<Qev::IMessage*>(message)->release();
    EXPECT_EQ(exitDll(), 1);
}

TEST_F(KitTestModule, FactoryListsAndCreatesClasses) {
    ASSERT_EQ(initDll(), 1);
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    PluginFactoryInfo info{};
    EXPECT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, ::KitTestModule::kVendor);
    EXPECT_EQ(info.flags, 16);

    auto classes = listClasses(factory);
    ASSERT_EQ(classes.size(), 4u);
    EXPECT_EQ(FUID(classes[0].cid), ::KitTestModule::kMessageClass);
    EXPECT_STREQ(classes[0].name, "Test Message");
    EXPECT_EQ(FUID(classes[1].cid), ::KitTestModule::kAttributeListClass);
    EXPECT_STREQ(classes[1].version, "1.0.0");

    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(::KitTestModule::kMessageClass.toTUID(), Qev::IMessage::iid.toTUID(), &obj),
              kResultOk);
    auto* message = static_cast<Qev::IMessage*>(obj);
    EXPECT_STREQ(message->getMessageId(), "created by factory");
    message->getAttributes()->setInt("n", 5);
    int64 n = 0;
    EXPECT_EQ(message->getAttributes()->getInt("n", n), kResultOk);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(message->release(), 0u);

    ASSERT_EQ(
        factory->createInstance(::KitTestModule::kAttributeListClass.toTUID(), Qev::IAttributeList::iid.toTUID(), &obj),
        kResultOk);
    static_cast<Qev::IAttributeList*>(obj)->release();

    // An unknown class, or an interface the class does not have: the kit's result and no object.
    FUID unknown(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
    obj = &info;
    EXPECT_EQ(factory->createInstance(unknown.toTUID(), Qev::IMessage::iid.toTUID(), &obj), E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
    obj = &info;
    EXPECT_EQ(factory->createInstance(::KitTestModule::kMessageClass.toTUID(), Qev::IAttributeList::iid.toTUID(), &obj),
              E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);

    EXPECT_EQ(factory->release(), 0u);
    EXPECT_EQ(exitDll(), 1);
}
