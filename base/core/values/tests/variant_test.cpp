#include "base/core/attributes/attrvariant.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/core/values/cmrational.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/cmvariant.h"
#include "base/core/values/tests/valuestesthelpers.h"
#include "base/core/values/truncation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace Korvane {
namespace {

using namespace ValuesTest;

// A plain reference-counted object that is not a CmObject.
class PlainUnknown : public FObject {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        // Answers FUnknown only, so nothing can reach a CmObject behind it.
        if (obj && iidEqual(iid, FUnknown::iid.toTUID())) {
            addRef();
            *obj = static_cast<FUnknown*>(this);
            return kResultOk;
        }
        if (obj) *obj = nullptr;
        return kNoInterface;
    }
};

std::u16string wideText(const String& s) {
    return std::u16string(s.text16());
}

CmVariant text8(const char8* text) {
    CmVariant v;
    v.setString8(text, true);
    return v;
}

CmVariant text16(const char16* text) {
    CmVariant v;
    v.setString16(text, true);
    return v;
}

CmVariant nullObject() {
    CmVariant v;
    v.setObject(nullptr);
    return v;
}

TEST(ValuesVariant, KindsAndConstructors) {
    struct Case {
        CmVariant value;
        uint16 word;
        uint16 kind;
        bool text;
    };
    const char16* borrowed = u"borrowed";
    const Case cases[] = {
        {CmVariant(), 0, 0, false},    {CmVariant(int64(-7)), 1, 1, false}, {CmVariant(3), 1, 1, false},
        {CmVariant(2.5), 4, 4, false}, {CmVariant(borrowed), 16, 16, true}, {text8("x"), 40, 8, true},
        {text16(u"x"), 48, 16, true},  {nullObject(), 2, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.getTypeWord(), c.word);
        EXPECT_EQ(c.value.getType(), c.kind);
        EXPECT_EQ(c.value.isText(), c.text);
    }
    CmVariant pointing(borrowed);
    EXPECT_EQ(pointing.getString16(), borrowed);

    CmVariant v;
    FObject* made = v.getMetaClass()->createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<CmVariant*>(made)->isEmpty());
    made->release();
}

TEST(ValuesVariant, SettingTexts) {
    char8 buffer[] = "abc";
    CmVariant v;
    EXPECT_EQ(v.setString8(buffer, false), 8);
    EXPECT_EQ(v.getString8(), buffer);
    v.makeOwned();
    EXPECT_EQ(v.getTypeWord(), 40);
    ASSERT_NE(v.getString8(), buffer);
    buffer[0] = 'z';
    EXPECT_STREQ(v.getString8(), "abc");
    v.makeOwned(); // already owned: left alone
    EXPECT_EQ(v.getTypeWord(), 40);

    EXPECT_EQ(v.setString8(nullptr, true), 8); // nothing to copy
    EXPECT_EQ(v.getString8(), nullptr);
    v.makeOwned();
    EXPECT_EQ(v.getTypeWord(), 8);

    const char16* wide = u"w";
    EXPECT_EQ(v.setString16(wide, true), 48);
    EXPECT_NE(v.getString16(), wide);
    EXPECT_EQ(v.setString16(wide, false), 16);
    EXPECT_EQ(v.getString16(), wide);

    // The owner bit alone: a buffer made with new[] is handed over.
    auto* handed = new char16[2]{u'h', 0};
    v.setString16(handed, false);
    v.setOwner(true);
    EXPECT_EQ(v.getTypeWord(), 48);
    v.clear(); // frees it (ASan would report a leak otherwise)
    EXPECT_EQ(v.getTypeWord(), 0);

    // Clearing a value that is not owned leaves the value word in place under type 0.
    CmVariant number(int64(42));
    number.clear();
    EXPECT_TRUE(number.isEmpty());
    EXPECT_EQ(number.getIntValue(), 42);
}

