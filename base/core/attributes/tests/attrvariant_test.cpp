#include "base/core/attributes/attrvariant.h"

#include "base/core/attributes/tests/attributestesthelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace Korvane {
namespace {

using AttributesTest::CountedUnknown;

const char16 kWide[] = u"Wide \u00e9";

// An owning copy of a value (a prvalue initialiser would be taken over as it is, not copied).
AttrVariant ownedCopy(const AttrVariant& value) {
    return AttrVariant(value);
}

TEST(AttrVariantTest, NewValueIsEmpty) {
    AttrVariant v;
    EXPECT_EQ(v.type, 0);
    EXPECT_EQ(v.intValue, 0);
    EXPECT_EQ(v.getType(), 0);
    EXPECT_FALSE(v.isOwned());
}

TEST(AttrVariantTest, CopyOfBorrowedTextOwnsItsOwnCopy) {
    char8 text[] = "borrowed";
    AttrVariant source = AttrVariant::fromString8(text);
    ASSERT_EQ(source.type, AttrVariant::kString8);

    AttrVariant copy(source);
    EXPECT_EQ(copy.type, AttrVariant::kString8 | AttrVariant::kOwner);
    EXPECT_EQ(copy.getType(), AttrVariant::kString8);
    ASSERT_NE(copy.string8, text);
    EXPECT_STREQ(copy.string8, "borrowed");

    copy.empty(); // frees the copy only
    EXPECT_EQ(copy.type, 0);
    EXPECT_EQ(copy.string8, nullptr);
    EXPECT_EQ(source.string8, text);
    EXPECT_STREQ(source.string8, "borrowed");
}

TEST(AttrVariantTest, CopyOfWideTextOwnsItsOwnCopy) {
    AttrVariant source = AttrVariant::initString16(kWide);
    ASSERT_EQ(source.type, AttrVariant::kString16);
    AttrVariant copy;
    copy.copyConstruct(source);
    EXPECT_EQ(copy.type, AttrVariant::kString16 | AttrVariant::kOwner);
    ASSERT_NE(copy.string16, kWide);
    EXPECT_EQ(std::memcmp(copy.string16, kWide, sizeof(kWide)), 0); // terminator included

    // A copy of an owning value owns a further copy.
    AttrVariant second(copy);
    EXPECT_NE(second.string16, copy.string16);
    EXPECT_EQ(std::memcmp(second.string16, kWide, sizeof(kWide)), 0);
}

TEST(AttrVariantTest, CopyOfObjectAddsExactlyOneReference) {
    CountedUnknown object;
    {
        AttrVariant borrowed(&object, false);
        EXPECT_EQ(borrowed.type, AttrVariant::kObject);
        EXPECT_EQ(object.refs, 1);

        AttrVariant copy(borrowed);
        EXPECT_EQ(copy.type, AttrVariant::kObject | AttrVariant::kOwner);
        EXPECT_EQ(copy.object, &object);
        EXPECT_EQ(object.refs, 2);
        copy.empty();
        EXPECT_EQ(object.refs, 1);
        copy.empty(); // emptying twice releases nothing more
        EXPECT_EQ(object.refs, 1);

        AttrVariant another(borrowed);
        EXPECT_EQ(object.refs, 2);
    } // the owning copy releases on destruction, the borrowing one does not
    EXPECT_EQ(object.refs, 1);
}

TEST(AttrVariantTest, OwningObjectConstructorTakesOverTheCallersReference) {
    CountedUnknown object;
    object.addRef();
    {
        AttrVariant owner(&object, true);
        EXPECT_EQ(owner.type, AttrVariant::kObject | AttrVariant::kOwner);
        EXPECT_TRUE(owner.isOwned());
        EXPECT_EQ(object.refs, 2);
    }
    EXPECT_EQ(object.refs, 1);
}

TEST(AttrVariantTest, NullPointersAndNumbersCopyUnchanged) {
    struct Case {
        const char* what;
        AttrVariant value;
    };
    const Case cases[] = {
        {"null 8-bit text", AttrVariant::fromString8(nullptr)},
        {"null wide text", AttrVariant::initString16(nullptr)},
        {"null object", AttrVariant(nullptr, false)},
        {"integer", AttrVariant::constructInt(-1234567890123LL)},
        {"float", AttrVariant::constructFloat(-2.5)},
        {"empty", AttrVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AttrVariant copy(c.value);
        EXPECT_EQ(copy.type, c.value.type); // no owner bit added
        EXPECT_EQ(copy.intValue, c.value.intValue);
    }
}

TEST(AttrVariantTest, GettersAnswerOnlyTheirOwnKind) {
    CountedUnknown object;
    char8 text[] = "t";
    AttrVariant i = AttrVariant::constructInt(42);
    AttrVariant f = AttrVariant::constructFloat(0.5);
    AttrVariant s8 = AttrVariant::fromString8(text);
    AttrVariant s16 = AttrVariant::initString16(kWide);
    AttrVariant o(&object, false);

    EXPECT_EQ(i.getInt(), 42);
    EXPECT_EQ(f.getFloat(), 0.5);
    EXPECT_EQ(s8.getString8(), text);
    EXPECT_EQ(s16.getString16(), kWide);
    EXPECT_EQ(o.getObject(), &object);
    for (const AttrVariant* v : {&f, &s8, &s16, &o})
        EXPECT_EQ(v->getInt(), 0);
    for (const AttrVariant* v : {&i, &s8, &s16, &o})
        EXPECT_EQ(v->getFloat(), 0.0);
    for (const AttrVariant* v : {&i, &f, &s16, &o})
        EXPECT_EQ(v->getString8(), nullptr);
    for (const AttrVariant* v : {&i, &f, &s8, &o})
        EXPECT_EQ(v->getString16(), nullptr);
    for (const AttrVariant* v : {&i, &f, &s8, &s16})
        EXPECT_EQ(v->getObject(), nullptr);
}

TEST(AttrVariantTest, AssignReleasesTheOldContentAndOwnsTheNew) {
    CountedUnknown oldObject, newObject;
    AttrVariant target = ownedCopy(AttrVariant(&oldObject, false));
    ASSERT_EQ(oldObject.refs, 2);

    AttrVariant text = AttrVariant::fromString8("new");
    target.assign(text);
    EXPECT_EQ(oldObject.refs, 1);
    EXPECT_EQ(target.type, AttrVariant::kString8 | AttrVariant::kOwner);
    EXPECT_STREQ(target.string8, "new");

    target = AttrVariant(&newObject, false); // the owned text is freed (ASan checks)
    EXPECT_EQ(newObject.refs, 2);
    target = AttrVariant::constructInt(7);
    EXPECT_EQ(newObject.refs, 1);
    EXPECT_EQ(target.type, AttrVariant::kInteger);
    EXPECT_EQ(target.getInt(), 7);
}

TEST(AttrVariantTest, AssignFromItselfOrFromAPointerIntoItsOwnContent) {
    CountedUnknown object;
    AttrVariant text = ownedCopy(AttrVariant::fromString8("self"));
    AttrVariant& alias = text;
    text = alias;
    EXPECT_TRUE(text.isOwned());
    EXPECT_STREQ(text.string8, "self");

    // A borrowing view of the owned text assigned back into its owner.
    AttrVariant view = AttrVariant::fromString8(text.string8);
    text = view;
    EXPECT_STREQ(text.string8, "self");

    AttrVariant owner = ownedCopy(AttrVariant(&object, false));
    ASSERT_EQ(object.refs, 2);
    owner = AttrVariant(owner.object, false);
    EXPECT_EQ(object.refs, 2);
    owner.assign(owner);
    EXPECT_EQ(object.refs, 2);
    owner.empty();
    EXPECT_EQ(object.refs, 1);
}

TEST(AttrVariantTest, SettersEmptyFirstAndHoldWithoutOwnership) {
    CountedUnknown object, other;
    AttrVariant v = ownedCopy(AttrVariant(&object, false));
    ASSERT_EQ(object.refs, 2);

    v.setInt(5);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(v.type, AttrVariant::kInteger);
    v.setFloat(1.5);
    EXPECT_EQ(v.type, AttrVariant::kFloat);
    EXPECT_EQ(v.getFloat(), 1.5);
    v.setString16(kWide);
    EXPECT_EQ(v.type, AttrVariant::kString16);
    v.setObject(&other);
    EXPECT_EQ(v.type, AttrVariant::kObject);
    EXPECT_EQ(other.refs, 1); // no reference added
    v.setString8("plain");
    EXPECT_EQ(v.type, AttrVariant::kString8);
    EXPECT_EQ(other.refs, 1); // and none released
}

TEST(AttrVariantTest, OwnerFlagHandsOverATextFromTheCHeap) {
    auto* buffer = static_cast<char8*>(std::malloc(6));
    std::memcpy(buffer, "owned", 6);
    AttrVariant v;
    v.setString8(buffer);
    EXPECT_FALSE(v.isOwned());
    v.setOwner(true);
    EXPECT_TRUE(v.isOwned());
    EXPECT_EQ(v.getType(), AttrVariant::kString8);
    // Destruction frees the buffer; LeakSanitizer reports it otherwise.

    CountedUnknown object;
    AttrVariant o = ownedCopy(AttrVariant(&object, false));
    o.setOwner(false);
    o.empty();
    EXPECT_EQ(object.refs, 2); // no longer owned: nothing released
}

} // namespace
} // namespace Korvane
