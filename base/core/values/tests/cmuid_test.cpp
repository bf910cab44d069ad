#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmuid.h"
#include "base/core/values/tests/valuestesthelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using namespace ValuesTest;

struct UidForm {
    uint32 words[4];
    std::string fuidText;
    std::string memoryDigits;
};

// data/uid_forms.txt, made with Python's uuid module (make_uid_forms.py).
std::vector<UidForm> uidForms() {
    std::ifstream file(KR_TEST_DATA_DIR "/values/tests/data/uid_forms.txt");
    EXPECT_TRUE(file.is_open());
    std::vector<UidForm> forms;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        UidForm form{};
        for (uint32& word : form.words) {
            std::string hex;
            in >> hex;
            word = static_cast<uint32>(std::stoul(hex, nullptr, 16));
        }
        in >> form.fuidText >> form.memoryDigits;
        forms.push_back(form);
    }
    EXPECT_GE(forms.size(), 5u);
    return forms;
}

std::string digitsOf(const FUID& id) {
    static const char* kHex = "0123456789ABCDEF";
    std::string digits;
    for (char8 byte : id.toTUID()) {
        digits.push_back(kHex[static_cast<uint8>(byte) >> 4]);
        digits.push_back(kHex[static_cast<uint8>(byte) & 15]);
    }
    return digits;
}

TEST(ValuesUID, ClassAndConstructors) {
    IPtr<FObject> made(ClassFactory::instance()->createInstanceByName("CmUID"), false);
    ASSERT_NE(made.get(), nullptr);
    ASSERT_TRUE(made->isA("CmUID"));
    EXPECT_FALSE(static_cast<CmUID*>(made.get())->getUID().isValid());

    const char8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CmUID fromBytes(bytes);
    EXPECT_EQ(digitsOf(fromBytes.getUID()), "0102030405060708090A0B0C0D0E0F10");
    EXPECT_FALSE(CmUID(static_cast<const char8*>(nullptr)).getUID().isValid());
    CmUID copy(fromBytes);
    EXPECT_EQ(copy.getUID(), fromBytes.getUID());
    IPtr<CmObject> cloned(fromBytes.clone(), false);
    ASSERT_TRUE(cloned->isA("CmUID"));
    EXPECT_EQ(static_cast<CmUID*>(cloned.get())->getUID(), fromBytes.getUID());
}

TEST(ValuesUID, TextAndArchiveFormsAgreeWithPythonsUuid) {
    for (const UidForm& form : uidForms()) {
        SCOPED_TRACE(form.fuidText);
        CmUID id(form.words[0], form.words[1], form.words[2], form.words[3]);
        EXPECT_EQ(digitsOf(id.getUID()), form.memoryDigits);

        String text("previous");
        EXPECT_EQ(&id.toString(text), &text);
        EXPECT_TRUE(text.equals8(form.fuidText.c_str()));

        // Archive form: the memory-order digits as an 8-bit record.
        FMemoryStream out;
        StreamOnlyArchive writer(&out, true);
        ASSERT_TRUE(id.write(writer));
        Bytes expected = textRecord(form.memoryDigits.c_str());
        EXPECT_EQ(contentOf(out), expected);

        ByteSource source(expected);
        CmUID read(0xDEAD, 0, 0, 0xBEEF);
        ASSERT_TRUE(read.read(source.archive));
        EXPECT_EQ(read.getUID(), id.getUID());
    }
}

