// The wildcard matcher of name filters. The first byte holds flags (bit 0: case-sensitive, bit 1: the texts
// come as UTF-16 units of two bytes, else one byte per character, bit 2: the pattern arrives as the stored
// record of a pattern object); the rest is the pattern, a zero, and the text to match. A stored record is
// preceded by its length in one byte instead of ending at a zero.
// - The match agrees with a plain step-by-step reading of the pattern language (memoised here).
// - A text whose special characters are escaped, used as the pattern, matches the text itself.
// - A pattern written to an archive and to attributes and read back is the same (the archive's UTF-8 turns a
//   lone surrogate into U+FFFD) and matches the same.
// - A damaged record leaves the object as it was.
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmregularexpression.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxPattern = 64;
constexpr size_t kMaxText = 256;

// An archive that carries only its stream: enough for an object's own read and write of its fields.
class StreamArchive : public FObjectArchive {
public:
    StreamArchive(FMemoryStream* stream, bool writing) : FObjectArchive(stream, writing), memory(stream) {}
    bool writeObject(CmObject*, bool) override { return false; }
    CmObject* readObject(const char8*, bool) override { return nullptr; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return memory; }

private:
    FMemoryStream* memory;
};

std::u16string decode(const uint8_t* data, size_t size, bool wide, size_t limit) {
    std::u16string text;
    if (wide) {
        for (size_t i = 0; i + 1 < size && text.size() < limit; i += 2) {
            const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (unit == 0) break;
            text.push_back(unit);
        }
    } else {
        for (size_t i = 0; i < size && text.size() < limit && data[i] != 0; ++i)
            text.push_back(static_cast<char16_t>(data[i]));
    }
    return text;
}

// The pattern language read one character at a time, each (pattern, text) position decided once.
class Reference {
public:
    Reference(const std::u16string& pattern, const std::u16string& text, bool caseSensitive)
        : pattern(pattern), text(text), caseSensitive(caseSensitive),
          memo((pattern.size() + 1) * (text.size() + 1), kUnknown) {}

    bool match(size_t p, size_t t) {
        int8_t& slot = memo[p * (text.size() + 1) + t];
        if (slot == kUnknown) slot = decide(p, t) ? 1 : 0;
        return slot == 1;
    }

private:
    static constexpr int8_t kUnknown = -1;

    bool same(char16_t a, char16_t b) const {
        return caseSensitive ? a == b : ConstString::toLowerWide(a) == ConstString::toLowerWide(b);
    }

    bool decide(size_t p, size_t t) {
        if (p == pattern.size()) return t == text.size();
        const char16_t c = pattern[p];
        if (c == u'?') return match(p + 1, t) || (t < text.size() && match(p + 1, t + 1));
        if (c == u'*') {
            if (p + 1 == pattern.size()) return true; // the last character takes any rest, the empty one too
            if (t == text.size()) return false;       // elsewhere it needs a character to start from
            for (size_t k = t; k <= text.size(); ++k)
                if (match(p + 1, k)) return true;
            return false;
        }
        size_t literal = p;
        if (c == u'\\') {
            if (p + 1 == pattern.size()) return false; // a backslash with nothing after it
            literal = p + 1;
        }
        return t < text.size() && same(pattern[literal], text[t]) && match(literal + 1, t + 1);
    }

    const std::u16string& pattern;
    const std::u16string& text;
    bool caseSensitive;
    std::vector<int8_t> memo;
};

bool hasUnescapedDoubleStar(const std::u16string& pattern) {
    for (size_t i = 1; i < pattern.size(); ++i)
        if (pattern[i - 1] == u'*' && pattern[i] == u'*' && (i == 1 || pattern[i - 2] != u'\\')) return true;
    return false;
}

bool expected(const std::u16string& pattern, const std::u16string& text, bool caseSensitive) {
    if (hasUnescapedDoubleStar(pattern)) {
        // Not a wildcard pattern: the whole text compared as strings compare, which fold only A-Z onto a-z
        // (the wildcard items fold every letter).
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (pattern.size() != text.size()) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            const bool same = caseSensitive ? pattern[i] == text[i] : fold(pattern[i]) == fold(text[i]);
            if (!same) return false;
        }
        return true;
    }
    Reference reference(pattern, text, caseSensitive);
    return reference.match(0, 0);
}

