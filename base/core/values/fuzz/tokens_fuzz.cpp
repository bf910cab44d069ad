// Tokens of outside text: the first bytes choose the delimiter set, the rest is the source, both as UTF-16
// units. Every token is non-empty, holds no delimiter, and the tokens with the delimiters between them
// cover the source in order; the walk ends.
#include "base/core/values/cmtokens.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Korvane;

namespace {

std::vector<char16> units(const uint8_t* data, size_t size) {
    std::vector<char16> text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16 unit = static_cast<char16>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    text.push_back(0);
    return text;
}

bool isDelimiter(char16 unit, const std::vector<char16>& delimiters) {
    for (char16 d : delimiters)
        if (d && d == unit) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t delimiterBytes = std::min<size_t>(size - 1, (data[0] % 4) * 2);
    const std::vector<char16> delimiters = units(data + 1, delimiterBytes);
    const std::vector<char16> source = units(data + 1 + delimiterBytes, size - 1 - delimiterBytes);

    CmTokens tokens(source.data());
    size_t covered = 0;
    const size_t length = source.size() - 1;
    for (size_t step = 0; step <= length + 1; ++step) {
        const char16* token = tokens.nextToken(delimiters.data());
        size_t tokenLength = 0;
        while (token[tokenLength])
            ++tokenLength;
        if (tokenLength == 0) {
            // Only delimiters were left.
            for (size_t i = covered; i < length; ++i)
                if (!isDelimiter(source[i], delimiters)) std::abort();
            return 0;
        }
        // Delimiters were skipped, then the token stands in the source as given.
        while (covered < length && isDelimiter(source[covered], delimiters))
            ++covered;
        if (covered + tokenLength > length) std::abort();
        if (std::memcmp(source.data() + covered, token, tokenLength * sizeof(char16)) != 0) std::abort();
        for (size_t i = 0; i < tokenLength; ++i)
            if (isDelimiter(token[i], delimiters)) std::abort();
        covered += tokenLength;
    }
    std::abort(); // the walk must end
}
