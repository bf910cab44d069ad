#include "base/core/object/fuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace Korvane {
namespace {

std::string toHex(const FUID& id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (char8 c : id.toTUID()) {
        auto byte = static_cast<uint8>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

FUID fromHexBytes(const std::string& hex) {
    char8 bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<char8>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return FUID(bytes);
}

std::string plainText(const FUID& id) {
    char8 buffer[FUID::kStringSize];
    id.toString(buffer);
    return buffer;
}

std::string bracedText(const FUID& id) {
    char8 buffer[FUID::kBracedStringSize];
    id.toBracedString(buffer);
    return buffer;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const FUID kExample(0x00000001, 0x00020003, 0x04050607, 0x08090A0B);

TEST(ObjectFUID, FourWordsMapToGuidLayoutAndTextForms) {
    EXPECT_EQ(toHex(kExample), "01000000020003000405060708090A0B");
    EXPECT_EQ(bracedText(kExample), "{00000001-0002-0003-0405-060708090A0B}");
    EXPECT_EQ(plainText(kExample), "00000001000200030405060708090A0B");

    uint32 w1 = 0, w2 = 0, w3 = 0, w4 = 0;
    kExample.toWords(w1, w2, w3, w4);
    EXPECT_EQ(w1, 0x00000001u);
    EXPECT_EQ(w2, 0x00020003u);
    EXPECT_EQ(w3, 0x04050607u);
    EXPECT_EQ(w4, 0x08090A0Bu);

    // Words with every byte distinct and high bits set survive the round trip through bytes.
    FUID id;
    id.setWords(0xF1E2D3C4, 0xB5A69788, 0x796A5B4C, 0x3D2E1F00);
    EXPECT_EQ(toHex(id), "C4D3E2F1A6B58897796A5B4C3D2E1F00");
    EXPECT_EQ(id.getWord1(), 0xF1E2D3C4u);
    EXPECT_EQ(id.getWord2(), 0xB5A69788u);
    EXPECT_EQ(id.getWord3(), 0x796A5B4Cu);
    EXPECT_EQ(id.getWord4(), 0x3D2E1F00u);
}

TEST(ObjectFUID, PrintDeclarationStyles) {
    struct Case {
        int32 style;
        const char* expected;
    };
    const Case cases[] = {
        {0, "INLINE_UID (0x00000001, 0x00020003, 0x04050607, 0x08090A0B)"},
        {1, "DECLARE_UID (0x00000001, 0x00020003, 0x04050607, 0x08090A0B)"},
        {2, "FUID (0x00000001, 0x00020003, 0x04050607, 0x08090A0B)"},
        {3, "DECLARE_CLASS_IID (Interface, 0x00000001, 0x00020003, 0x04050607, 0x08090A0B)"},
        {-1, "DECLARE_CLASS_IID (Interface, 0x00000001, 0x00020003, 0x04050607, 0x08090A0B)"},
    };
    for (const Case& c : cases) {
        char8 buffer[FUID::kDeclarationSize];
        kExample.printDeclaration(buffer, c.style);
        EXPECT_STREQ(buffer, c.expected) << "style " << c.style;
    }
    // The longest line fits the declared buffer size.
    FUID all(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    char8 buffer[FUID::kDeclarationSize];
    all.printDeclaration(buffer, 3);
    EXPECT_STREQ(buffer, "DECLARE_CLASS_IID (Interface, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)");
}

TEST(ObjectFUID, PrintDeclarationWithoutBufferGoesToDebugOutput) {
    testing::internal::CaptureStderr();
    kExample.printDeclaration(nullptr, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DECLARE_UID (0x00000001, 0x00020003, 0x04050607, 0x08090A0B)\n");
}

TEST(ObjectFUID, MatchesPythonUuidFixture) {
    std::ifstream in(KR_TEST_DATA_DIR "/object/tests/data/fuid_fixture.txt");
    ASSERT_TRUE(in.is_open());
    std::string braced, plain, bytesLe;
    int lines = 0;
    while (in >> braced >> plain >> bytesLe) {
        ++lines;
        SCOPED_TRACE(braced);
        FUID fromBytes = fromHexBytes(bytesLe);
        EXPECT_EQ(bracedText(fromBytes), braced);
        EXPECT_EQ(plainText(fromBytes), plain);

        for (const std::string& text : {plain, lower(plain)}) {
            FUID parsed;
            ASSERT_TRUE(parsed.fromString(text.c_str()));
            EXPECT_EQ(toHex(parsed), bytesLe);
        }
        for (const std::string& text : {braced, lower(braced)}) {
            FUID parsed;
            ASSERT_TRUE(parsed.fromBracedString(text.c_str()));
            EXPECT_EQ(toHex(parsed), bytesLe);
        }
    }
    EXPECT_GE(lines, 10);
}

TEST(ObjectFUID, GeneratedIdentifiersRoundTripThroughText) {
    for (int i = 0; i < 20; ++i) {
        FUID id;
        ASSERT_TRUE(id.generate());
        EXPECT_TRUE(id.isValid());
        FUID plain, braced;
        ASSERT_TRUE(plain.fromString(plainText(id).c_str()));
        ASSERT_TRUE(braced.fromBracedString(bracedText(id).c_str()));
        EXPECT_EQ(plain, id);
        EXPECT_EQ(braced, id);
    }
    FUID a, b;
    ASSERT_TRUE(a.generate());
    ASSERT_TRUE(b.generate());
    EXPECT_TRUE(a.notEquals(b));
}

TEST(ObjectFUID, MalformedPlainTextIsRefusedAndLeavesIdentifierUntouched) {
    const std::string good = "00000001000200030405060708090A0B";
    std::vector<std::string> bad = {
        "",
        good.substr(0, 31),
        good + "0",
        "{00000001-0002-0003-0405-060708090A0B}",
        " 0000001000200030405060708090A0B",
        "0x000001000200030405060708090A0B",
        "0000000100020003040506070809 A0B",
    };
    // A non-hexadecimal character in each group: Data1, Data2, Data3, and the first and last Data4 pairs.
    for (int at : {0, 7, 8, 11, 12, 15, 16, 17, 30, 31}) {
        std::string text = good;
        text[at] = 'G';
        bad.push_back(text);
    }
    const FUID original(0xDEADBEEF, 0x12345678, 0x9ABCDEF0, 0x0F1E2D3C);
    for (const std::string& text : bad) {
        FUID id = original;
        EXPECT_FALSE(id.fromString(text.c_str())) << '"' << text << '"';
        EXPECT_EQ(id, original) << '"' << text << '"';
    }
    FUID id = original;
    EXPECT_FALSE(id.fromString(nullptr));
    EXPECT_EQ(id, original);
}

TEST(ObjectFUID, MalformedBracedTextIsRefusedAndLeavesIdentifierUntouched) {
    const std::string good = "{00000001-0002-0003-0405-060708090A0B}";
    std::vector<std::string> bad = {
        "",
        good.substr(0, 37),
        good + "}",
        "00000001000200030405060708090A0B",
        "(00000001-0002-0003-0405-060708090A0B)",
    };
    // Braces and dashes in place are required.
    for (int at : {0, 9, 14, 19, 24, 37}) {
        std::string text = good;
        text[at] = 'x';
        bad.push_back(text);
    }
    // A non-hexadecimal character in each field.
    for (int at : {1, 8, 10, 13, 15, 18, 20, 23, 25, 36}) {
        std::string text = good;
        text[at] = 'z';
        bad.push_back(text);
    }
    const FUID original(0xDEADBEEF, 0x12345678, 0x9ABCDEF0, 0x0F1E2D3C);
    for (const std::string& text : bad) {
        FUID id = original;
        EXPECT_FALSE(id.fromBracedString(text.c_str())) << '"' << text << '"';
        EXPECT_EQ(id, original) << '"' << text << '"';
    }
    FUID id = original;
    EXPECT_FALSE(id.fromBracedString(nullptr));
    EXPECT_EQ(id, original);
}

TEST(ObjectFUID, ValidityAndEquality) {
    EXPECT_FALSE(FUID().isValid());
    EXPECT_FALSE(FUID(nullptr).isValid());
    for (int at = 0; at < 16; ++at) {
        char8 bytes[16] = {};
        bytes[at] = 1;
        FUID id(bytes);
        EXPECT_TRUE(id.isValid()) << "byte " << at;
        EXPECT_TRUE(id.notEquals(FUID()));
        EXPECT_FALSE(id.equals(FUID()));
    }
    FUID copy(kExample);
    EXPECT_TRUE(copy.equals(kExample));
    EXPECT_FALSE(copy.notEquals(kExample));
    EXPECT_TRUE(iidEqual(copy.toTUID(), kExample.toTUID()));
    EXPECT_FALSE(iidEqual(copy.toTUID(), nullptr));
}

TEST(ObjectFUID, BytesInAndOut) {
    char8 out[16] = {};
    kExample.copyBytesTo(out);
    EXPECT_EQ(FUID(out), kExample);
    kExample.copyBytesTo(nullptr); // writes nothing

    FUID id = kExample;
    id.setBytes(nullptr);
    EXPECT_FALSE(id.isValid());
    id.setBytes(out);
    EXPECT_EQ(id, kExample);

    kExample.toString(nullptr); // null buffers write nothing
    kExample.toBracedString(nullptr);
}

} // namespace
} // namespace Korvane
