#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/io/compression/fcompressionstream.h"
#include "base/io/compression/zlibengine.h"
#include "base/platform/components/fcomponentregistry.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

// A component object of the tests, counting its living instances and remembering its context.
class Gadget : public CmObject {
public:
    KR_DECLARE_CLASS(Gadget, CmObject)
    Gadget() { ++living; }
    ~Gadget() override { --living; }
    FUnknown* context = nullptr;
    static inline int living = 0;
};

class SpecialGadget : public Gadget {
public:
    KR_DECLARE_CLASS(SpecialGadget, Gadget)
};

FUnknown* makeGadget(FUnknown* context, FComponentDescription*) {
    auto* gadget = new Gadget;
    gadget->context = context;
    return static_cast<FObject*>(gadget);
}
FUnknown* makeNothing(FUnknown*, FComponentDescription*) {
    return nullptr;
}
FUnknown* makeCompiledIn(void* userData) {
    ++*static_cast<int*>(userData);
    return static_cast<FObject*>(new Gadget);
}

constexpr FUID kFirstId{0x10000001, 0x20000002, 0x30000003, 0x40000004};
constexpr FUID kSecondId{0x10000011, 0x20000022, 0x30000033, 0x40000044};
constexpr FUID kThirdId{0x10000111, 0x20000222, 0x30000333, 0x40000444};
constexpr FUID kUnknownId{0x0BADF00D, 0x0BADF00D, 0x0BADF00D, 0x0BADF00D};
constexpr const char8* kCategory = "PlatformComponents Test";

// Registers test components with the process's registry and removes them again afterwards.
class PlatformComponentsRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        for (const FUID& id : {kFirstId, kSecondId, kThirdId})
            while (registry.removeComponent(id)) {
            }
        EXPECT_EQ(registry.countComponents(kCategory), 0);
        EXPECT_EQ(Gadget::living, 0);
    }
    bool add(const char8* category, const char8* name, const FUID& id,
             FComponentDescription::CreateFunction create = &makeGadget) {
        return registry.registerComponent(category, name, FComponentDescription::kAnyNumber, create, &id);
    }
    std::vector<std::string> namesOf(const char8* category) {
        std::vector<std::string> names;
        for (int32 i = 0; i < registry.countComponents(category); ++i)
            names.push_back(registry.getComponentName(category, i));
        return names;
    }

    FComponentRegistry& registry = FComponentRegistry::instance();
};

TEST_F(PlatformComponentsRegistry, FindsComponentsByCategoryNameAndClass) {
    ASSERT_TRUE(add(kCategory, "beta", kFirstId));
    ASSERT_TRUE(add(kCategory, "Zeta", kSecondId));
    ASSERT_TRUE(add("PlatformComponents Other", "alpha", kThirdId));

    // A category's components in case-sensitive name order, whatever the order of registration.
    EXPECT_EQ(namesOf(kCategory), (std::vector<std::string>{"Zeta", "beta"}));
    EXPECT_EQ(registry.getComponentName(kCategory, 2), nullptr);
    EXPECT_EQ(registry.getComponentName(kCategory, -1), nullptr);
    EXPECT_EQ(registry.countComponents("PlatformComponents test"), 0); // category compares case-sensitively

    // The name compares ignoring case, the category not.
    FComponentDescription* beta = registry.findComponent(kCategory, "BETA");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->getClassID(), kFirstId);
    EXPECT_EQ(registry.findComponent("platformcomponents test", "beta"), nullptr);
    EXPECT_EQ(registry.findComponent(kCategory, "alpha"), nullptr);

    EXPECT_EQ(registry.findComponentByID(kThirdId), registry.getComponent("PlatformComponents Other", 0));
    EXPECT_STREQ(registry.getComponentNameByID(kSecondId), "Zeta");
    EXPECT_EQ(registry.findComponentByID(kUnknownId), nullptr);
    EXPECT_EQ(registry.getComponentNameByID(kUnknownId), nullptr);
    EXPECT_EQ(registry.getCardinalityAt(kCategory, 0), FComponentDescription::kAnyNumber);
    EXPECT_EQ(registry.getCardinalityAt(kCategory, 5), 1);
    EXPECT_TRUE(registry.isComponentActive(kFirstId));
    EXPECT_FALSE(registry.isComponentActive(kUnknownId));
    EXPECT_FALSE(registry.setModuleResident(kFirstId, true));

    // Numbers are given once, on first request, and find the component again.
    const int32 number = registry.getNumber(beta);
    EXPECT_GT(number, 0);
    EXPECT_EQ(registry.getNumber(beta), number);
    EXPECT_NE(registry.getNumber(registry.findComponentByID(kSecondId)), number);
    EXPECT_EQ(registry.findComponentByNumber(kCategory, number), beta);
    EXPECT_EQ(registry.findComponentByNumber("PlatformComponents Other", number), nullptr);

    // Removal by identifier.
    EXPECT_TRUE(registry.removeComponent(kFirstId));
    EXPECT_FALSE(registry.removeComponent(kFirstId));
    EXPECT_EQ(namesOf(kCategory), (std::vector<std::string>{"Zeta"}));
}

