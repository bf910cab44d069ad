#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/iptr.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/vfs/ipluginbase.h"
#include "base/platform/components/fcomponentregistry.h"
#include "base/platform/services/defaultservicecontext.h"
#include "base/platform/services/fservicemanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

// What the test services did, in order: "init <name>", "term <name>", "gone <name>".
std::vector<std::string> journal;
int livingServices = 0;

// A service that records its start and stop; how it answers is set by its name:
// "refuse-init..." refuses initialize, "refuse-term..." refuses terminate.
class TestService : public CmObject, public IPluginBase {
public:
    KR_DECLARE_CLASS(TestService, CmObject)
    explicit TestService(const std::string& name) : name(name) { ++livingServices; }
    ~TestService() override {
        --livingServices;
        journal.push_back("gone " + name);
    }
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IPluginBase)
        return CmObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(CmObject)
    tresult initialize(FUnknown* givenContext) override {
        journal.push_back("init " + name);
        context = givenContext;
        return name.rfind("refuse-init", 0) == 0 ? kResultFalse : kResultOk;
    }
    tresult terminate() override {
        journal.push_back("term " + name);
        return name.rfind("refuse-term", 0) == 0 && !allowStop ? kResultFalse : kResultOk;
    }
    std::string name;
    FUnknown* context = nullptr;
    static inline bool allowStop = false;
};

// Not a plug-in base.
class NoService : public CmObject {
public:
    KR_DECLARE_CLASS(NoService, CmObject)
    NoService() { ++livingServices; }
    ~NoService() override { --livingServices; }
};

FUnknown* makeService(FUnknown*, FComponentDescription* description) {
    return static_cast<CmObject*>(new TestService(description->getName8()));
}
FUnknown* makeNoService(FUnknown*, FComponentDescription*) {
    return static_cast<CmObject*>(new NoService);
}
FUnknown* makeNothing(FUnknown*, FComponentDescription*) {
    return nullptr;
}

FUID idOf(int n) {
    return FUID(0x5E000000u + static_cast<uint32>(n), 0x5E5E5E5E, 0x5E5E5E5E, 0x5E5E5E5E);
}

constexpr const char8* kCategory = "ServiceTest Category";
constexpr const char8* kOtherCategory = "ServiceTest Other";

class ServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        TestService::allowStop = false;
        manager = new FServiceManager;
        manager->addCategory(kCategory, &context);
    }
    void TearDown() override {
        TestService::allowStop = true;
        if (manager) manager->release();
        for (int n = 0; n < 20; ++n)
            while (registry.removeComponent(idOf(n))) {
            }
        FDefaultPool::getMainStore().removeDefaults(FComponentRegistry::makeActivationGroupName(kCategory).text8());
        EXPECT_EQ(livingServices, 0);
    }
    void add(int n, const char8* name, const char8* category = kCategory,
             FComponentDescription::CreateFunction create = &makeService) {
        const FUID id = idOf(n);
        ASSERT_TRUE(registry.registerComponent(category, name, 1, create, &id));
    }
    TestService* running(int n) {
        IPluginBase* service = manager->getService(idOf(n));
        return service ? static_cast<TestService*>(service) : nullptr;
    }

    FComponentRegistry& registry = FComponentRegistry::instance();
    FServiceManager* manager = nullptr;
    FObject context;
};

TEST_F(ServiceManagerTest, StartsActiveServicesInRegistryOrderAndSwitchesOffFailures) {
    add(1, "charlie");
    add(2, "alpha");
    add(3, "bravo");
    add(4, "refuse-init");
    add(5, "no plug-in base", kCategory, &makeNoService);
    add(6, "nothing made", kCategory, &makeNothing);
    add(7, "switched off");
    add(8, "elsewhere", kOtherCategory);
    registry.findComponentByID(idOf(7))->setActive(false);

    EXPECT_EQ(manager->startServices(), 3);
    EXPECT_EQ(manager->countServices(), 3);
    // By name within the category, whatever the registration order; the refused one was stopped again.
    EXPECT_EQ(journal, (std::vector<std::string>{"init alpha", "init bravo", "init charlie", "init refuse-init",
                                                 "term refuse-init", "gone refuse-init"}));
    ASSERT_NE(running(2), nullptr);
    EXPECT_EQ(running(2)->context, static_cast<FUnknown*>(&context));
    EXPECT_EQ(running(8), nullptr); // not a service category

    // Failures are switched off in memory only.
    for (int n : {4, 5, 6, 7})
        EXPECT_FALSE(registry.isComponentActive(idOf(n))) << n;
    EXPECT_TRUE(registry.isComponentActive(idOf(1)));
    int32 stored = -1;
    EXPECT_FALSE(FDefaultPool::getMainStore().getInt(FComponentRegistry::makeActivationGroupName(kCategory).text8(),
                                                     "refuse-init", stored));
    manager->saveActiveStates();
    ASSERT_TRUE(FDefaultPool::getMainStore().getInt(FComponentRegistry::makeActivationGroupName(kCategory).text8(),
                                                    "refuse-init", stored));
    EXPECT_EQ(stored, 0);
}

