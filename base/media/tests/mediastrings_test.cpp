// The media library's string types are FStrings: same text behaviour, destroyed through the base.
#include "base/media/fmediastring.h"
#include "base/platform/paths/ffullpathstring.h"

#include <gtest/gtest.h>

#include <memory>

namespace Korvane {
namespace {

template <typename S> void checkBehavesAsFString() {
    std::unique_ptr<ConstString> owned(new S("Take 1"));
    auto& s = static_cast<S&>(*owned);
    s.appendFromWide(u" \u20AC"); // widens in place like any String
    EXPECT_TRUE(s.isWide());
    EXPECT_EQ(s.length(), 8u);
    EXPECT_STREQ(s.text8(), "Take 1 \x80"); // and narrows back to Windows-1252
    S copy(s);
    EXPECT_EQ(copy.length(), s.length());
}

TEST(MediaStrings, BehaveAsFString) {
    checkBehavesAsFString<FFullPathString>();
    checkBehavesAsFString<KrMedia::FMediaString>();
}

} // namespace
} // namespace Korvane