TEST_F(PlatformComponentsRegistry, CreatesByIndexNameAndClassIdentifier) {
    ASSERT_TRUE(add(kCategory, "b gadget", kFirstId));
    ASSERT_TRUE(add(kCategory, "a nothing", kSecondId, &makeNothing));
    FObject context;

    FUnknown* byIndex = registry.createComponentAt(&context, kCategory, 1);
    ASSERT_NE(byIndex, nullptr);
    auto* gadget = static_cast<Gadget*>(CmObject::fromUnknown(byIndex));
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->context, static_cast<FUnknown*>(&context));
    byIndex->release();

    IPtr<FUnknown> byId(registry.createComponentByID(nullptr, kFirstId), false);
    EXPECT_TRUE(byId);
    IPtr<FUnknown> byName(registry.createComponent(nullptr, kCategory, "B GADGET"), false);
    EXPECT_TRUE(byName);
    IPtr<FUnknown> byObject(registry.createObject(kFirstId, true), false);
    EXPECT_TRUE(byObject);
    IPtr<FUnknown> byText(registry.createComponentByName("UID", "10000001200000023000000340000004"), false);
    EXPECT_TRUE(byText);
    IPtr<FUnknown> byTextName(registry.createComponentByName(kCategory, "b gadget"), false);
    EXPECT_TRUE(byTextName);
    EXPECT_EQ(Gadget::living, 5);

    // Nothing to find, or nothing made: null.
    struct Case {
        const char8* category;
        const char8* name;
    };
    for (const Case& c :
         {Case{"UID", "010000100200002030000003400000"}, Case{"UID", "0100001002000020300000034000000400"},
          Case{"UID", "0100001002000020300000034000000G"}, Case{"UID", nullptr},
          Case{"UID", "0BADF00D0BADF00D0BADF00D0BADF00D"}, Case{kCategory, "c missing"},
          Case{"PlatformComponents None", "b gadget"}, Case{kCategory, "a nothing"}})
        EXPECT_EQ(registry.createComponentByName(c.category, c.name), nullptr) << (c.name ? c.name : "null");
    EXPECT_EQ(registry.createComponentAt(nullptr, kCategory, 2), nullptr);
    EXPECT_EQ(registry.createComponentAt(nullptr, "PlatformComponents None", 0), nullptr);
    EXPECT_EQ(registry.createComponentByID(nullptr, kUnknownId), nullptr);
    EXPECT_EQ(registry.createObject(kUnknownId, false), nullptr);
    EXPECT_EQ(registry.createComponent(nullptr, "platformcomponents test", "b gadget"), nullptr);
}

TEST_F(PlatformComponentsRegistry, TypedCreationKeepsOnlyObjectsOfTheClass) {
    ASSERT_TRUE(add(kCategory, "gadget", kFirstId));
    IPtr<FUnknown> asBase(registry.createTypedComponentByID("CmObject", nullptr, kFirstId), false);
    EXPECT_TRUE(asBase);
    IPtr<FUnknown> asOwn(registry.createTypedComponent("Gadget", nullptr, kCategory, "gadget"), false);
    EXPECT_TRUE(asOwn);
    EXPECT_EQ(registry.createTypedComponentAt("SpecialGadget", nullptr, kCategory, 0), nullptr);
    EXPECT_EQ(Gadget::living, 2); // the refused one was released
}

