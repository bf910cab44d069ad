// A lock object is a reference-counted object and a re-entrant lock in one.
#include "base/core/thread/flockobject.h"

#include "base/core/thread/tests/threadtesthelpers.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using ThreadTest::tryLockFromOtherThread;

TEST(AudioFilesLockObject, IsAnObjectAndALock) {
    auto* object = new FLockObject;
    EXPECT_STREQ(object->className(), "FLockObject");
    EXPECT_TRUE(object->isA("FLockObject"));
    EXPECT_TRUE(object->isTypeOf("FObject", true));
    EXPECT_FALSE(object->isTypeOf("FObject", false));
    ILock& lock = *object;
    {
        LockGuard guard(lock);
        EXPECT_TRUE(object->tryLock());
        object->unlock();
        EXPECT_FALSE(tryLockFromOtherThread(lock));
    }
    EXPECT_TRUE(tryLockFromOtherThread(lock));
    object->addRef();
    EXPECT_EQ(object->release(), 1u);
    EXPECT_EQ(object->release(), 0u);
}

} // namespace
} // namespace Korvane
