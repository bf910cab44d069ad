#include "base/core/object/iptr.h"
#include "base/time/values/tests/timevaluetesthelpers.h"
#include "base/time/values/ualphavalue.h"

#include <cstring>

namespace Korvane::TimeValueTest {
namespace {

using AlphaValue = Fixture;

TEST_F(AlphaValue, NewValueAndClass) {
    UAlphaValue value;
    EXPECT_EQ(value.getMin(), 0);
    EXPECT_EQ(value.getMax(), 1);
    EXPECT_EQ(value.getValue(), 0);
    EXPECT_EQ(value.takePendingMovement(), 0.f);
    EXPECT_STREQ(value.className(), "UAlphaValue");
    EXPECT_TRUE(value.isTypeOf("UAlphaValue", false));
    EXPECT_FALSE(value.isTypeOf("UIntValue", false));
    for (const char* base : {"UIntValue", "UValue", "CmObject", "FObject"})
        EXPECT_TRUE(value.isTypeOf(base, true)) << base;
    const MetaClass* record = value.getMetaClass();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getParent(), &UIntValue::metaClassRecord);
    IPtr<FObject> made(record->createInstance(), false);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isTypeOf("UAlphaValue", false));
}

TEST_F(AlphaValue, CloneCopiesRangeValueAndMovement) {
    UAlphaValue value;
    value.setMax(9);
    value.setValue(4);
    value.setPendingMovement(0.25f);
    IPtr<CmObject> copy(value.clone(), false);
    auto* alpha = static_cast<UAlphaValue*>(copy.get());
    ASSERT_TRUE(alpha->isTypeOf("UAlphaValue", false));
    EXPECT_EQ(alpha->getMin(), 0);
    EXPECT_EQ(alpha->getMax(), 9);
    EXPECT_EQ(alpha->getValue(), 4);
    EXPECT_EQ(alpha->takePendingMovement(), 0.25f);
    EXPECT_EQ(alpha->takePendingMovement(), 0.f);
    EXPECT_EQ(value.takePendingMovement(), 0.25f);
}

enum class Step { down, up, downBy, upBy };

struct StepCase {
    int32 minimum, maximum, start;
    Step step;
    int32 amount;
    int32 expected;
};

TEST_F(AlphaValue, StepsWrap) {
    const StepCase cases[] = {
        {0, 9, 0, Step::down, 0, 9},
        {0, 9, 9, Step::up, 0, 0},
        {0, 9, 5, Step::down, 0, 4},
        {0, 9, 5, Step::up, 0, 6},
        {0, 9, 2, Step::downBy, 5, 6},
        {0, 9, 8, Step::upBy, 25, 9},
        {0, 9, 8, Step::upBy, 3, 2},
        {0, 9, 3, Step::downBy, 2, 1},
        {0, 9, 1, Step::downBy, 30, 0},
        {-5, 5, -5, Step::down, 0, 5},
        {-5, 5, 4, Step::upBy, 3, -3},
        {0, 9, 9, Step::upBy, 0x7FFFFFFF, 9},
        {0, 9, 0, Step::downBy, 0x7FFFFFFF, 0},
    };
    for (const StepCase& c : cases) {
        UAlphaValue value;
        value.setMax(c.maximum);
        value.setMin(c.minimum);
        value.setValue(c.start);
        ASSERT_EQ(value.getValue(), c.start);
        switch (c.step) {
        case Step::down:
            value.stepDown();
            break;
        case Step::up:
            value.stepUp();
            break;
        case Step::downBy:
            value.stepDownBy(c.amount);
            break;
        case Step::upBy:
            value.stepUpBy(c.amount);
            break;
        }
        EXPECT_EQ(value.getValue(), c.expected)
            << c.minimum << ".." << c.maximum << " from " << c.start << " by " << c.amount;
    }
}

TEST_F(AlphaValue, FiveSingleStepsDifferFromOneStepByFive) {
    UAlphaValue value;
    value.setMax(9);
    value.setValue(2);
    for (int i = 0; i < 5; ++i)
        value.stepDown();
    EXPECT_EQ(value.getValue(), 7);
}

TEST_F(AlphaValue, StepsReportEditsToTheOwner) {
    IPtr<UAlphaValue> value(new UAlphaValue, false);
    IPtr<Watcher> owner(new Watcher, false);
    value->setMax(3);
    value->setOwner(owner.get(), 7);
    value->stepUp();
    value->stepUpBy(2);
    value->stepDown();
    EXPECT_EQ(owner->count(1), 3);
    EXPECT_EQ(value->getValue(), 2);
    value->setOwner(nullptr, 0);
}

} // namespace
} // namespace Korvane::TimeValueTest
