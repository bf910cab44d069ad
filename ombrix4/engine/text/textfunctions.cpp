#include "ombrix4/engine/text/textfunctions.h"

#include <cstdint>
#include <string>

namespace Ombrix {

using Korvane::char16;
using Korvane::ConstString;
using Korvane::int32;
using Korvane::String;

namespace {

std::u16string charsOf(const ConstString& text, bool lower) {
    std::u16string chars;
    const Korvane::uint32 length = text.length();
    chars.reserve(length);
    for (Korvane::uint32 i = 0; i < length; ++i) {
        const char16 c = text.charAt(i);
        chars.push_back(lower ? ConstString::toLowerWide(c) : c);
    }
    return chars;
}

String stringOf(const std::u16string& chars) {
    return String(chars.c_str(), static_cast<int32>(chars.size()));
}

int32 indexIn(const char16* set, char16 c) {
    if (!set) return -1;
    for (int32 k = 0; set[k]; ++k)
        if (set[k] == c) return k;
    return -1;
}

int32 lengthOf(const char16* text) {
    int32 n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

} // namespace

String escapeText(const ConstString& source, char16 escapeChar, const char16* specials, const char16* replacements) {
    const std::u16string chars = charsOf(source, false);
    const int32 replacementCount = lengthOf(replacements);
    std::u16string result;
    for (char16 c : chars) {
        const int32 k = indexIn(specials, c);
        if (k >= 0 && k < replacementCount) {
            result.push_back(escapeChar);
            result.push_back(replacements[k]);
        } else {
            result.push_back(c);
        }
    }
    return stringOf(result);
}

String unescapeText(const ConstString& source, char16 escapeChar, const char16* specials, const char16* replacements) {
    const std::u16string chars = charsOf(source, false);
    const int32 specialCount = lengthOf(specials);
    std::u16string result;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == escapeChar && i + 1 < chars.size()) {
            const int32 k = indexIn(replacements, chars[i + 1]);
            if (k >= 0 && k < specialCount) {
                result.push_back(specials[k]);
                ++i;
                continue;
            }
        }
        result.push_back(chars[i]);
    }
    return stringOf(result);
}

int32 findLongestCommonPart(const ConstString& text, const ConstString& other, bool caseSensitive, String* outPart,
                            int32* outLength, int32* outPositionInOther) {
    const std::u16string a = charsOf(text, !caseSensitive);
    const std::u16string b = charsOf(other, !caseSensitive);
    size_t bestLength = 0, bestA = 0, bestB = 0;
    for (size_t i = 0; i < a.size() && a.size() - i > bestLength; ++i) {
        for (size_t j = 0; j < b.size() && b.size() - j > bestLength; ++j) {
            size_t n = 0;
            while (i + n < a.size() && j + n < b.size() && a[i + n] == b[j + n])
                ++n;
            if (n > bestLength) {
                bestLength = n;
                bestA = i;
                bestB = j;
            }
        }
    }
    if (bestLength == 0) return -1;
    if (outPart) {
        String part;
        text.extract(part, static_cast<Korvane::uint32>(bestA), static_cast<int32>(bestLength));
        *outPart = part;
    }
    if (outLength) *outLength = static_cast<int32>(bestLength);
    if (outPositionInOther) *outPositionInOther = static_cast<int32>(bestB);
    return static_cast<int32>(bestA);
}

int32 findWildcard(const ConstString& text, const ConstString& pattern, int32 mode, int32* outLength) {
    const bool lower = mode == 1;
    const std::u16string t = charsOf(text, lower);
    const std::u16string p = charsOf(pattern, lower);
    if (p.empty()) {
        if (outLength) *outLength = 0;
        return 0;
    }
    size_t position = 0;
    size_t start = 0;
    size_t end = 0;
    bool first = true;
    size_t partStart = 0;
    while (partStart <= p.size()) {
        size_t star = p.find(u'*', partStart);
        if (star == std::u16string::npos) star = p.size();
        if (star > partStart) {
            const size_t found = t.find(p.substr(partStart, star - partStart), position);
            if (found == std::u16string::npos) return -1;
            if (first) start = found;
            position = found + (star - partStart);
            end = position;
        }
        if (first && star == 0) start = 0; // the pattern begins with "*"
        first = false;
        partStart = star + 1;
    }
    if (p.back() == u'*') end = t.size();
    if (outLength) *outLength = static_cast<int32>(end - start);
    return static_cast<int32>(start);
}

Korvane::int64 absoluteValue64(Korvane::int64 value) {
    if (value >= 0 || value == INT64_MIN) return value;
    return -value;
}

} // namespace Ombrix
