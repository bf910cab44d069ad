#include "base/core/attributes/fattributelist.h"

#include "base/core/attributes/tests/attributestesthelpers.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/values/cmstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

using namespace AttributesTest;
using List = FAttributeList<>;
using V = FAttributeValue;

using TestSupport::refCountOf;

std::vector<std::string> namesOf(const List& list) {
    std::vector<std::string> names;
    for (int32 i = 0; i < list.count(); ++i)
        names.emplace_back(list.at(i)->getName().text8());
    return names;
}

TEST(AttributesListTest, NoArrayUntilSomethingIsStored) {
    List list;
    EXPECT_EQ(list.indexOf("a"), -1);
    EXPECT_EQ(list.find("a"), nullptr);
    EXPECT_FALSE(list.remove("a"));
    EXPECT_EQ(list.getArray(), nullptr);

    EXPECT_TRUE(list.setObject("a", nullptr, List::kTakeOver)); // changes nothing but makes the array
    ASSERT_NE(list.getArray(), nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.getArray()->getOwnership(), CmContainer::kOwnOwning);
}

TEST(AttributesListTest, EntriesStaySortedByName) {
    List list;
    list.setInt("b", 2);
    list.setInt("a", 1);
    list.setInt("c", 3);
    list.setInt("B", 4);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"B", "a", "b", "c"}));
    EXPECT_EQ(list.indexOf("c"), 3);
    EXPECT_EQ(list.find("a")->getInt(), 1);
    EXPECT_EQ(list.find("A"), nullptr);
}

TEST(AttributesListTest, SettingAnotherKindReplacesTheValueInTheSameEntry) {
    List list;
    list.setString8("gain", "loud", false);
    FStringIDAttribute* entry = list.find("gain");
    list.setInt("gain", 12);
    EXPECT_EQ(list.find("gain"), entry);
    EXPECT_EQ(entry->getKind(), V::kInteger);
    EXPECT_EQ(list.count(), 1);
    // Reading converts as the value does: a text yields its number, a number never a text.
    list.setString16("level", u"  -3.5", false);
    EXPECT_EQ(list.find("level")->getInt(), -3);
    EXPECT_EQ(list.find("level")->getFloat(), -3.5);
    EXPECT_EQ(list.find("gain")->getString16(), nullptr);
    EXPECT_EQ(list.find("gain")->getFloat(), 0.0);
}

TEST(AttributesListTest, AppendOptionAllowsTwinNamesAndFindGivesTheFirst) {
    List list;
    list.setInt("x", 1, V::kOptionAppend);
    list.setInt("x", 2, V::kOptionAppend);
    list.setInt("w", 0);
    list.setInt("x", 3, V::kOptionAppend);
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.find("x")->getInt(), 1);
    EXPECT_EQ(list.indexOf("x"), 1);
    list.setInt("x", 9); // without the option: the first of them
    EXPECT_EQ(list.at(1)->getInt(), 9);
    EXPECT_EQ(list.at(2)->getInt(), 2);
}

TEST(AttributesListTest, OptionsReachTheEntries) {
    int target = 0;
    List list;
    list.setFloat("f", 1.0, V::kOptionNoCopy | V::kOptionFullObject);
    list.setMember("m", &target);
    EXPECT_EQ(list.find("f")->getFlags(), V::kFloat | V::kNoCopy | V::kFullObject);
    EXPECT_EQ(list.find("m")->getFlags(), V::kMember | V::kNoExport);
    EXPECT_EQ(list.find("m")->getMember(), &target);
}

TEST(AttributesListTest, ObjectKindsDecideOwnership) {
    IPtr<CmObject> object(new CmObject, false);
    {
        List list;
        list.setObject("plain", object, List::kPlain);
        EXPECT_EQ(refCountOf(object), 1u);
        list.setObject("shared", object, List::kAddReference);
        EXPECT_EQ(refCountOf(object), 2u);
        object->addRef();
        list.setObject("owned", object, List::kTakeOver);
        EXPECT_EQ(refCountOf(object), 3u);
        list.setObject("shared", nullptr, 0); // removes and releases the entry
        EXPECT_EQ(list.indexOf("shared"), -1);
        EXPECT_EQ(refCountOf(object), 2u);
        EXPECT_EQ(list.find("owned")->getObject(), object.get());

        IPtr<CmObject> other(new CmObject, false);
        list.setInterface("iface", static_cast<FObject*>(other.get()), List::kAddReference);
        EXPECT_EQ(refCountOf(other), 2u);
        EXPECT_EQ(list.find("iface")->resolveObject(), other.get());
        list.setInterface("iface", nullptr, 0);
        EXPECT_EQ(refCountOf(other), 1u);
    }
    EXPECT_EQ(refCountOf(object), 1u); // the list released the owned entry's reference
}

