#include "base/core/attributes/fattributes.h"
#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {
namespace {

TEST(CollectionsAssociation, EqualityOrderAndHashAreThoseOfTheKey) {
    CollectionsItem k1(5), k2(5), k3(9), v1(1), v2(2);
    CmAssociation a(&k1, &v1);
    CmAssociation b(&k2, &v2);
    CmAssociation c(&k3, &v1);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_FALSE(a.equals(&c));
    EXPECT_EQ(a.compare(&c), -1);
    EXPECT_EQ(c.compare(&a), 1);
    EXPECT_FALSE(a.equals(&k1)); // not an association
    EXPECT_EQ(a.compare(&k1), -1);
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_EQ(a.compare(nullptr), -1);
    EXPECT_EQ(a.hash(7), k1.hash(7));

    CmAssociation keyless(nullptr, &v1);
    EXPECT_FALSE(keyless.equals(&keyless)); // not even itself
    EXPECT_FALSE(keyless.equals(&a));
    EXPECT_EQ(keyless.compare(&a), -1);
    EXPECT_EQ(keyless.compare(&keyless), -1);
    EXPECT_EQ(keyless.hash(1000), keyless.CmObject::hash(1000));
    EXPECT_FALSE(a.equals(&keyless)); // the key's equals decides: 5 is not null
}

TEST(CollectionsAssociation, NeverTouchesTheReferencesItHolds) {
    ItemPool pool;
    CollectionsItem* key = pool.make(1);
    CollectionsItem* value = pool.make(2);
    {
        auto* association = new CmAssociation(key, value);
        EXPECT_EQ(association->getKey(), key);
        EXPECT_EQ(association->getObject(), value);
        association->release();
    }
    EXPECT_EQ(refCountOf(key), 1u);
    EXPECT_EQ(refCountOf(value), 1u);
}

TEST(CollectionsAssociation, CopiesCloneKeyAndValue) {
    const int32 live = CollectionsItem::live;
    {
        ItemPool pool;
        CmAssociation source(pool.make(3), pool.make(4));
        CmAssociation copy(source);
        EXPECT_NE(copy.getKey(), source.getKey());
        EXPECT_EQ(valueOf(copy.getKey()), 3);
        EXPECT_EQ(valueOf(copy.getObject()), 4);

        // Assignment clones as well and leaves the previous pair alone.
        CollectionsItem* oldKey = pool.make(7);
        CmAssociation target(oldKey, nullptr);
        target = source;
        EXPECT_EQ(valueOf(target.getKey()), 3);
        EXPECT_NE(target.getKey(), source.getKey());
        EXPECT_EQ(refCountOf(oldKey), 1u);
        target = target;
        EXPECT_EQ(valueOf(target.getKey()), 3);

        CmAssociation halfEmpty(nullptr, pool.make(5));
        CmObject* cloned = halfEmpty.clone();
        EXPECT_STREQ(cloned->className(), "CmAssociation");
        EXPECT_EQ(static_cast<CmAssociation*>(cloned)->getKey(), nullptr);
        EXPECT_EQ(valueOf(static_cast<CmAssociation*>(cloned)->getObject()), 5);

        // The association disposes of nothing: whoever made the clones does.
        for (CmAssociation* made : {&copy, &target, static_cast<CmAssociation*>(cloned)}) {
            if (made->getKey()) made->getKey()->release();
            if (made->getObject()) made->getObject()->release();
        }
        cloned->release();
    }
    EXPECT_EQ(CollectionsItem::live, live);
}

TEST(CollectionsAssociation, ClassRecord) {
    FObject* made = ClassFactory::instance()->createInstanceByName("CmAssociation");
    ASSERT_NE(made, nullptr);
    auto* association = static_cast<CmAssociation*>(made);
    EXPECT_EQ(association->getKey(), nullptr);
    EXPECT_EQ(association->getObject(), nullptr);
    made->release();
}

TEST(CollectionsAssociation, StoredFormIsKeyThenValue) {
    const int32 live = CollectionsItem::live;
    ItemPool pool;
    CmAssociation association(pool.make(258), pool.make(-3));
    TestArchive out;
    ASSERT_TRUE(association.write(out));
    std::vector<uint8> expected;
    putInt32(expected, 258);
    putInt32(expected, -3);
    EXPECT_EQ(out.bytes(), expected);
    EXPECT_TRUE(out.lastShared);

    {
        TestArchive in(expected, false);
        CmAssociation read;
        ASSERT_TRUE(read.read(in));
        EXPECT_EQ(valueOf(read.getKey()), 258);
        EXPECT_EQ(valueOf(read.getObject()), -3);
        EXPECT_STREQ(in.lastExpected, "CmObject");
        TestArchive back;
        ASSERT_TRUE(read.write(back));
        EXPECT_EQ(back.bytes(), expected);

        // A missing value fails the read; the key read stays stored.
        TestArchive cut(std::vector<uint8>(expected.begin(), expected.begin() + 4), false);
        CmAssociation partial;
        EXPECT_FALSE(partial.read(cut));
        EXPECT_EQ(valueOf(partial.getKey()), 258);
        EXPECT_EQ(partial.getObject(), nullptr);
        EXPECT_EQ(CollectionsItem::live, live + 5); // the pool's two, three read
    }
    // What the associations read goes with them.
    EXPECT_EQ(CollectionsItem::live, live + 2);

    // Both writes are attempted; one failure fails the whole.
    TestArchive failing;
    failing.streamer.failWritesAfter = 4;
    EXPECT_FALSE(association.write(failing));
    EXPECT_EQ(failing.objectsWritten, 2);
}

TEST(CollectionsAssociation, AttributeFormLeavesNullsAbsent) {
    ItemPool pool;
    CollectionsItem* key = pool.make(8);
    CmAssociation keyOnly(key, nullptr);
    FAttributes attributes;
    EXPECT_TRUE(keyOnly.storeAttributes(attributes));
    EXPECT_TRUE(attributes.contains("Key"));
    EXPECT_FALSE(attributes.contains("Obj"));
    EXPECT_EQ(attributes.countAttributes(), 1);
    EXPECT_EQ(refCountOf(key), 1u); // stored without a reference

    CollectionsItem* value = pool.make(9);
    attributes.setObjectIfValid("Obj", value, false);
    CollectionsItem* previousKey = pool.make(1);
    {
        CmAssociation restored(previousKey, nullptr);
        EXPECT_TRUE(restored.restoreAttributes(attributes));
        EXPECT_EQ(restored.getKey(), key);
        EXPECT_EQ(restored.getObject(), value);
        EXPECT_EQ(refCountOf(previousKey), 1u); // a caller's: not released
        EXPECT_EQ(refCountOf(key), 2u);         // the reference the restore handed over, held
        EXPECT_EQ(refCountOf(value), 2u);

        // Restored again, the pair restored before is released.
        FAttributes empty;
        EXPECT_TRUE(restored.restoreAttributes(empty));
        EXPECT_EQ(restored.getKey(), nullptr);
        EXPECT_EQ(restored.getObject(), nullptr);
        EXPECT_EQ(refCountOf(key), 1u);
        EXPECT_EQ(refCountOf(value), 1u);

        EXPECT_TRUE(restored.restoreAttributes(attributes));
        EXPECT_EQ(refCountOf(key), 2u);
    }
    // And destroyed, it releases what it restored.
    EXPECT_EQ(refCountOf(key), 1u);
    EXPECT_EQ(refCountOf(value), 1u);
    EXPECT_EQ(refCountOf(previousKey), 1u);
}

} // namespace
} // namespace Korvane::CollectionsTests
