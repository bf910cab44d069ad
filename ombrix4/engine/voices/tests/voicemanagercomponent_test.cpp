#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/core/engineprocessdata.h"
#include "ombrix4/engine/voices/tests/voicetree.h"
#include "ombrix4/engine/voices/voicemanagercomponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ombrix::VoiceTest {
namespace {

// The normalized value of a plain value of a parameter.
double norm(int32 index, double plain) {
    return VoiceManagerComponent::getParameterType(index)->toNormalized(plain);
}

TEST(VoiceManagerComponent, TheDefinitionsNameEveryParameter) {
    int32 count = 0;
    const ModuleParameterDefinition* d = VoiceManagerComponent::getDefinitions(count);
    ASSERT_EQ(count, 17);
    EXPECT_EQ(d[0].id, 1u);
    EXPECT_STREQ(d[0].name, "Voice Management");
    EXPECT_EQ(d[count - 1].id, 26u);
    for (int32 i = 0; i < count; ++i)
        EXPECT_NE(d[i].type, nullptr) << d[i].name;
    EXPECT_EQ(VoiceManagerComponent::getParameterType(7), nullptr);
    EXPECT_EQ(VoiceParameterTypes::voiceMode().getStepCount(), 5);
    EXPECT_EQ(VoiceParameterTypes::voiceGroup().getStepCount(), 128);
}

TEST(VoiceManagerComponent, KeyPolyphonyEntries) {
    struct Case {
        double normalized;
        int32 expected;
    } cases[] = {{1.0, -1}, {norm(3, 31), 32}, {norm(3, 0), 1}, {norm(3, 3), 4}};
    for (const Case& c : cases) {
        VoiceManagerComponent component;
        component.setParameter(VoiceManagerComponent::kVoiceManager, norm(1, 1));
        component.setParameter(VoiceManagerComponent::kKeyPolyphony, c.normalized);
        EXPECT_EQ(component.getKeyPolyphony(), c.expected) << c.normalized;
    }
}

TEST(VoiceManagerComponent, MonoModeHoldsThePolyphonyAtOne) {
    VoiceManagerComponent component;
    component.setParameter(VoiceManagerComponent::kVoiceManager, norm(1, 1));
    VoiceManager* m = component.getVoiceManager();
    ASSERT_NE(m, nullptr);
    component.setParameter(VoiceManagerComponent::kMonoMode, 1.0);
    component.setParameter(VoiceManagerComponent::kPolyphony, norm(2, 16));
    EXPECT_EQ(m->getPolyphony(), 1);
    component.setParameter(VoiceManagerComponent::kMonoMode, 0.0);
    EXPECT_EQ(m->getPolyphony(), 16);
}

TEST(VoiceManagerComponent, SustainHandlingSwitchesTheSustainMode) {
    VoiceManagerComponent component;
    component.setParameter(VoiceManagerComponent::kVoiceManager, norm(1, 1));
    component.setParameter(VoiceManagerComponent::kSustainMode, norm(22, 2));
    EXPECT_EQ(component.getVoiceManager()->getSustainMode(), 5);
    component.setParameter(VoiceManagerComponent::kSustainHandling, 1.0);
    EXPECT_EQ(component.getVoiceManager()->getSustainMode(), 2);
}

TEST(VoiceManagerComponent, ProgramModeHandsDownTheProgramsManager) {
    Tree t;
    VoiceManagerComponent component;
    EngineProcessData context;
    context.voiceManager = t.program;
    EXPECT_FALSE(component.applyVoiceManager(context));
    component.setParameter(VoiceManagerComponent::kVoiceManager, norm(1, 2));
    EXPECT_EQ(component.getVoiceManager(), nullptr);
    VoiceManager* layer = t.addLayer(t.program);
    context.voiceManager = layer;
    EXPECT_TRUE(component.applyVoiceManager(context));
    EXPECT_EQ(context.voiceManager, t.program);
    // Back to "On": a new manager joins the tree under the context's.
    component.setParameter(VoiceManagerComponent::kVoiceManager, norm(1, 1));
    ASSERT_NE(component.getVoiceManager(), nullptr);
    context.voiceManager = t.program;
    EXPECT_TRUE(component.applyVoiceManager(context));
    EXPECT_EQ(context.voiceManager, component.getVoiceManager());
    EXPECT_EQ(component.getVoiceManager()->getParent(), t.program);
    EXPECT_EQ(component.getVoiceManager()->getRoot(), t.root);
    // Off detaches it from the tree.
    VoiceManager* made = component.getVoiceManager();
    made->addRef();
    component.setParameter(VoiceManagerComponent::kVoiceManager, 0.0);
    EXPECT_TRUE(made->isDetached());
    made->release();
}

TEST(VoiceManagerComponent, TheFixedComponentIgnoresVoiceManagerChanges) {
    VoiceManagerComponent component;
    component.setFixed(true);
    component.createVoiceManager();
    VoiceManager* m = component.getVoiceManager();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isProgramLevel());
    component.setParameter(VoiceManagerComponent::kVoiceManager, 0.0);
    EXPECT_EQ(component.getVoiceManager(), m);
}

TEST(VoiceManagerComponent, TheVoiceGroupTableReachesTheManager) {
    VoiceManagerComponent component;
    component.setParameter(VoiceManagerComponent::kVoiceManager, norm(1, 1));
    auto* table = new VoiceGroupsDataValue;
    table->getEntries()[3] = {5, 2, 7, 1};
    std::vector<uint8> bytes(static_cast<size_t>(table->getDataSize()));
    table->getData(bytes.data());
    Korvane::FMemoryStream memory;
    memory.writeRaw(bytes.data(), static_cast<Korvane::int64>(bytes.size()));
    Korvane::IBStream* stream = &memory;
    component.setDataParameter(VoiceManagerComponent::kVoiceGroupTable, stream);
    EXPECT_EQ(component.getVoiceManager()->getVoiceGroup(3).polyphony, 2);
    EXPECT_EQ(component.getVoiceManager()->getVoiceGroup(3).exclusive, 7);
    EXPECT_EQ(component.getVoiceManager()->getVoiceGroup(3).voiceMode, 1);
    // Only the run-time counts differ: equal.
    component.getVoiceGroups().getEntries()[3].count = 9;
    EXPECT_TRUE(component.isDataParameterEqual(VoiceManagerComponent::kVoiceGroupTable, stream));
    component.getVoiceGroups().getEntries()[3].polyphony = 3;
    EXPECT_FALSE(component.isDataParameterEqual(VoiceManagerComponent::kVoiceGroupTable, stream));
    EXPECT_FALSE(component.isDataParameterEqual(VoiceManagerComponent::kPolyphony, stream));
    table->release();
}

TEST(VoiceManagerComponent, ALayerManagerIsQueuedForDetachWhenItsComponentGoes) {
    Tree t;
    VoiceManager* m = nullptr;
    {
        VoiceManagerComponent component;
        component.setParameter(VoiceManagerComponent::kVoiceManager, norm(1, 1));
        EngineProcessData context;
        context.voiceManager = t.program;
        component.applyVoiceManager(context);
        m = component.getVoiceManager();
        m->addRef();
    }
    EXPECT_FALSE(m->isDetached());
    t.root->beginBlock();
    EXPECT_TRUE(m->isDetached());
    m->release();
}

} // namespace
} // namespace Ombrix::VoiceTest