TEST(AttributesListTest, BorrowedTextsStayTheCallers) {
    char8 text[] = "mine";
    List list;
    list.setString8("t", text, true);
    EXPECT_EQ(list.find("t")->getString8(), text);
    list.setString8("t", text, false);
    text[0] = 'X';
    EXPECT_STREQ(list.find("t")->getString8(), "mine");
}

TEST(AttributesListTest, RemoveReleasesTheEntry) {
    List list;
    list.setInt("a", 1);
    list.setInt("b", 2);
    EXPECT_TRUE(list.remove("a"));
    EXPECT_FALSE(list.remove("a"));
    EXPECT_EQ(namesOf(list), std::vector<std::string>{"b"});
}

TEST(AttributesListTest, AssignCopiesEntriesExceptThoseNotToBeCopied) {
    IPtr<CmObject> shared(new CmObject, false);
    List source;
    source.setInt("keep", 1);
    source.setString8("text", "copied", false);
    source.setInt("skip", 2, V::kOptionNoCopy);
    source.setObject("object", shared, List::kAddReference);
    source.setObject("owned", new CmString("own"), List::kTakeOver);

    List target;
    target.setInt("old", 0);
    target.assign(source);
    EXPECT_EQ(namesOf(target), (std::vector<std::string>{"keep", "object", "owned", "text"}));
    EXPECT_NE(target.find("text"), source.find("text"));
    EXPECT_EQ(target.find("object")->getObject(), shared.get());
    EXPECT_EQ(refCountOf(shared), 3u);
    EXPECT_NE(target.find("owned")->getObject(), source.find("owned")->getObject());
    EXPECT_STREQ(target.find("owned")->getString8(), "own");

    source.setString8("text", "changed", false);
    EXPECT_STREQ(target.find("text")->getString8(), "copied");

    List empty; // never made an array
    target.assign(empty);
    EXPECT_EQ(target.getArray(), nullptr);
    EXPECT_EQ(refCountOf(shared), 2u);

    target.assign(target); // itself: unchanged
    EXPECT_EQ(target.getArray(), nullptr);
}

TEST(AttributesListTest, SharedArraysSeeEachOthersChanges) {
    List first;
    List second;
    second.share(first); // first makes its array now
    ASSERT_NE(first.getArray(), nullptr);
    EXPECT_EQ(second.getArray(), first.getArray());
    first.setInt("n", 5);
    EXPECT_EQ(second.find("n")->getInt(), 5);
    second.assign(first); // the same array: nothing to do
    EXPECT_EQ(first.count(), 1);
}

TEST(AttributesListTest, NumberedEntriesWorkTheSameWay) {
    FAttributeList<FIntIDAttribute, uint32> list;
    list.setInt(0xFFFFFFFFu, 1);
    list.setInt(3u, 2);
    EXPECT_EQ(list.at(0)->getId(), 3u);
    EXPECT_EQ(list.find(0xFFFFFFFFu)->getInt(), 1);
    EXPECT_EQ(list.find(4u), nullptr);

    FAttributeList<FStringIDAttribute, const char8*, CmArray> unsorted;
    unsorted.setInt("b", 1);
    unsorted.setInt("a", 2);
    unsorted.setInt("b", 3);
    EXPECT_STREQ(unsorted.at(0)->getName().text8(), "b");
    EXPECT_EQ(unsorted.at(0)->getInt(), 3);
    EXPECT_EQ(unsorted.indexOf("a"), 1);
}

//------------------------------------------------------------------------------------------------
// Stored form
//------------------------------------------------------------------------------------------------

Bytes entry(const char* name, std::initializer_list<uint8> flagsAndValue) {
    Bytes bytes;
    putText8(bytes, name);
    put(bytes, flagsAndValue);
    return bytes;
}

