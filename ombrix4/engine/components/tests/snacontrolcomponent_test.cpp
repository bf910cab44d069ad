#include "ombrix4/engine/components/snacontrolcomponent.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

TEST(SNAControlComponent, BypassSwitchesAtOneHalf) {
    struct Case {
        Korvane::int32 id;
        double x;
        bool bypass;
    };
    SNAControlComponent component;
    for (const Case& c : {Case{9, 0.5, true}, Case{9, 0.49, false}, Case{9, 1.0, true}, Case{3, 0.0, true},
                          Case{1, 1.0, true}, Case{9, 0.0, false}, Case{8, 1.0, false}, Case{10, 1.0, false}}) {
        component.setParameter(c.id, c.x);
        EXPECT_EQ(component.isBypassed(), c.bypass) << c.id << " " << c.x;
    }
}

TEST(SNAControlComponent, TableAndTypes) {
    const ModuleParameterTable* table = SNAControlComponent::getParameterTable();
    ASSERT_EQ(table->count(), 9);
    EXPECT_EQ(table->definitionAt(8).flags, 0x2000000u);
    EXPECT_EQ(table->definitionAt(0).flags, 0x100000u);
    EXPECT_STREQ(table->definitionAt(8).name, "SNABypass");
    EXPECT_NE(SNAControlComponent::getSnaParameterType(1), SNAControlComponent::getSnaParameterType(9));
    EXPECT_EQ(SNAControlComponent::getSnaParameterType(8), SNAControlComponent::getSnaParameterType(1));
    EXPECT_EQ(SNAControlComponent::getSnaParameterType(0), nullptr);
    EXPECT_EQ(SNAControlComponent::getSnaParameterType(10), nullptr);
}

} // namespace
} // namespace Ombrix
