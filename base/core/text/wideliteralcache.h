// Process-wide cache of 16-bit copies of the program's 8-bit literals, so that a literal can be passed
// wherever a 16-bit text is expected. A copy is made once per literal address and kept until exit.
#pragma once

#include "base/core/object/ftypes.h"

#include <map>
#include <memory>
#include <mutex>

namespace Korvane {

class WideLiteralCache {
public:
    WideLiteralCache() = default;
    WideLiteralCache(const WideLiteralCache&) = delete;
    WideLiteralCache& operator=(const WideLiteralCache&) = delete;

private:
    friend const char16* toWideLiteral(WideLiteralCache& cache, const char8* literal);
    friend char16 toWideCharLiteral(WideLiteralCache& cache, char8 c);

    std::mutex lock;
    // Keyed by the literal's address, not its text.
    std::map<const char8*, std::unique_ptr<char16[]>> literals;
    std::map<char8, char16> characters;
};

// The cache, created on first use and cleaned up at process exit.
WideLiteralCache& wideLiteralCache();

// The 16-bit copy of a zero-terminated literal of the program image; owned by the cache.
const char16* toWideLiteral(WideLiteralCache& cache, const char8* literal);

// The 16-bit form of an 8-bit character.
char16 toWideCharLiteral(WideLiteralCache& cache, char8 c);

} // namespace Korvane