// The text as the stored record gives it back: the record holds UTF-8, which has no form for a lone
// surrogate, so each becomes U+FFFD.
std::u16string storedForm(std::u16string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            text[i] = 0xFFFD;
    }
    return text;
}

std::u16string patternOf(const CmRegularExpression& expression) {
    const FString& pattern = expression.getPattern();
    const char16* units = pattern.text16();
    return std::u16string(units, pattern.length());
}

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const bool caseSensitive = flags & 1;
    const bool wide = flags & 2;
    const bool stored = flags & 4;
    ++data;
    --size;

    // The pattern ends at the first zero (a unit of two zero bytes in wide form), the text follows; a
    // stored record has its length in front.
    const size_t step = wide ? 2 : 1;
    size_t patternStart = 0;
    size_t split = 0;
    size_t textStart = 0;
    if (stored) {
        if (size < 1) return 0;
        patternStart = 1;
        split = std::min<size_t>(size, 1 + data[0]);
        textStart = split;
    } else {
        while (split + step <= size && !(data[split] == 0 && (!wide || data[split + 1] == 0)))
            split += step;
        textStart = split + step <= size ? split + step : size;
    }

    std::optional<CmRegularExpression> made;
    if (stored) {
        made.emplace(nullptr, !caseSensitive);
        CmRegularExpression& expression = *made;
        const std::u16string before = patternOf(expression);
        // The pattern's bytes are a stored record (pattern text, then the 16-bit flag).
        std::vector<uint8_t> block(data + patternStart, data + split);
        FMemoryStream stream(block.empty() ? nullptr : block.data(), static_cast<int64>(block.size()));
        StreamArchive archive(&stream, false);
        if (!expression.read(archive)) {
            // Nothing read: the object is as it was.
            check(patternOf(expression) == before && expression.isCaseSensitive() == !caseSensitive);
            return 0;
        }
        if (patternOf(expression).size() > kMaxPattern) return 0; // keep the reference's table small
    } else {
        const std::u16string pattern = decode(data, split, wide, kMaxPattern);
        made.emplace(pattern.c_str(), caseSensitive);
    }
    CmRegularExpression& expression = *made;
    const std::u16string pattern = patternOf(expression);
    const std::u16string text = decode(data + textStart, size - textStart, wide, kMaxText);
    const bool cs = expression.isCaseSensitive();

    const bool matched = expression.matches(text.c_str());
    check(matched == expected(pattern, text, cs));
    check(CmRegularExpression::isWildcardPattern(ConstString(pattern.c_str())) == !hasUnescapedDoubleStar(pattern));

    // The text with its special characters escaped matches itself.
    std::u16string escaped;
    for (char16_t c : text) {
        if (c == u'*' || c == u'?' || c == u'\\') escaped.push_back(u'\\');
        escaped.push_back(c);
    }
    check(CmRegularExpression(escaped.c_str(), cs).matches(text.c_str()));

    // Written and read back: the same pattern and flag, the same answer.
    FMemoryStream written;
    {
        StreamArchive archive(&written, true);
        check(expression.write(archive));
    }
    written.seek(0, FStreamer::kSeekSet);
    CmRegularExpression back(u"x", !cs);
    {
        StreamArchive archive(&written, false);
        check(back.read(archive));
    }
    check(patternOf(back) == storedForm(pattern) && back.isCaseSensitive() == cs);
    if (storedForm(pattern) == pattern) check(back.matches(text.c_str()) == matched);

    FAttributes attributes;
    check(expression.storeAttributes(attributes));
    CmRegularExpression restored(u"y", !cs);
    check(restored.restoreAttributes(attributes));
    check(patternOf(restored) == pattern && restored.isCaseSensitive() == cs);
    return 0;
}
