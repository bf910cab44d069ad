// Helpers shared by the text tests.
#pragma once

#include "base/core/text/constring.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane::TextTest {

// The text as stored, without converting; also checks the width and that the buffer is terminated at
// the length.
inline std::string raw8(const ConstString& s) {
    EXPECT_FALSE(s.isWide());
    if (!s.rawBuffer()) return {};
    auto text = static_cast<const char8*>(s.rawBuffer());
    EXPECT_EQ(text[s.length()], 0);
    return std::string(text, s.length());
}

inline std::u16string raw16(const ConstString& s) {
    EXPECT_TRUE(s.isWide());
    if (!s.rawBuffer()) return {};
    auto text = static_cast<const char16*>(s.rawBuffer());
    EXPECT_EQ(text[s.length()], 0);
    return std::u16string(text, s.length());
}

// The 16-bit units of a wide text, read one by one (an 8-bit text gives zeros).
inline std::u16string u16(const ConstString& s) {
    std::u16string result;
    for (uint32 i = 0; i < s.length(); ++i)
        result.push_back(s.getChar16(i));
    return result;
}

// An ASCII text as 16-bit text.
inline std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace Korvane::TextTest
