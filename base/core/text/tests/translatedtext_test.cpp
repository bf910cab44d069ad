#include "base/core/text/translatedtext.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

TEST(TranslatedText, KeyStandsForItselfAndIsKeptInTheConstant) {
    TranslatableText text{u"VM3 Audio File"};
    const char16* first = getTranslatedText(text);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"VM3 Audio File");
    EXPECT_EQ(text.translation, first);
    // Answered from the constant from then on, under either name.
    EXPECT_EQ(translatedText(text), first);
    EXPECT_EQ(translateText(u"Cancel"), std::u16string(u"Cancel"));
    EXPECT_EQ(translateText(nullptr), nullptr);
}

TEST(TranslatedText, EmptyOrMissingKeyGivesTheSharedEmptyText) {
    TranslatableText empty{u""};
    TranslatableText none{};
    const char16* a = getTranslatedText(empty);
    const char16* b = getTranslatedText(none);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(none.translation, b);
}

} // namespace
} // namespace Korvane
