#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/text/stringobject.h"
#include "base/core/text/tests/texttesthelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace Korvane {
namespace {

using TextTest::raw16;
using TextTest::raw8;

using TestSupport::refCountOf;

template <class I> I* query(FUnknown* object) {
    void* answer = nullptr;
    return object->queryInterface(I::iid.toTUID(), &answer) == kResultOk ? static_cast<I*>(answer) : nullptr;
}

TEST(TextStringObject, StartsAsAnEmptyWideTextAndNamesItsClass) {
    IPtr<StringObject> object(new StringObject, false);
    EXPECT_TRUE(object->isWide());
    EXPECT_TRUE(object->isEmpty());
    EXPECT_STREQ(object->className(), "StringObject");
    EXPECT_TRUE(object->isTypeOf("StringObject", false));
    EXPECT_FALSE(object->isTypeOf("FObject", false));
    EXPECT_TRUE(object->isTypeOf("FObject", true));
    EXPECT_FALSE(object->isTypeOf("String", true));
}

TEST(TextStringObject, InterfaceQueriesAnswerTheObjectsPartsWithAReference) {
    IPtr<StringObject> object(new StringObject, false);
    FObject* base = object.get();

    IStringResult* result = query<IStringResult>(base);
    ASSERT_EQ(result, static_cast<IStringResult*>(object.get()));
    EXPECT_EQ(refCountOf(base), 2u);

    // From the result part to the IString part of the same object.
    IString* string = query<IString>(result);
    ASSERT_EQ(string, static_cast<IString*>(object.get()));
    EXPECT_EQ(refCountOf(base), 3u);
    EXPECT_EQ(query<FObject>(string), base);
    EXPECT_EQ(query<IStringResult>(string), result);
    EXPECT_EQ(refCountOf(base), 5u);
    for (int i = 0; i < 4; ++i)
        string->release();
    EXPECT_EQ(refCountOf(base), 1u);

    void* answer = reinterpret_cast<void*>(1);
    static constexpr FUID kOther{1, 2, 3, 4};
    EXPECT_EQ(string->queryInterface(kOther.toTUID(), &answer), kNoInterface);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(refCountOf(base), 1u);
}

TEST(TextStringObject, AssignmentsThroughTheInterfaces) {
    IPtr<StringObject> object(new StringObject, false);
    IStringResult* result = object.get();
    IString* string = object.get();

    result->assign8("abc");
    EXPECT_FALSE(string->isWide());
    EXPECT_EQ(raw8(*object), "abc");

    string->assignWide(u"\u00E9t\u00E9");
    EXPECT_TRUE(string->isWide());
    // Read as 8-bit text: converted in place to the ANSI code page.
    EXPECT_STREQ(string->text8(), "\xE9t\xE9");
    EXPECT_FALSE(string->isWide());
    EXPECT_EQ(std::u16string(string->text16()), u"\u00E9t\u00E9");
    EXPECT_TRUE(string->isWide());

    string->assign8("x");
    EXPECT_STREQ(string->text8(), "x");
}

TEST(TextStringObject, NullTextsLeaveTheEmptyTextOfThatWidth) {
    IPtr<StringObject> object(new StringObject, false);
    IString* string = object.get();
    struct Case {
        void (*assign)(IString*);
        bool wide;
    };
    const Case cases[] = {
        {[](IString* s) { s->assign8(nullptr); }, false},
        {[](IString* s) { s->assignWide(nullptr); }, true},
        {[](IString* s) { s->adoptBuffer(nullptr, false); }, false},
        {[](IString* s) { s->adoptBuffer(nullptr, true); }, true},
    };
    for (const Case& c : cases) {
        string->assign8("not empty");
        c.assign(string);
        EXPECT_TRUE(object->isEmpty());
        EXPECT_EQ(string->isWide(), c.wide);
    }
}

TEST(TextStringObject, AdoptBufferCopiesTheCallersBlock) {
    IPtr<StringObject> object(new StringObject, false);
    IString* string = object.get();

    auto* block8 = static_cast<char8*>(std::malloc(4));
    std::memcpy(block8, "abc", 4);
    string->adoptBuffer(block8, false);
    EXPECT_EQ(raw8(*object), "abc");
    EXPECT_NE(object->rawBuffer(), block8);
    EXPECT_STREQ(block8, "abc");
    std::free(block8); // still the caller's

    auto* block16 = static_cast<char16*>(std::malloc(3 * sizeof(char16)));
    std::memcpy(block16, u"\u00E9z", 3 * sizeof(char16));
    string->adoptBuffer(block16, true);
    EXPECT_EQ(raw16(*object), u"\u00E9z");
    EXPECT_NE(object->rawBuffer(), block16);
    std::free(block16);
}

} // namespace
} // namespace Korvane