TEST(ValuesVariant, CmObjectBehindAnInterface) {
    IPtr<CmString> string(new CmString(u"s"), false);
    IPtr<PlainUnknown> plain(new PlainUnknown, false);
    // Through any of the object's interface parts; the query's reference is given back.
    EXPECT_EQ(CmObject::fromUnknown(static_cast<IString*>(string.get())), string.get());
    EXPECT_EQ(CmObject::fromUnknown(static_cast<FObject*>(string.get())), string.get());
    EXPECT_EQ(refCountOf(string.get()), 1u);
    EXPECT_EQ(CmObject::fromUnknown(plain.get()), nullptr);
    EXPECT_EQ(refCountOf(plain.get()), 1u);
    EXPECT_EQ(CmObject::fromUnknown(nullptr), nullptr);
    // An FObject that is not a CmObject.
    auto* bare = new FObject;
    EXPECT_EQ(CmObject::fromUnknown(bare), nullptr);
    EXPECT_EQ(bare->release(), 0u);
}

TEST(ValuesVariant, SettingObjects) {
    IPtr<CmString> string(new CmString(u"s"), false);
    CmVariant v;
    v.setObject(static_cast<FObject*>(string.get()));
    EXPECT_EQ(v.getTypeWord(), 2); // the CmObject itself, no reference kept
    EXPECT_EQ(v.getObject(), string.get());
    EXPECT_EQ(refCountOf(string.get()), 1u);
    EXPECT_EQ(v.getObjectOfType("CmString"), string.get());
    EXPECT_EQ(v.getObjectOfType("CmObject"), string.get());
    EXPECT_EQ(v.getObjectOfType("CmTokens"), nullptr);

    // Any other interface is wrapped, and the wrapper is owned.
    IPtr<PlainUnknown> plain(new PlainUnknown, false);
    v.setObject(plain.get());
    EXPECT_EQ(v.getTypeWord(), 34);
    auto* wrapper = static_cast<CmDelegatingUnknown*>(v.getObjectOfType("CmDelegatingUnknown"));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getWrapped(), plain.get());
    EXPECT_EQ(refCountOf(plain.get()), 2u);
    v.clear();
    EXPECT_EQ(refCountOf(plain.get()), 1u);

    v.setObject(nullptr);
    EXPECT_EQ(v.getTypeWord(), 2);
    EXPECT_EQ(v.getObject(), nullptr);
    EXPECT_EQ(v.getObjectOfType("CmObject"), nullptr);
    EXPECT_EQ(CmVariant(int64(1)).getObjectOfType("CmObject"), nullptr);
}

TEST(ValuesVariant, AssignCopiesTextsAndClonesObjects) {
    CmVariant source;
    source.setString8("abc", false);
    CmVariant copy(source);
    EXPECT_EQ(copy.getTypeWord(), 40);
    EXPECT_NE(copy.getString8(), source.getString8());
    EXPECT_STREQ(copy.getString8(), "abc");

    IPtr<CmString> string(new CmString(u"obj"), false);
    CmVariant holding;
    holding.setObject(static_cast<FObject*>(string.get()));
    CmVariant cloned;
    cloned = holding;
    EXPECT_EQ(cloned.getTypeWord(), 34);
    ASSERT_NE(cloned.getObject(), nullptr);
    EXPECT_NE(cloned.getObject(), string.get());
    EXPECT_TRUE(cloned.getObject()->equals(string.get()));
    EXPECT_EQ(refCountOf(string.get()), 1u);

    // Null texts and objects, numbers: copied as they are, not owned.
    CmVariant nullText;
    nullText.setString16(nullptr, false);
    cloned = nullText;
    EXPECT_EQ(cloned.getTypeWord(), 16);
    EXPECT_EQ(cloned.getString16(), nullptr);
    cloned = nullObject();
    EXPECT_EQ(cloned.getTypeWord(), 2);
    cloned = CmVariant(1.25);
    EXPECT_EQ(cloned.getTypeWord(), 4);
    EXPECT_EQ(cloned.getFloatValue(), 1.25);
    cloned = cloned; // self-assignment keeps the value
    EXPECT_EQ(cloned.getFloatValue(), 1.25);
    cloned = CmVariant();
    EXPECT_TRUE(cloned.isEmpty());
}

