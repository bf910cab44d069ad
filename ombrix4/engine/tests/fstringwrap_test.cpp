// The engine's string type is an FString: same text behaviour, destroyed through the base.
#include "ombrix4/engine/fstringwrap.h"

#include <gtest/gtest.h>

#include <memory>

namespace Ombrix {
namespace {

TEST(EngineStringWrap, BehavesAsFString) {
    std::unique_ptr<Korvane::ConstString> owned(new FStringWrap(u"Cutoff"));
    auto& s = static_cast<FStringWrap&>(*owned);
    s.appendFrom8(" Hz");
    EXPECT_EQ(s.length(), 9u);
    EXPECT_STREQ(s.text8(), "Cutoff Hz");
    EXPECT_FALSE(s.isWide());
}

} // namespace
} // namespace Ombrix
