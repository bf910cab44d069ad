#include "base/core/attributes/fattributevalue.h"

#include "base/core/attributes/tests/attributestesthelpers.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/values/cmstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace Korvane {
namespace {

using namespace AttributesTest;
using V = FAttributeValue;

using TestSupport::refCountOf;

std::u16string wide(const char16* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// A foreign interface object (no FObject behind it) that can copy itself when asked.
class Foreign : public ICopyable {
public:
    explicit Foreign(bool copyable = true) : copyable(copyable) {}
    tresult queryInterface(const TUID queryIid, void** obj) override {
        if (copyable && iidEqual(queryIid, ICopyable::iid.toTUID())) {
            addRef();
            *obj = static_cast<ICopyable*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return static_cast<uint32>(++refs); }
    uint32 release() override { return static_cast<uint32>(--refs); }
    FUnknown* copy() override {
        copies.push_back(std::make_unique<Foreign>(false));
        return copies.back().get();
    }

    int refs = 1;
    bool copyable;
    std::vector<std::unique_ptr<Foreign>> copies;
};

//------------------------------------------------------------------------------------------------
// Kinds, options and ownership
//------------------------------------------------------------------------------------------------

TEST(AttributesValueTest, OptionsSetTheirBitsAndSurviveEverySetter) {
    V value(V::kOptionNoExport | V::kOptionNoCopy | V::kOptionAppend | V::kOptionFullObject);
    EXPECT_EQ(value.getFlags(), 0x08C0);
    EXPECT_EQ(value.getKind(), 0);
    EXPECT_TRUE(value.writesFullObject());

    value.setInt(5);
    EXPECT_EQ(value.getFlags(), 0x08C1);
    value.setString8("x", true);
    EXPECT_EQ(value.getFlags(), 0x08D8);
    value.setString16(u"x", false);
    EXPECT_EQ(value.getFlags(), 0x0CC8);
    value.setFloat(1.5);
    EXPECT_EQ(value.getFlags(), 0x08C4);
    value.clear(); // releases the value, keeps the flags
    EXPECT_EQ(value.getFlags(), 0x08C4);
    EXPECT_EQ(value.getFloat(), 0.0);
}

TEST(AttributesValueTest, ObjectOwnershipDecidesWhoReleases) {
    IPtr<CmObject> first(new CmObject, false);
    IPtr<CmObject> second(new CmObject, false);
    {
        V value;
        value.setObject(first, V::kShared); // a reference of its own
        EXPECT_EQ(refCountOf(first), 2u);
        value.setObject(first, V::kShared); // the very pointer: nothing happens
        EXPECT_EQ(refCountOf(first), 2u);
        value.setObject(second, 0); // a plain pointer; the shared one is released
        EXPECT_EQ(refCountOf(first), 1u);
        EXPECT_EQ(refCountOf(second), 1u);
        value.setObject(first, 0); // plain pointers are dropped without a call
        EXPECT_EQ(refCountOf(second), 1u);
        first->addRef();
        value.setObject(first, V::kOwned); // the same pointer again: unchanged, so the extra reference stays ours
        EXPECT_EQ(value.getFlags() & V::kOwnershipMask, 0);
        first->release();
        second->addRef();
        value.setObject(second, V::kOwned); // takes over the reference the caller hands in
        EXPECT_EQ(refCountOf(second), 2u);
    }
    EXPECT_EQ(refCountOf(second), 1u); // released with the value
    EXPECT_EQ(refCountOf(first), 1u);
}

TEST(AttributesValueTest, TakeObjectHandsOverTheReference) {
    auto* object = new CmObject;
    V value;
    value.setObject(object, V::kOwned);
    EXPECT_EQ(value.takeObject(), object);
    EXPECT_EQ(value.getKind(), V::kObject);
    EXPECT_EQ(value.getObject(), nullptr);
    EXPECT_EQ(refCountOf(object), 1u);
    object->release();
    value.setInt(1);
    EXPECT_EQ(value.takeObject(), nullptr);
}

TEST(AttributesValueTest, MembersAndInterfacesAreReachableOnlyAsTheirKind) {
    int target = 0;
    V value;
    value.setMember(&target);
    EXPECT_EQ(value.getMember(), &target);
    EXPECT_EQ(value.getObject(), nullptr);
    EXPECT_EQ(value.getInt(), 0);

    Foreign foreign;
    value.setInterface(&foreign, V::kShared);
    EXPECT_EQ(foreign.refs, 2);
    EXPECT_EQ(value.getInterface(), &foreign);
    EXPECT_EQ(value.getMember(), nullptr);
    EXPECT_EQ(value.resolveObject(), nullptr); // no FObject behind it
    value.clear();
    EXPECT_EQ(foreign.refs, 1);

    IPtr<CmObject> object(new CmObject, false);
    value.setInterface(static_cast<FObject*>(object.get()), V::kShared);
    EXPECT_EQ(value.resolveObject(), object.get());
    EXPECT_EQ(refCountOf(object), 2u); // the query's reference was given back
}

//------------------------------------------------------------------------------------------------
// Conversions
//------------------------------------------------------------------------------------------------

struct ConversionCase {
    const char* name;
    std::function<void(V&)> set;
    int64 asInt;
    double asFloat;
};

TEST(AttributesValueTest, GettersConvertTextsButNeverNumbers) {
    IPtr<CmString> number(new CmString("17"), false);
    IPtr<CmObject> plain(new CmObject, false);
    const ConversionCase cases[] = {
        {"integer", [](V& v) { v.setInt(-9); }, -9, 0.0},
        {"float", [](V& v) { v.setFloat(2.75); }, 0, 2.75},
        {"spaces then 42", [](V& v) { v.setString8("  42", false); }, 42, 42.0},
        {"v then 2.5", [](V& v) { v.setString8("v2.5", false); }, 2, 2.5},
        {"empty", [](V& v) { v.setString8("", false); }, 0, 0.0},
        {"lone letter", [](V& v) { v.setString16(u"x", false); }, 0, 0.0},
        {"abc12 borrowed", [](V& v) { v.setString8("abc12", true); }, 12, 12.0},
        {"-7x borrowed wide", [](V& v) { v.setString16(u"-7x", true); }, -7, -7.0},
        {"CmString object", [&](V& v) { v.setObject(number, 0); }, 17, 17.0},
        {"other object", [&](V& v) { v.setObject(plain, 0); }, 0, 0.0},
        {"empty value", [](V&) {}, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V forInt;
        c.set(forInt);
        EXPECT_EQ(forInt.getInt(), c.asInt);
        V forFloat;
        c.set(forFloat);
        EXPECT_DOUBLE_EQ(forFloat.getFloat(), c.asFloat);
    }
}

TEST(AttributesValueTest, NumbersAreNeverText) {
    V value;
    value.setInt(12);
    EXPECT_EQ(value.getString8(), nullptr);
    EXPECT_EQ(value.getString16(), nullptr);
    EXPECT_FALSE(value.isWideString());
}

TEST(AttributesValueTest, BorrowedTextIsKeptUntilTheOtherWidthIsAsked) {
    const char8* text = "caller";
    V value;
    value.setString8(text, true);
    EXPECT_EQ(value.getFlags(), V::kString | V::kShared);
    EXPECT_EQ(value.getString8(), text); // the caller's pointer itself
    EXPECT_FALSE(value.isWideString());

    const char16* converted = value.getString16();
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(wide(converted), u"caller");
    EXPECT_TRUE(value.isOwnedText()); // 0x0010 cleared: the value holds its own copy now
    EXPECT_EQ(value.getFlags(), V::kString);

    const char16* wideText = u"weit";
    V other;
    other.setString16(wideText, true);
    EXPECT_TRUE(other.isWideString());
    EXPECT_EQ(other.getString16(), wideText);
    EXPECT_STREQ(other.getString8(), "weit");
    EXPECT_TRUE(other.isOwnedText());
    EXPECT_EQ(other.getFlags(), V::kString | V::kWide);
}

TEST(AttributesValueTest, MakeTextOwnedCopiesOnlyBorrowedText) {
    char8 buffer[] = "mutable";
    V value;
    value.setString8(buffer, true);
    value.makeTextOwned();
    buffer[0] = 'X';
    EXPECT_STREQ(value.getString8(), "mutable");

    value.setInt(3);
    value.makeTextOwned();
    EXPECT_EQ(value.getInt(), 3);
}

TEST(AttributesValueTest, TextSetterPathsKeepTheRightOwner) {
    V value;
    value.setString8("owned", false);
    value.setString8("again", false); // assigned into the held string
    EXPECT_STREQ(value.getString8(), "again");
    const char8* kept = "kept";
    value.setString8(kept, true); // the owned string is released
    EXPECT_EQ(value.getString8(), kept);
    value.setString16(u"copy", false);
    EXPECT_EQ(wide(value.getString16()), u"copy");
    EXPECT_TRUE(value.isWideString());
    value.setString8(nullptr, false);
    EXPECT_STREQ(value.getString8(), "");
}

//------------------------------------------------------------------------------------------------
// Copying
//------------------------------------------------------------------------------------------------

TEST(AttributesValueTest, CopyClonesOwnedObjectsAndSharesTheOthers) {
    auto* owned = new CmString("own");
    V source(V::kOptionNoCopy);
    source.setObject(owned, V::kOwned);
    V copy(source);
    ASSERT_NE(copy.getObject(), nullptr);
    EXPECT_NE(copy.getObject(), owned);
    EXPECT_EQ(copy.getFlags(), V::kObject | V::kOwned | V::kNoCopy);
    EXPECT_STREQ(copy.getString8(), "own");
    EXPECT_EQ(refCountOf(static_cast<CmObject*>(owned)), 1u);

    IPtr<CmObject> shared(new CmObject, false);
    V sharing;
    sharing.setObject(shared, V::kShared);
    {
        V copyOfShared(sharing);
        EXPECT_EQ(copyOfShared.getObject(), shared.get());
        EXPECT_EQ(refCountOf(shared), 3u);
    }
    EXPECT_EQ(refCountOf(shared), 2u);

    V plain;
    plain.setObject(shared, 0);
    V copyOfPlain(plain);
    EXPECT_EQ(copyOfPlain.getObject(), shared.get());
    EXPECT_EQ(refCountOf(shared), 2u);
}

TEST(AttributesValueTest, CopyOfOwnedTextIsIndependentAndBorrowedStaysBorrowed) {
    V source;
    source.setString16(u"text", false);
    V copy;
    copy.copyConstruct(source);
    source.setString16(u"changed", false);
    EXPECT_EQ(wide(copy.getString16()), u"text");
    EXPECT_EQ(copy.getFlags(), V::kString | V::kWide);

    const char8* borrowed = "borrowed";
    V lender;
    lender.setString8(borrowed, true);
    V borrower(lender);
    EXPECT_EQ(borrower.getString8(), borrowed);
    EXPECT_EQ(borrower.getFlags(), V::kString | V::kShared);

    borrower.copyConstruct(borrower); // copying itself changes nothing
    EXPECT_EQ(borrower.getString8(), borrowed);
}

TEST(AttributesValueTest, CopyOfInterfacesUsesTheCopyInterfaceOrShares) {
    Foreign copyable(true);
    {
        V source;
        source.setInterface(&copyable, V::kOwned);
        copyable.addRef(); // the reference the value took over
        V copy(source);
        ASSERT_EQ(copyable.copies.size(), 1u);
        EXPECT_EQ(copy.getInterface(), copyable.copies[0].get());
        EXPECT_EQ(copy.getFlags(), V::kInterface | V::kOwned);
        EXPECT_EQ(copyable.refs, 2); // the queried interface was released again
    }
    EXPECT_EQ(copyable.refs, 1);
    EXPECT_EQ(copyable.copies[0]->refs, 0); // the copy released what it owned

    Foreign other(false);
    {
        V source;
        source.setInterface(&other, 0);
        V copy(source);
        EXPECT_EQ(copy.getInterface(), &other);
        EXPECT_EQ(copy.getFlags(), V::kInterface | V::kShared);
        EXPECT_EQ(other.refs, 2);
    }
    EXPECT_EQ(other.refs, 1);
}

TEST(AttributesValueTest, CopyKeepsNumbersMembersAndOptions) {
    int target = 0;
    V member(V::kOptionNoExport);
    member.setMember(&target);
    V copy(member);
    EXPECT_EQ(copy.getMember(), &target);
    EXPECT_EQ(copy.getFlags(), V::kMember | V::kNoExport);

    V number(V::kOptionFullObject);
    number.setFloat(-0.5);
    V numberCopy(number);
    EXPECT_EQ(numberCopy.getFloat(), -0.5);
    EXPECT_TRUE(numberCopy.writesFullObject());
}

//------------------------------------------------------------------------------------------------
// Named and numbered entries, registration
//------------------------------------------------------------------------------------------------

TEST(AttributesEntryTest, NamesSortCaseSensitivelyAndIdsUnsigned) {
    FStringIDAttribute a("a"), upperB("B"), alsoA("a");
    EXPECT_LT(upperB.compare(&a), 0);
    EXPECT_GT(a.compare(&upperB), 0);
    EXPECT_TRUE(a.equals(&alsoA));
    EXPECT_FALSE(a.equals(&upperB));

    FIntIDAttribute one(1), largest(0xFFFFFFFFu), otherOne(1);
    EXPECT_EQ(one.compare(&largest), -1);
    EXPECT_EQ(largest.compare(&one), 1);
    EXPECT_TRUE(one.equals(&otherOne));
    EXPECT_EQ(one.compare(&otherOne), 0);

    CmObject unrelated;
    EXPECT_FALSE(a.equals(&unrelated)); // other classes are compared by identity
}

TEST(AttributesEntryTest, NameIsCopiedUnlessThePointerIsKept) {
    char8 name[] = "gain";
    FStringIDAttribute copied(name);
    FStringIDAttribute borrowed(name, 0, true);
    name[0] = 'p';
    EXPECT_STREQ(copied.getName().text8(), "gain");
    EXPECT_STREQ(borrowed.getName().text8(), "pain");

    FStringIDAttribute copy(borrowed);
    EXPECT_EQ(copy.getName().text8(), name);
    copy.copyConstruct(copied);
    EXPECT_STREQ(copy.getName().text8(), "gain");
}

TEST(AttributesEntryTest, CloneKeepsIdentifierValueAndFlags) {
    FIntIDAttribute original(7, V::kOptionNoCopy);
    original.setInt(70);
    IPtr<CmObject> clone(original.clone(), false);
    ASSERT_TRUE(clone);
    auto* copy = static_cast<FIntIDAttribute*>(clone.get());
    EXPECT_EQ(copy->getId(), 7u);
    EXPECT_EQ(copy->getInt(), 70);
    EXPECT_EQ(copy->getFlags(), V::kInteger | V::kNoCopy);
}

//------------------------------------------------------------------------------------------------
// Stored form
//------------------------------------------------------------------------------------------------

// The record the test archive writes for a CmString object: its class name, then its text record.
Bytes cmStringRecord(const char* text) {
    Bytes bytes;
    putText8(bytes, "CmString");
    putText8(bytes, text);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct StoredCase {
    const char* name;
    Bytes bytes;
    std::function<void(V&)> check;
};

TEST(AttributesStoredFormTest, EveryKindReadsFromItsBytesAndWritesThemBack) {
    Bytes wideAbc = {0x09, 0,    0, 0, 'C', 'm', 'S', 't', 'r', 'i',  'n',  'g',
                     0,    0x07, 0, 0, 0,   'a', 'b', 'c', 0,   0xEF, 0xBB, 0xBF};
    const StoredCase cases[] = {
        {"integer 42", {0x01, 0x00, 0x2A, 0, 0, 0, 0, 0, 0, 0}, [](V& v) { EXPECT_EQ(v.getInt(), 42); }},
        {"integer -2 with options and odd bits",
         {0x31, 0x0C, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](V& v) {
             EXPECT_EQ(v.getInt(), -2);
             EXPECT_EQ(v.getFlags(), 0x0C31);
         }},
        {"float 2.5", {0x04, 0x00, 0, 0, 0, 0, 0, 0, 0x04, 0x40}, [](V& v) { EXPECT_EQ(v.getFloat(), 2.5); }},
        {"float -1 not exported, not copied",
         {0xC4, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF},
         [](V& v) {
             EXPECT_EQ(v.getFloat(), -1.0);
             EXPECT_EQ(v.getFlags(), 0x00C4);
         }},
        {"8-bit text", concat({0x08, 0x00}, cmStringRecord("abc")),
         [](V& v) {
             EXPECT_STREQ(v.getString8(), "abc");
             EXPECT_FALSE(v.isWideString());
             EXPECT_TRUE(v.isOwnedText());
         }},
        {"wide text", concat({0x08, 0x04}, wideAbc),
         [](V& v) {
             EXPECT_TRUE(v.isWideString());
             EXPECT_EQ(wide(v.getString16()), u"abc");
         }},
        {"owned object", concat({0x22, 0x00}, cmStringRecord("obj")),
         [](V& v) {
             ASSERT_NE(v.getObject(), nullptr);
             EXPECT_STREQ(v.getObject()->className(), "CmString");
             EXPECT_EQ(v.getInt(), 0);
             EXPECT_STREQ(v.getString8(), "obj");
         }},
        {"shared object written in full", concat({0x12, 0x08}, cmStringRecord("17")),
         [](V& v) {
             EXPECT_TRUE(v.writesFullObject());
             EXPECT_EQ(v.getInt(), 17);
         }},
        {"owned null object", {0x22, 0x00, 0, 0, 0, 0}, [](V& v) { EXPECT_EQ(v.getObject(), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStreamer in(c.bytes);
        TestArchive reader(in, false);
        V value;
        ASSERT_TRUE(value.read(reader));
        EXPECT_EQ(in.position, static_cast<int64>(c.bytes.size()));
        EXPECT_EQ(reader.getArchiveStatus(), 0);
        c.check(value);

        MemoryStreamer out;
        TestArchive writer(out, true);
        EXPECT_TRUE(value.write(writer));
        EXPECT_EQ(out.data, c.bytes);
    }
}

TEST(AttributesStoredFormTest, NamedAndNumberedEntriesPutTheirKeyFirst) {
    Bytes named;
    putText8(named, "gain");
    put(named, {0x04, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}); // 0.5
    MemoryStreamer in(named);
    TestArchive reader(in, false);
    FStringIDAttribute entry;
    ASSERT_TRUE(entry.read(reader));
    EXPECT_STREQ(entry.getName().text8(), "gain");
    EXPECT_EQ(entry.getFloat(), 0.5);
    MemoryStreamer out;
    TestArchive writer(out, true);
    ASSERT_TRUE(entry.write(writer));
    EXPECT_EQ(out.data, named);

    Bytes numbered = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0};
    MemoryStreamer in2(numbered);
    TestArchive reader2(in2, false);
    FIntIDAttribute idEntry;
    ASSERT_TRUE(idEntry.read(reader2));
    EXPECT_EQ(idEntry.getId(), 0xFFFFFFFFu);
    EXPECT_EQ(idEntry.getInt(), 7);
    MemoryStreamer out2;
    TestArchive writer2(out2, true);
    ASSERT_TRUE(idEntry.write(writer2));
    EXPECT_EQ(out2.data, numbered);
}

TEST(AttributesStoredFormTest, ObjectsAreWrittenSharedUnlessFullObjectIsAsked) {
    for (int32 options : {0, int32(V::kOptionFullObject)}) {
        V value(options);
        value.setObject(new CmString("x"), V::kOwned);
        MemoryStreamer out;
        TestArchive writer(out, true);
        ASSERT_TRUE(value.write(writer));
        EXPECT_EQ(writer.lastShared, options == 0);
    }
    V text;
    text.setString8("t", false);
    MemoryStreamer out;
    TestArchive writer(out, true);
    ASSERT_TRUE(text.write(writer));
    EXPECT_TRUE(writer.lastShared);
}

TEST(AttributesStoredFormTest, ValuesWithoutStoredFormWriteTheirFlagsAndFail) {
    int target = 0;
    Foreign foreign(false);
    const std::pair<const char*, std::function<void(V&)>> cases[] = {
        {"borrowed text", [](V& v) { v.setString8("b", true); }},
        {"member", [&](V& v) { v.setMember(&target); }},
        {"empty", [](V&) {}},
        {"interface without persistence", [&](V& v) { v.setInterface(&foreign, V::kShared); }},
    };
    for (const auto& [name, set] : cases) {
        SCOPED_TRACE(name);
        V value;
        set(value);
        MemoryStreamer out;
        TestArchive writer(out, true);
        EXPECT_FALSE(value.write(writer));
        ASSERT_GE(out.data.size(), 2u);
        EXPECT_EQ(out.data[0] | (out.data[1] << 8), value.getFlags());
        EXPECT_EQ(writer.getArchiveStatus(), 0);
    }
}

TEST(AttributesStoredFormTest, ReadObjectsAlwaysHoldTheirReference) {
    // A plain object pointer and a borrowed text come back holding what the archive handed over.
    Bytes plain = concat({0x02, 0x00}, cmStringRecord("p"));
    MemoryStreamer in(plain);
    TestArchive reader(in, false);
    V value;
    ASSERT_TRUE(value.read(reader));
    EXPECT_EQ(value.getFlags(), V::kObject | V::kShared);

    Bytes borrowed = concat({0x18, 0x00}, cmStringRecord("b"));
    MemoryStreamer in2(borrowed);
    TestArchive reader2(in2, false);
    V text;
    ASSERT_TRUE(text.read(reader2));
    EXPECT_TRUE(text.isOwnedText());
    EXPECT_STREQ(text.getString8(), "b");
}

struct BadCase {
    const char* name;
    Bytes bytes;
    bool result;
    int32 reported; // a code that must be among the reported ones (0: none)
    int32 status;   // the archive status afterwards
};

TEST(AttributesStoredFormTest, CorruptOrShortInputFailsCleanly) {
    const BadCase cases[] = {
        {"no bytes", {}, false, -97, -100},
        {"one byte of flags", {0x01}, false, -97, -100},
        {"no kind", {0x40, 0x00}, false, -97, -97},
        {"two kinds", {0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, false, -97, -97},
        {"member kind", {0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}, false, -97, -97},
        {"short integer", {0x01, 0x00, 0x2A, 0x00, 0x00}, true, 0, -100},
        {"short double", {0x04, 0x00, 0x00}, true, 0, -100},
        {"text cut inside its record", {0x08, 0x00, 0x09, 0, 0, 0, 'C', 'm'}, false, -99, -100},
        {"object of an unknown class",
         concat({0x22, 0x00},
                [] {
                    Bytes b;
                    putText8(b, "NoSuchClass");
                    return b;
                }()),
         false, -99, -99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStreamer in(c.bytes);
        TestArchive reader(in, false);
        V value;
        EXPECT_EQ(value.read(reader), c.result);
        EXPECT_LE(in.position, static_cast<int64>(c.bytes.size()));
        if (c.reported != 0) {
            bool found = false;
            for (int32 i = 0; i < reader.getErrorCodes().count(); ++i)
                found = found || reader.getErrorCodes().at(i) == c.reported;
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(reader.getArchiveStatus(), c.status);
        EXPECT_EQ(value.getObject(), nullptr);
    }
}

TEST(AttributesStoredFormTest, ReadingReplacesWhatTheValueHeld) {
    auto* held = new CmObject;
    held->addRef();
    V value;
    value.setObject(held, V::kOwned);
    Bytes bytes = {0x01, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0};
    MemoryStreamer in(bytes);
    TestArchive reader(in, false);
    ASSERT_TRUE(value.read(reader));
    EXPECT_EQ(value.getInt(), 5);
    EXPECT_EQ(refCountOf(held), 1u);
    held->release();
}

TEST(AttributesStoredFormTest, AnUnreadableNameStillReadsTheValueOrFails) {
    // A name record whose count lies beyond the input: the name is skipped, then the flags are missing.
    Bytes bytes = {0xFF, 0xFF, 0x00, 0x00, 'a'};
    MemoryStreamer in(bytes);
    TestArchive reader(in, false);
    FStringIDAttribute entry;
    EXPECT_FALSE(entry.read(reader));
    EXPECT_EQ(entry.getKind(), 0);
    EXPECT_EQ(reader.getArchiveStatus(), -100);
}

} // namespace
} // namespace Korvane