TEST(ValuesVariant, NumbersFromEveryKind) {
    struct Case {
        CmVariant value;
        int64 asInt;
        double asFloat;
    };
    const Case cases[] = {
        {CmVariant(int64(-5)), -5, -5.0},
        {CmVariant(-2.7), -2, -2.7},
        {CmVariant(2.7), 2, 2.7},
        {CmVariant(1e300), std::numeric_limits<int64>::max(), 1e300},
        {CmVariant(-1e300), std::numeric_limits<int64>::min(), -1e300},
        {text8("  42 apples"), 42, 42.0},
        {text8("3.5"), 3, 3.5},
        {text8("abc12"), 0, 0.0},     // an 8-bit text must start with the number
        {text16(u"abc12"), 12, 12.0}, // a wide text may have other characters before it
        {text16(u"x-3.25y"), -3, -3.25},
        {text16(u"none"), 0, 0.0},
        {text8(""), 0, 0.0},
        {CmVariant(static_cast<const char16*>(nullptr)), 0, 0.0},
        {nullObject(), 0, 0.0},
        {CmVariant(), 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.getTypeWord());
        EXPECT_EQ(c.value.getInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.getFloat(), c.asFloat);
    }
    EXPECT_EQ(CmVariant(std::nan("")).getInt(), 0);
}

TEST(ValuesVariant, TruncationHoldsValuesInTheIntegerRanges) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int32 as32;
        int64 as64;
    } cases[] = {
        {-2.9, -2, -2},
        {2.9, 2, 2},
        {2147483647.9, 2147483647, 2147483647},
        {2147483648.0, std::numeric_limits<int32>::max(), 2147483648LL},
        {-2147483648.9, std::numeric_limits<int32>::min(), -2147483648LL},
        {-2147483649.0, std::numeric_limits<int32>::min(), -2147483649LL},
        {9223372036854775808.0, std::numeric_limits<int32>::max(), std::numeric_limits<int64>::max()},
        {-9223372036854775808.0, std::numeric_limits<int32>::min(), std::numeric_limits<int64>::min()},
        {kInfinity, std::numeric_limits<int32>::max(), std::numeric_limits<int64>::max()},
        {-kInfinity, std::numeric_limits<int32>::min(), std::numeric_limits<int64>::min()},
        {std::nan(""), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(truncateToInt32(c.value), c.as32);
        EXPECT_EQ(truncateToInt64(c.value), c.as64);
    }
}

TEST(ValuesVariant, TextForms) {
    IPtr<CmString> narrow(new CmString("narrow"), false);
    IPtr<CmRational> rational(new CmRational, false);
    struct Case {
        CmVariant value;
        bool converts;
        const char16* text;
        bool wide;
    };
    auto object = [](CmObject* o) {
        CmVariant v;
        v.setObject(static_cast<FObject*>(o));
        return v;
    };
    const Case cases[] = {
        {CmVariant(2.0), true, u"2.00", true},
        {CmVariant(-0.126), true, u"-0.13", true},
        {CmVariant(int64(-3)), true, u"-3", true},
        {CmVariant(std::numeric_limits<int64>::min()), true, u"-9223372036854775808", true},
        {text8("eight"), true, u"eight", false},
        {text16(u"wide"), true, u"wide", true},
        {CmVariant(static_cast<const char16*>(nullptr)), true, u"", true},
        {object(narrow.get()), true, u"narrow", false},
        {object(rational.get()), false, u"unchanged", true},
        {nullObject(), false, u"unchanged", true},
        {CmVariant(), false, u"unchanged", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(String(c.text).text8()));
        FString out(u"unchanged");
        EXPECT_EQ(c.value.toString(out), c.converts);
        EXPECT_EQ(out.isWide(), c.wide);
        EXPECT_EQ(wideText(out), c.text);
    }
}