TEST_F(PlatformComponentsRegistry, ComponentForObjectPrefersTheExactClass) {
    // Components named after the classes of the objects they serve.
    ASSERT_TRUE(add(kCategory, "CmObject", kFirstId));
    ASSERT_TRUE(add(kCategory, "Gadget", kSecondId));
    SpecialGadget special;
    Gadget plain;
    CmObject other;
    FObject foreign;

    IPtr<FUnknown> forPlain(registry.createComponentForObject(&plain, kCategory), false);
    ASSERT_TRUE(forPlain);
    EXPECT_EQ(static_cast<Gadget*>(CmObject::fromUnknown(forPlain))->context, static_cast<FUnknown*>(&plain));
    EXPECT_TRUE(registry.isComponentActive(kSecondId));

    // No exact match: the first component (in the category's order) named after one of its classes.
    registry.findComponentByID(kFirstId)->setActive(false);
    IPtr<FUnknown> forSpecial(registry.createComponentForObject(&special, kCategory), false);
    ASSERT_TRUE(forSpecial);
    EXPECT_TRUE(registry.isComponentActive(kFirstId)); // "CmObject" sorts before "Gadget" and made it

    IPtr<FUnknown> forOther(registry.createComponentForObject(&other, kCategory), false);
    EXPECT_TRUE(forOther);
    EXPECT_EQ(registry.createComponentForObject(&foreign, kCategory), nullptr);
    EXPECT_EQ(registry.createComponentForObject(&plain, "PlatformComponents None"), nullptr);
}

TEST_F(PlatformComponentsRegistry, CompiledInComponentsHandOutHolders) {
    int made = 0;
    ASSERT_TRUE(registry.registerCompiledInComponent(1, "compiled", kCategory, kFirstId, &makeCompiledIn, &made));
    FComponentDescription* description = registry.findComponentByID(kFirstId);
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->isTypeOf("FCompiledInComponentDescription", false));
    EXPECT_EQ(registry.getCardinalityAt(kCategory, 0), 1);
    description->setActive(false);

    // With a context or through createObject (true): a holder with the only reference to the object.
    FUnknown* held = registry.createComponentAt(nullptr, kCategory, 0);
    ASSERT_NE(held, nullptr);
    auto* holder = dynamic_cast<CmDelegatingUnknown*>(held);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->getWrapped(), nullptr);
    EXPECT_TRUE(CmObject::fromUnknown(holder->getWrapped())->isA("Gadget"));
    EXPECT_FALSE(description->isActive()); // a compiled-in component leaves the switch alone
    held->release();
    EXPECT_EQ(Gadget::living, 0);

    FUnknown* viaFlag = registry.createObject(kFirstId, true);
    ASSERT_NE(viaFlag, nullptr);
    EXPECT_NE(dynamic_cast<CmDelegatingUnknown*>(viaFlag), nullptr);
    viaFlag->release();

    // createObject (false): the object itself.
    FUnknown* plain = registry.createObject(kFirstId, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CmDelegatingUnknown*>(plain), nullptr);
    EXPECT_TRUE(CmObject::fromUnknown(plain)->isA("Gadget"));
    plain->release();
    EXPECT_EQ(made, 3);
}

TEST_F(PlatformComponentsRegistry, PlainCreationSwitchesTheComponentOn) {
    ASSERT_TRUE(add(kCategory, "gadget", kFirstId));
    ASSERT_TRUE(add(kCategory, "nothing", kSecondId, &makeNothing));
    for (const FUID& id : {kFirstId, kSecondId})
        registry.findComponentByID(id)->setActive(false);
    IPtr<FUnknown> made(registry.createComponentByID(nullptr, kFirstId), false);
    EXPECT_TRUE(registry.isComponentActive(kFirstId));
    EXPECT_EQ(registry.createComponentByID(nullptr, kSecondId), nullptr);
    EXPECT_FALSE(registry.isComponentActive(kSecondId)); // nothing made: unchanged
}

