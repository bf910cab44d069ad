// The wide literal cache. Literals are widened byte by byte with sign extension; the literals used
// with it are plain ASCII. Any thread may use the cache, so its maps are guarded by one lock.
#include "base/core/text/wideliteralcache.h"

#include <cstring>

namespace Korvane {

namespace {
const char16 kEmpty16[1] = {0};

inline char16 widenLiteralChar(char8 c) {
    return static_cast<char16>(static_cast<int16>(static_cast<int8>(c)));
}
} // namespace

WideLiteralCache& wideLiteralCache() {
    // Made on first use; its destructor at process exit frees every copy.
    static WideLiteralCache cache;
    return cache;
}

const char16* toWideLiteral(WideLiteralCache& cache, const char8* literal) {
    if (!literal) return kEmpty16;
    std::lock_guard<std::mutex> guard(cache.lock);
    auto found = cache.literals.find(literal);
    if (found != cache.literals.end()) return found->second.get();
    size_t n = std::strlen(literal);
    auto copy = std::make_unique<char16[]>(n + 1);
    for (size_t i = 0; i < n; ++i)
        copy[i] = widenLiteralChar(literal[i]);
    copy[n] = 0;
    return cache.literals.emplace(literal, std::move(copy)).first->second.get();
}

char16 toWideCharLiteral(WideLiteralCache& cache, char8 c) {
    std::lock_guard<std::mutex> guard(cache.lock);
    auto found = cache.characters.find(c);
    if (found != cache.characters.end()) return found->second;
    char16 unit = widenLiteralChar(c);
    cache.characters.emplace(c, unit);
    return unit;
}

} // namespace Korvane