TEST(ValuesVariant, TimeTextIsDateBlankTime) {
    IPtr<CmTime> time(new CmTime(CmDate(6, 4, 2021), 15, 4, 5), false);
    CmVariant v;
    v.setObject(static_cast<FObject*>(time.get()));
    FString out(u"old");
    ASSERT_TRUE(v.toString(out));
    FString date;
    FString clock;
    ASSERT_TRUE(time->date().formatText(date, 0));
    ASSERT_TRUE(time->formatText(clock, true));
    ASSERT_FALSE(date.isEmpty());
    ASSERT_FALSE(clock.isEmpty());
    EXPECT_EQ(wideText(out), wideText(date) + u" " + wideText(clock));
}

TEST(ValuesVariant, EqualityAcrossKinds) {
    IPtr<CmString> a(new CmString(u"same"), false);
    IPtr<CmString> b(new CmString(u"same"), false);
    auto object = [](CmObject* o) {
        CmVariant v;
        v.setObject(static_cast<FObject*>(o));
        return v;
    };
    CmVariant null8;
    null8.setString8(nullptr, false);
    struct Case {
        CmVariant left;
        CmVariant right;
        bool equal;
    };
    const Case cases[] = {
        {CmVariant(int64(5)), CmVariant(5.0), true},
        {text8("abc"), text16(u"abc"), true},
        {text8("abc"), text16(u"ABC"), false},
        {text8("5"), CmVariant(int64(5)), true}, // a text against a number: as doubles
        {text16(u"5.0"), CmVariant(int64(5)), true},
        {text8("5"), text16(u"5.0"), false}, // two texts: as texts
        {nullObject(), nullObject(), false},
        {CmVariant(), CmVariant(), true},
        {CmVariant(), CmVariant(int64(0)), false},
        {CmVariant(int64(0)), CmVariant(), false},
        {CmVariant(std::nan("")), CmVariant(std::nan("")), false},
        {null8, text8(""), true},
        {null8, null8, true},
        {null8, text8("a"), false},
        {CmVariant(static_cast<const char16*>(nullptr)), text16(u""), true},
        {object(a.get()), object(b.get()), true},
        {object(a.get()), nullObject(), false},
        {CmVariant(int64(1) << 53), CmVariant((int64(1) << 53) + 1), false}, // integers by their 64 bits
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(c.left.equals(c.right), c.equal);
        EXPECT_EQ(c.left.equals(static_cast<const CmObject*>(&c.right)), c.equal);
    }
    // Any other class: identity.
    CmVariant v(int64(1));
    EXPECT_FALSE(v.equals(static_cast<const CmObject*>(a.get())));
    EXPECT_TRUE(v.equals(static_cast<const CmObject*>(&v)));
}

TEST(ValuesVariant, OrderAcrossKinds) {
    IPtr<CmString> low(new CmString(u"a"), false);
    IPtr<CmString> high(new CmString(u"b"), false);
    auto object = [](CmObject* o) {
        CmVariant v;
        v.setObject(static_cast<FObject*>(o));
        return v;
    };
    struct Case {
        CmVariant left;
        CmVariant right;
        int32 order;
    };
    const Case cases[] = {
        {CmVariant(int64(5)), CmVariant(5.0), 0},
        {text16(u"10"), CmVariant(int64(9)), 1}, // numeric across kinds
        {text16(u"10"), text16(u"9"), -1},       // as texts within texts
        {text8("10"), text16(u"9"), -1},
        {text8("b"), text8("a"), 1},
        {text8("\xE9"), text8("z"), 1},   // unsigned bytes
        {text16(u"B"), text16(u"a"), -1}, // case-sensitive
        {text8("abc"), text16(u"abc"), 0},
        {object(low.get()), object(high.get()), -1},
        {object(high.get()), object(low.get()), 1},
        {nullObject(), object(low.get()), 0}, // not both set: by doubles, 0 and 0
        {CmVariant(), CmVariant(int64(-1)), 1},
        {CmVariant(1.5), CmVariant(int64(2)), -1},
        {CmVariant(std::nan("")), CmVariant(1.0), -1},
        {CmVariant(1.0), CmVariant(std::nan("")), -1},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(c.left.compare(c.right), c.order);
        EXPECT_EQ(c.left.compare(static_cast<const CmObject*>(&c.right)), c.order);
    }
}