TEST(PlatformComponentsDescription, OrdersByCategoryThenName) {
    struct Case {
        const char8* category1;
        const char8* name1;
        const char8* category2;
        const char8* name2;
        int32 expected;
    };
    const Case cases[] = {{"A", "x", "B", "a", -1}, {"B", "a", "A", "x", 1},  {"A", "b", "A", "a", 1},
                          {"A", "a", "A", "a", 0},  {"A", "Z", "A", "a", -1}, {"a", "a", "B", "a", 1}};
    for (const Case& c : cases) {
        IPtr<FComponentDescription> first(new FComponentDescription(c.category1, c.name1, 1, nullptr, FUID()), false);
        IPtr<FComponentDescription> second(new FComponentDescription(c.category2, c.name2, 1, nullptr, FUID()), false);
        EXPECT_EQ(first->compare(second), c.expected) << c.category1 << c.name1 << " " << c.category2 << c.name2;
    }
}

TEST(PlatformComponentsDescription, DefaultsAndNames) {
    IPtr<FComponentDescription> description(new FComponentDescription, false);
    EXPECT_EQ(description->getCardinality(), FComponentDescription::kAnyNumber);
    EXPECT_FALSE(description->getClassID().isValid());
    EXPECT_TRUE(description->isActive());
    EXPECT_EQ(description->classFlags, 0u);
    EXPECT_EQ(description->createInstance(nullptr), nullptr);
    description->setName("Wide");
    String name = description->getName();
    EXPECT_TRUE(name.isWide());
    EXPECT_TRUE(name.equals8("Wide"));
    EXPECT_STREQ(description->getName8(), "Wide");
    EXPECT_NE(description->getVendor()[0], 0);
    // The file of the running module (this test program).
    ASSERT_NE(description->getPath(), nullptr);
    String file = description->getFileName();
    file.toMultiByte(0);
    EXPECT_STREQ(file.text8(), "korvane_platform_components_tests");
}

TEST(PlatformComponentsRegistryInterface, LivesAsLongAsTheProcess) {
    FComponentRegistry& registry = FComponentRegistry::instance();
    IComponentRegistry* itf = nullptr;
    ASSERT_EQ(registry.queryInterface(IComponentRegistry::iid.toTUID(), reinterpret_cast<void**>(&itf)), kResultOk);
    ASSERT_EQ(itf, static_cast<IComponentRegistry*>(&registry));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(itf->release(), 1u);
        EXPECT_EQ(registry.release(), 1u);
    }
    EXPECT_EQ(itf->addRef(), 1u);
    EXPECT_EQ(itf->countComponents("PlatformComponents None"), 0);
    EXPECT_EQ(itf->registerFactoryClasses(nullptr, nullptr), kInvalidArgument);
    EXPECT_EQ(registry.clone(), nullptr);

    // The class factory hands out the registry under its interface's identifier.
    FObject* made = ClassFactory::instance()->createInstance(IComponentRegistry::iid.toTUID());
    EXPECT_EQ(made, static_cast<FObject*>(&registry));
}

TEST(PlatformComponentsCompression, DefaultEngineIsTheRegisteredZLibEngine) {
    FComponentRegistry& registry = FComponentRegistry::instance();
    FComponentDescription* zlib = registry.findComponent("Compression Engine", "Zlib Compressor");
    ASSERT_NE(zlib, nullptr);
    EXPECT_EQ(zlib->getClassID(), ZLib::ZLibEngine::getClassId());
    EXPECT_EQ(zlib->getCardinality(), 0x7fffffff);

    // A state written through a stream with the default engine is plain zlib data.
    std::string plain;
    for (int i = 0; i < 2000; ++i)
        plain += "component state " + std::to_string(i) + "\n";
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    {
        IPtr<FCompressionStream> stream(new FCompressionStream(target, nullptr), false);
        ASSERT_NE(stream->getEngine(), nullptr);
        EXPECT_TRUE(stream->getEngine()->hasId(ZLib::ZLibEngine::getClassId()));
        ASSERT_TRUE(stream->openCompression(0.5f));
        stream->writeRaw(plain.data(), static_cast<int64>(plain.size()));
    }
    ASSERT_NE(target->getData(), nullptr);
    std::vector<uint8> out(plain.size());
    uLongf size = static_cast<uLongf>(out.size());
    ASSERT_EQ(uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(target->getData()),
                         static_cast<uLong>(target->getSize())),
              Z_OK);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(size)), plain);
}

} // namespace
} // namespace Korvane
