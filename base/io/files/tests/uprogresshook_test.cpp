#include "base/io/files/uprogresshook.h"

#include "base/core/text/fstring.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

TEST(IoFilesProgressHook, NestingCancelFlagAndScale) {
    UProgressHook hook;
    EXPECT_FALSE(hook.isActive());
    hook.begin();
    hook.begin();
    hook.end();
    EXPECT_TRUE(hook.isActive());
    hook.end();
    EXPECT_FALSE(hook.isActive());

    EXPECT_EQ(hook.getCancelFlag(), nullptr);
    EXPECT_FALSE(hook.isCanceled());
    uint8 flag = 0;
    hook.setCancelFlag(&flag);
    EXPECT_EQ(hook.getCancelFlag(), &flag);
    EXPECT_FALSE(hook.isCanceled());
    flag = 1;
    EXPECT_TRUE(hook.isCanceled());

    EXPECT_EQ(hook.getScale(), 1);
    hook.setScale(16);
    EXPECT_EQ(hook.getScale(), 16);
    // A divisor of 0 or less would make every progress value meaningless.
    hook.setScale(0);
    EXPECT_EQ(hook.getScale(), 1);
    hook.setScale(-5);
    EXPECT_EQ(hook.getScale(), 1);
}

TEST(IoFilesProgressHook, StepAdvancesThroughTheValueOperations) {
    struct ValueHook : UProgressHook {
        void setValue(int32 v) override { value = v; }
        int32 getValue() const override { return value; }
        int32 value = 10;
    } hook;
    hook.step(5);
    EXPECT_EQ(hook.getValue(), 15);
    // Without a display the base keeps no value.
    UProgressHook plain;
    plain.setValue(7);
    plain.setText(String("text"));
    EXPECT_EQ(plain.getValue(), 0);
}

} // namespace
} // namespace Korvane