TEST(ValuesVariant, FromAttrVariant) {
    CmVariant v;
    v.fromAttrVariant(AttrVariant::constructInt(-9));
    EXPECT_EQ(v.getTypeWord(), 1);
    EXPECT_EQ(v.getInt(), -9);
    v.fromAttrVariant(AttrVariant::constructFloat(0.5));
    EXPECT_EQ(v.getTypeWord(), 4);
    EXPECT_EQ(v.getFloat(), 0.5);

    const char8* narrow = "n";
    v.fromAttrVariant(AttrVariant::fromString8(narrow));
    EXPECT_EQ(v.getTypeWord(), 40);
    EXPECT_NE(v.getString8(), narrow);
    EXPECT_STREQ(v.getString8(), "n");
    v.fromAttrVariant(AttrVariant::fromString8(nullptr));
    EXPECT_EQ(v.getTypeWord(), 8);

    v.fromAttrVariant(AttrVariant::initString16(u"w"));
    EXPECT_EQ(v.getTypeWord(), 48);
    EXPECT_EQ(std::u16string(v.getString16()), u"w");
    v.fromAttrVariant(AttrVariant::initString16(nullptr));
    EXPECT_EQ(v.getTypeWord(), 16);

    // A CmObject: a plain pointer, or a reference of its own when the tagged value owned one.
    IPtr<CmString> string(new CmString(u"s"), false);
    v.fromAttrVariant(AttrVariant(static_cast<FObject*>(string.get()), false));
    EXPECT_EQ(v.getTypeWord(), 2);
    EXPECT_EQ(refCountOf(string.get()), 1u);
    {
        string->addRef();
        AttrVariant owning(static_cast<FObject*>(string.get()), true);
        v.fromAttrVariant(owning);
        EXPECT_EQ(v.getTypeWord(), 34);
        EXPECT_EQ(refCountOf(string.get()), 3u);
    }
    v.clear();
    EXPECT_EQ(refCountOf(string.get()), 1u);

    // Another interface: wrapped once, whatever the ownership of the tagged value.
    IPtr<PlainUnknown> plain(new PlainUnknown, false);
    {
        plain->addRef();
        AttrVariant owning(plain.get(), true);
        v.fromAttrVariant(owning);
        EXPECT_EQ(v.getTypeWord(), 34);
    }
    EXPECT_EQ(refCountOf(plain.get()), 2u);
    v.clear();
    EXPECT_EQ(refCountOf(plain.get()), 1u);

    AttrVariant odd;
    odd.type = 64;
    v.fromAttrVariant(AttrVariant::constructInt(1));
    v.fromAttrVariant(odd);
    EXPECT_TRUE(v.isEmpty());
    v.fromAttrVariant(AttrVariant());
    EXPECT_TRUE(v.isEmpty());
}