Bytes listBytes(int32 count, std::initializer_list<Bytes> entries) {
    Bytes bytes;
    putU32(bytes, static_cast<uint32>(count));
    for (const auto& e : entries)
        bytes.insert(bytes.end(), e.begin(), e.end());
    return bytes;
}

TEST(AttributesListStoredFormTest, ReadsEntriesAndWritesThemBack) {
    Bytes bytes = listBytes(2, {entry("a", {0x01, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0}),
                                entry("b", {0x04, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F})}); // 1.5
    MemoryStreamer in(bytes);
    TestArchive reader(in, false);
    List list;
    list.setInt("old", 1);
    ASSERT_TRUE(list.read(reader));
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.find("a")->getInt(), 7);
    EXPECT_EQ(list.find("b")->getFloat(), 1.5);

    MemoryStreamer out;
    TestArchive writer(out, true);
    ASSERT_TRUE(list.write(writer));
    EXPECT_EQ(out.data, bytes);
}

TEST(AttributesListStoredFormTest, WriteLeavesOutExcludedAndMemberEntries) {
    int target = 0;
    List list;
    list.setInt("x", 1, V::kOptionNoExport);
    list.setMember("m", &target);
    list.setInt("y", 2);
    MemoryStreamer out;
    TestArchive writer(out, true);
    ASSERT_TRUE(list.write(writer));
    EXPECT_EQ(out.data, listBytes(1, {entry("y", {0x01, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0})}));

    list.setString8("borrowed", "b", true); // has no stored form: the write fails
    MemoryStreamer out2;
    TestArchive writer2(out2, true);
    EXPECT_FALSE(list.write(writer2));

    List none;
    MemoryStreamer out3;
    TestArchive writer3(out3, true);
    ASSERT_TRUE(none.write(writer3));
    EXPECT_EQ(out3.data, (Bytes{0, 0, 0, 0}));
}

TEST(AttributesListStoredFormTest, CountOfZeroOrLessKeepsTheList) {
    for (int32 count : {0, -5}) {
        Bytes bytes = listBytes(count, {});
        MemoryStreamer in(bytes);
        TestArchive reader(in, false);
        List list;
        list.setInt("kept", 1);
        EXPECT_TRUE(list.read(reader));
        EXPECT_EQ(list.count(), 1);
    }
    MemoryStreamer empty;
    TestArchive reader(empty, false);
    List list;
    list.setInt("kept", 1);
    EXPECT_TRUE(list.read(reader)); // an unreadable count counts as 0
    EXPECT_EQ(list.count(), 1);
}

TEST(AttributesListStoredFormTest, BadEntriesAreSkippedUnlessFatal) {
    Bytes unknownClass;
    putText8(unknownClass, "obj");
    put(unknownClass, {0x22, 0x00});
    putText8(unknownClass, "NoSuchClass");
    Bytes bytes = listBytes(3, {entry("a", {0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0}), unknownClass,
                                entry("c", {0x01, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0})});
    MemoryStreamer in(bytes);
    TestArchive reader(in, false);
    List list;
    EXPECT_TRUE(list.read(reader));
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(reader.getArchiveStatus(), 0); // reset after the skipped entry
}

TEST(AttributesListStoredFormTest, UnreadableFlagsOrAFailedStreamEndTheRead) {
    Bytes noKind = listBytes(3, {entry("a", {0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0}), entry("b", {0x00, 0x00}),
                                 entry("c", {0x01, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0})});
    MemoryStreamer in(noKind);
    TestArchive reader(in, false);
    List list;
    EXPECT_FALSE(list.read(reader));
    EXPECT_EQ(namesOf(list), std::vector<std::string>{"a"});
    EXPECT_EQ(reader.getArchiveStatus(), -97);

    // A huge count over a few bytes: no entry beyond the bytes, no allocation by the count.
    Bytes huge = listBytes(0x7FFFFFFF, {entry("a", {0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0})});
    MemoryStreamer in2(huge);
    TestArchive reader2(in2, false);
    List list2;
    EXPECT_FALSE(list2.read(reader2));
    EXPECT_EQ(list2.count(), 1);
    EXPECT_EQ(in2.position, static_cast<int64>(huge.size()));
    EXPECT_EQ(reader2.getArchiveStatus(), -100);
}

} // namespace
} // namespace Korvane