TEST_F(ServiceManagerTest, StartAndStopOneService) {
    add(1, "alpha");
    add(2, "refuse-term");
    add(3, "elsewhere", kOtherCategory);

    EXPECT_TRUE(manager->startServiceByID(idOf(1)));
    EXPECT_FALSE(manager->startServiceByID(idOf(1))); // already running: nothing started
    EXPECT_EQ(manager->countServices(), 1);
    EXPECT_FALSE(manager->startServiceByID(idOf(3))); // its category is not a service category
    EXPECT_FALSE(manager->startServiceByID(idOf(9))); // no such component
    EXPECT_EQ(running(1)->context, static_cast<FUnknown*>(&context));
    // The entry holds the interface and the instance; getService adds no reference.
    const uint32 counted = running(1)->addRef();
    running(1)->release();
    EXPECT_EQ(counted, 3u);

    EXPECT_FALSE(manager->stopService(idOf(2))); // not running
    EXPECT_TRUE(manager->stopService(idOf(1)));
    EXPECT_EQ(running(1), nullptr);
    EXPECT_EQ(journal.back(), "gone alpha");

    // A service whose terminate refuses stays running.
    EXPECT_TRUE(manager->startServiceByID(idOf(2)));
    EXPECT_FALSE(manager->stopService(idOf(2)));
    EXPECT_NE(running(2), nullptr);
    TestService::allowStop = true;
    EXPECT_TRUE(manager->stopService(idOf(2)));
    EXPECT_EQ(manager->countServices(), 0);
}

TEST_F(ServiceManagerTest, ServicesAreStoppedAndReleasedAtShutDown) {
    add(1, "alpha");
    add(2, "bravo");
    ASSERT_EQ(manager->startServices(), 2);
    journal.clear();
    manager->release();
    manager = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"term alpha", "gone alpha", "term bravo", "gone bravo"}));
    EXPECT_EQ(livingServices, 0);
}

TEST_F(ServiceManagerTest, StopAllServices) {
    add(1, "alpha");
    add(2, "bravo");
    ASSERT_EQ(manager->startServices(), 2);
    EXPECT_TRUE(manager->stopAllServices());
    EXPECT_EQ(manager->countServices(), 0);
    EXPECT_EQ(livingServices, 0);
}

TEST_F(ServiceManagerTest, CategoriesKeepOrReplaceTheirContext) {
    FObject other;
    manager->addCategory(kCategory);
    EXPECT_EQ(manager->findCategory(kCategory)->context, static_cast<FUnknown*>(&context));
    manager->addCategory(kCategory, &other);
    EXPECT_EQ(manager->findCategory(kCategory)->context, static_cast<FUnknown*>(&other));
    EXPECT_EQ(manager->findCategory("servicetest category"), nullptr); // case-sensitive
    manager->addCategory(kOtherCategory);
    EXPECT_EQ(manager->findCategory(kOtherCategory)->context, getDefaultServiceContext());
    EXPECT_EQ(manager->getCategories().count(), 2);
    EXPECT_TRUE(manager->findCategory(kOtherCategory)->isTypeOf("FServiceCategory", false));
}

TEST_F(ServiceManagerTest, CollectsComponentsOfEveryCategory) {
    add(1, "b");
    add(2, "a");
    add(3, "c", kOtherCategory);
    add(4, "outside", "ServiceTest Unlisted");
    manager->addCategory(kOtherCategory);

    CmLinkedList plain;
    manager->collectComponents(plain);
    ASSERT_EQ(plain.count(), 3);
    EXPECT_EQ(plain.at(0), registry.findComponentByID(idOf(2)));
    EXPECT_EQ(plain.at(2), registry.findComponentByID(idOf(3)));

    // An owning container gets references of its own.
    CmLinkedList owning;
    owning.setOwnership(true);
    manager->collectComponents(owning);
    owning.removeAll();
    EXPECT_STREQ(registry.getComponentNameByID(idOf(1)), "b");
}

TEST(ServiceManagerProcess, OneManagerWithTheServiceCategory) {
    FServiceManager* manager = FServiceManager::getServiceManager(true);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(FServiceManager::getServiceManager(false), manager);
    FServiceCategory* service = manager->findCategory("Service");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->context, getDefaultServiceContext());
    EXPECT_TRUE(manager->isTypeOf("FServiceManager", false));
}

} // namespace
} // namespace Korvane