TEST(ValuesVariant, ToAttrVariant) {
    {
        AttrVariant a = CmVariant(int64(7)).toAttrVariant();
        EXPECT_EQ(a.type, AttrVariant::kInteger);
        EXPECT_EQ(a.intValue, 7);
        AttrVariant f = CmVariant(1.5).toAttrVariant();
        EXPECT_EQ(f.type, AttrVariant::kFloat);
        EXPECT_EQ(f.floatValue, 1.5);
    }
    CmVariant narrow = text8("n");
    AttrVariant a8 = narrow.toAttrVariant();
    EXPECT_EQ(a8.type, AttrVariant::kString8);
    EXPECT_EQ(a8.string8, narrow.getString8());
    CmVariant wide = text16(u"w");
    AttrVariant a16 = wide.toAttrVariant();
    EXPECT_EQ(a16.type, AttrVariant::kString16);
    EXPECT_EQ(a16.string16, wide.getString16());

    IPtr<CmString> string(new CmString(u"s"), false);
    CmVariant plain;
    plain.setObject(static_cast<FObject*>(string.get()));
    {
        AttrVariant ao = plain.toAttrVariant();
        EXPECT_EQ(ao.type, AttrVariant::kObject);
        EXPECT_EQ(refCountOf(string.get()), 1u);
        CmVariant owning;
        owning.fromAttrVariant(ao);
        owning.setOwner(false);
        string->addRef();
        owning.setOwner(true);
        AttrVariant ao2 = owning.toAttrVariant();
        EXPECT_EQ(ao2.type, AttrVariant::kObject | AttrVariant::kOwner);
        EXPECT_EQ(refCountOf(string.get()), 3u);
    }
    EXPECT_EQ(refCountOf(string.get()), 1u);
    EXPECT_EQ(nullObject().toAttrVariant().type, 0);
    EXPECT_EQ(CmVariant().toAttrVariant().type, 0);
}

TEST(ValuesVariant, CopyToAttrVariant) {
    CmVariant narrow = text8("n");
    AttrVariant borrowing;
    narrow.copyToAttrVariant(borrowing);
    EXPECT_EQ(borrowing.type, AttrVariant::kString8);
    EXPECT_EQ(borrowing.string8, narrow.getString8());

    AttrVariant owning = AttrVariant::fromString8(nullptr);
    owning.setOwner(true);
    narrow.copyToAttrVariant(owning);
    EXPECT_EQ(owning.type, AttrVariant::kString8 | AttrVariant::kOwner);
    EXPECT_NE(owning.string8, narrow.getString8());
    EXPECT_STREQ(owning.string8, "n");

    CmVariant wide = text16(u"w");
    wide.copyToAttrVariant(owning); // the previous copy is freed, the target stays owning
    EXPECT_EQ(owning.type, AttrVariant::kString16 | AttrVariant::kOwner);
    EXPECT_EQ(std::u16string(owning.string16), u"w");
    EXPECT_NE(owning.string16, wide.getString16());

    IPtr<CmString> string(new CmString(u"s"), false);
    CmVariant object;
    object.setObject(static_cast<FObject*>(string.get()));
    object.copyToAttrVariant(owning);
    EXPECT_EQ(owning.type, AttrVariant::kObject | AttrVariant::kOwner);
    EXPECT_EQ(refCountOf(string.get()), 2u);
    object.copyToAttrVariant(borrowing);
    EXPECT_EQ(borrowing.type, AttrVariant::kObject);
    EXPECT_EQ(refCountOf(string.get()), 2u);
    owning.empty();
    EXPECT_EQ(refCountOf(string.get()), 1u);

    CmVariant(int64(3)).copyToAttrVariant(owning);
    EXPECT_EQ(owning.type, AttrVariant::kInteger);
    EXPECT_EQ(owning.intValue, 3);
    CmVariant(0.25).copyToAttrVariant(owning);
    EXPECT_EQ(owning.type, AttrVariant::kFloat);
    nullObject().copyToAttrVariant(borrowing);
    EXPECT_EQ(borrowing.type, AttrVariant::kObject);
    EXPECT_EQ(borrowing.object, nullptr);
    CmVariant().copyToAttrVariant(borrowing);
    EXPECT_EQ(borrowing.type, 0);
}