TEST(ValuesUID, AttributeFormIsTheFuidText) {
    for (const UidForm& form : uidForms()) {
        SCOPED_TRACE(form.fuidText);
        CmUID id(form.words[0], form.words[1], form.words[2], form.words[3]);
        IPtr<FAttributes> attributes(new FAttributes, false);
        ASSERT_TRUE(id.storeAttributes(*attributes));
        const char16* stored = attributes->getString16("GUID");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::u16string(stored), std::u16string(form.fuidText.begin(), form.fuidText.end()));

        CmUID back(7, 7, 7, 7);
        ASSERT_TRUE(back.restoreAttributes(*attributes));
        EXPECT_EQ(back.getUID(), id.getUID());
    }

    IPtr<FAttributes> attributes(new FAttributes, false);
    const FUID kept(7, 7, 7, 7);
    CmUID id(7, 7, 7, 7);
    EXPECT_FALSE(id.restoreAttributes(*attributes)); // missing
    for (const char* text : {"0000000102030405060708090A0B0C0", "0000000102030405060708090A0B0C0D0",
                             "0000000102030405060708090A0B0C0G", "{00000001-0203-0405-0607-08090A0B0C0D}"}) {
        SCOPED_TRACE(text);
        attributes->setString8("GUID", text);
        EXPECT_FALSE(id.restoreAttributes(*attributes));
        EXPECT_EQ(id.getUID(), kept);
    }
    // Lower-case digits and an 8-bit text are accepted.
    attributes->setString8("GUID", "0000000102030405060708090a0b0c0d");
    EXPECT_TRUE(id.restoreAttributes(*attributes));
    EXPECT_EQ(id.getUID(), FUID(1, 0x02030405, 0x06070809, 0x0A0B0C0D));
}

TEST(ValuesUID, ReadTakesPairsOfCharactersInMemoryOrder) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* digits; // expected identifier, memory order
    };
    const Case cases[] = {
        {"lowerCase", textRecord("0a0b0c0d0e0f00000000000000000000"), "0A0B0C0D0E0F00000000000000000000"},
        {"otherCharactersCountAsZero", textRecord("zG1x-000000000000000000000000000"),
         "00100000000000000000000000000000"},
        {"shortTextKeepsTheRest", textRecord("ABCDE"), "ABCD1111222222223333333344444444"},
        {"longTextUsesSixteenPairs", textRecord("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF1234"),
         "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
        {"emptyRecordChangesNothing", record(0, {}), "11111111222222223333333344444444"},
        {"wideRecord", record(8, {0x41, 0x42, 0x43, 0x44, 0, 0xEF, 0xBB, 0xBF}), "ABCD1111222222223333333344444444"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteSource source(c.bytes);
        CmUID id;
        const char8 bytes[16] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22,
                                 0x33, 0x33, 0x33, 0x33, 0x44, 0x44, 0x44, 0x44};
        id.setUID(FUID(bytes));
        ASSERT_TRUE(id.read(source.archive));
        EXPECT_EQ(digitsOf(id.getUID()), c.digits);
    }
}

TEST(ValuesUID, UnreadableRecordsFailAndKeepTheIdentifier) {
    const Bytes cases[] = {{}, {0x21, 0x00}, record(33, asciiBytes("0102", false)), record(60000, {})};
    for (const Bytes& bytes : cases) {
        ByteSource source(bytes);
        CmUID id(1, 2, 3, 4);
        EXPECT_FALSE(id.read(source.archive));
        EXPECT_EQ(id.getUID(), FUID(1, 2, 3, 4));
    }
}

TEST(ValuesUID, EqualByBytesButOrderedAndHashedByAddress) {
    CmUID a(1, 2, 3, 4), b(1, 2, 3, 4), c(1, 2, 3, 5);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_FALSE(a.equals(nullptr));
    IPtr<CmObject> other(new CmObject, false);
    EXPECT_FALSE(a.equals(other));

    EXPECT_NE(a.compare(&b), 0);
    EXPECT_EQ(a.compare(&b), -b.compare(&a));
    auto addressHash = [](const CmObject& o, uint32 size) {
        return static_cast<uint32>((reinterpret_cast<std::uintptr_t>(&o) >> 4) % size);
    };
    EXPECT_EQ(a.hash(1009), addressHash(a, 1009));
    EXPECT_EQ(b.hash(1009), addressHash(b, 1009));
}

} // namespace
} // namespace Korvane