TEST(ValuesVariant, OrderOfTaggedValues) {
    IPtr<CmString> low(new CmString(u"a"), false);
    IPtr<CmString> high(new CmString(u"b"), false);
    IPtr<PlainUnknown> plain(new PlainUnknown, false);
    auto obj = [](FUnknown* o) { return AttrVariant(o, false); };
    struct Case {
        AttrVariant a;
        AttrVariant b;
        int32 order;
    };
    const Case cases[] = {
        {AttrVariant::constructInt(5), AttrVariant::constructFloat(1), -1}, // by type code first
        {AttrVariant::initString16(u"a"), AttrVariant::fromString8("z"), 1},
        {AttrVariant::constructInt(-2), AttrVariant::constructInt(1), -1},
        {AttrVariant::constructInt(2), AttrVariant::constructInt(2), 0},
        {AttrVariant::constructFloat(std::nan("")), AttrVariant::constructFloat(1), 0},
        {AttrVariant::constructFloat(2), AttrVariant::constructFloat(1), 1},
        {AttrVariant::fromString8("ABC"), AttrVariant::fromString8("abd"), -1}, // ASCII case folded
        {AttrVariant::fromString8("abc"), AttrVariant::fromString8("ABC"), 0},
        {AttrVariant::fromString8("_"), AttrVariant::fromString8("a"), -1},    // '_' < 'a' once A-Z fold
        {AttrVariant::fromString8(nullptr), AttrVariant::fromString8("a"), 1}, // null texts last
        {AttrVariant::fromString8("a"), AttrVariant::fromString8(nullptr), -1},
        {AttrVariant::fromString8(nullptr), AttrVariant::fromString8(nullptr), 0},
        {AttrVariant::initString16(u"B"), AttrVariant::initString16(u"a"), 1},
        {AttrVariant::initString16(nullptr), AttrVariant::initString16(u"a"), 1},
        {obj(static_cast<FObject*>(low.get())), obj(static_cast<FObject*>(high.get())), -1},
        {obj(static_cast<FObject*>(high.get())), obj(static_cast<FObject*>(low.get())), 1},
        {obj(nullptr), obj(static_cast<FObject*>(low.get())), -1}, // null objects first
        {obj(static_cast<FObject*>(low.get())), obj(nullptr), 1},
        {obj(plain.get()), obj(static_cast<FObject*>(low.get())), 1}, // no CmObject behind a
        {obj(static_cast<FObject*>(low.get())), obj(plain.get()), -1},
        {obj(plain.get()), obj(plain.get()), 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(compareAttrVariants(c.a, c.b), c.order);
    }
}

TEST(ValuesVariant, AttributeForm) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    auto names = [&]() {
        std::string joined;
        for (int32 i = 0; i < attributes->countAttributes(); ++i)
            joined += std::string(attributes->getAttributeName(i)) + ";";
        return joined;
    };

    // The wide text 'x': "type" 48 and "str"; restored as an own copy.
    CmVariant wide = text16(u"x");
    ASSERT_TRUE(wide.storeAttributes(*attributes));
    EXPECT_EQ(names(), "type;str;");
    EXPECT_EQ(attributes->getIntValue("type"), 48);
    EXPECT_EQ(std::u16string(attributes->getString16("str")), u"x");
    CmVariant back;
    ASSERT_TRUE(back.restoreAttributes(*attributes));
    EXPECT_EQ(back.getTypeWord(), 48);
    EXPECT_NE(back.getString16(), attributes->getString16("str"));
    EXPECT_TRUE(back.equals(wide));

    struct Case {
        CmVariant value;
        const char* entries;
        int64 typeWord;
    };
    const Case cases[] = {
        {CmVariant(int64(-4)), "type;lValue;", 1}, {CmVariant(0.75), "type;fValue;", 4},
        {text8("narrow"), "type;str;", 40},        {CmVariant(), "type;lValue;", 0},
        {nullObject(), "type;lValue;", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        IPtr<FAttributes> fresh(new FAttributes, false);
        attributes = fresh;
        ASSERT_TRUE(const_cast<CmVariant&>(c.value).storeAttributes(*attributes));
        EXPECT_EQ(names(), c.entries);
        EXPECT_EQ(attributes->getIntValue("type"), c.typeWord);
        CmVariant restored(int64(99));
        ASSERT_TRUE(restored.restoreAttributes(*attributes));
        EXPECT_EQ(restored.getType(), c.value.getType());
        if (!c.value.isEmpty()) {
            EXPECT_EQ(restored.compare(c.value), 0);
        }
        if (c.value.getType() == CmVariant::kString8) {
            EXPECT_EQ(restored.getTypeWord(), 40); // own copy
        }
    }

    // A borrowed 8-bit text: "type" 8; restored as an own copy.
    CmVariant borrowed8;
    borrowed8.setString8("b", false);
    IPtr<FAttributes> withBorrowed(new FAttributes, false);
    ASSERT_TRUE(borrowed8.storeAttributes(*withBorrowed));
    EXPECT_EQ(withBorrowed->getIntValue("type"), 8);
    ASSERT_TRUE(back.restoreAttributes(*withBorrowed));
    EXPECT_EQ(back.getTypeWord(), 40);
    EXPECT_STREQ(back.getString8(), "b");

    // An object: stored as a plain pointer, restored with a reference of the variant's own.
    IPtr<CmString> string(new CmString(u"o"), false);
    CmVariant object;
    object.setObject(static_cast<FObject*>(string.get()));
    IPtr<FAttributes> withObject(new FAttributes, false);
    ASSERT_TRUE(object.storeAttributes(*withObject));
    EXPECT_EQ(refCountOf(string.get()), 1u);
    {
        CmVariant restored;
        ASSERT_TRUE(restored.restoreAttributes(*withObject));
        EXPECT_EQ(restored.getTypeWord(), 34);
        EXPECT_EQ(restored.getObject(), string.get());
        EXPECT_EQ(refCountOf(string.get()), 2u);
    }
    EXPECT_EQ(refCountOf(string.get()), 1u);
}

TEST(ValuesVariant, DamagedAttributeForms) {
    // Without "type" or with one that names no kind: refused, the variant unchanged.
    const int64 badTypes[] = {3, 12, 64, 0x41, 24, 0x7FFF};
    for (int64 bad : badTypes) {
        SCOPED_TRACE(bad);
        IPtr<FAttributes> attributes(new FAttributes, false);
        attributes->setInt("type", bad);
        attributes->setInt64("lValue", 0x1234);
        CmVariant v = text8("keep");
        EXPECT_FALSE(v.restoreAttributes(*attributes));
        EXPECT_EQ(v.getTypeWord(), 40);
        EXPECT_STREQ(v.getString8(), "keep");
    }
    IPtr<FAttributes> none(new FAttributes, false);
    CmVariant v(int64(5));
    EXPECT_FALSE(v.restoreAttributes(*none));
    EXPECT_EQ(v.getInt(), 5);

    // A text kind without "str": a null text of that kind. An object without "obj": a null object.
    IPtr<FAttributes> textOnly(new FAttributes, false);
    textOnly->setInt("type", 48);
    ASSERT_TRUE(v.restoreAttributes(*textOnly));
    EXPECT_EQ(v.getTypeWord(), 16);
    EXPECT_EQ(v.getString16(), nullptr);
    IPtr<FAttributes> objectOnly(new FAttributes, false);
    objectOnly->setInt("type", 2);
    ASSERT_TRUE(v.restoreAttributes(*objectOnly));
    EXPECT_EQ(v.getTypeWord(), 34);
    EXPECT_EQ(v.getObject(), nullptr);

    // A number kind without its value entry keeps the previous value word.
    IPtr<FAttributes> integerOnly(new FAttributes, false);
    integerOnly->setInt("type", 1);
    CmVariant number(int64(77));
    ASSERT_TRUE(number.restoreAttributes(*integerOnly));
    EXPECT_EQ(number.getInt(), 77);

    // An owned text under a number type: the value word is then no pointer of the variant's.
    IPtr<FAttributes> mixed(new FAttributes, false);
    mixed->setInt("type", 33); // integer with the owner bit: nothing to free
    mixed->setInt64("lValue", 8);
    CmVariant odd = text16(u"t");
    ASSERT_TRUE(odd.restoreAttributes(*mixed));
    EXPECT_EQ(odd.getInt(), 8);
    odd.clear();
}

} // namespace
} // namespace Korvane
