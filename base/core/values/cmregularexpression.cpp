#include "base/core/values/cmregularexpression.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/text/textunits.h"

#include <cstring>
#include <memory>
#include <new>

namespace Korvane {

MetaClass CmRegularExpression::metaClassRecord("CmRegularExpression", &CmRegularExpression::create, nullptr,
                                               &CmObject::metaClassRecord, 0);

FObject* CmRegularExpression::create() {
    return new (std::nothrow) CmRegularExpression;
}

FObject* CmRegularExpression::newInstance() {
    return create();
}

CmObject* CmRegularExpression::clone() const {
    return new (std::nothrow) CmRegularExpression(*this);
}

namespace {

constexpr char16 kAnyRun = u'*';
constexpr char16 kOneOrNone = u'?';
constexpr char16 kEscape = u'\\';

// One step of a pattern after its escapes are resolved.
struct PatternItem {
    enum Kind : uint8 { literal, oneOrNone, anyRun, danglingEscape };
    Kind kind;
    char16 c; // the character of a literal, lower-cased when case is ignored
};

template <class T> std::unique_ptr<T[]> allocate(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// The match as a table over (text position, pattern item), filled from the last item back to the first,
// one column of text positions at a time: reach[t] tells whether the text from t matches the items from
// the current one on. Each item's column depends only on the next item's, so the work is
// (text length + 1) x (item count) steps and never explodes the way a backtracking search can.
//
// The rules reproduce the backtracking definition exactly:
//   literal      the character at t is equal and the rest matches from t + 1;
//   '?'          the rest matches from t, or (a character being left) from t + 1;
//   '*' last     anything left matches, the empty rest included;
//   '*' inside   with at least one character left at t, the rest matches from some k in t..end;
//                with the text used up at t it fails;
//   a backslash with nothing after it matches nothing.
bool matchItems(const PatternItem* items, uint32 itemCount, const char16* text, uint32 length) {
    const size_t columnSize = static_cast<size_t>(length) + 1;
    std::unique_ptr<uint8[]> next = allocate<uint8>(columnSize);
    std::unique_ptr<uint8[]> current = allocate<uint8>(columnSize);
    if (!next || !current) return false;

    // Past the last item only the end of the text matches.
    std::memset(next.get(), 0, columnSize);
    next[length] = 1;

    for (uint32 i = itemCount; i-- > 0;) {
        const PatternItem& item = items[i];
        switch (item.kind) {
        case PatternItem::literal:
            current[length] = 0;
            for (uint32 t = 0; t < length; ++t)
                current[t] = text[t] == item.c && next[t + 1];
            break;
        case PatternItem::oneOrNone:
            current[length] = next[length];
            for (uint32 t = 0; t < length; ++t)
                current[t] = next[t] || next[t + 1];
            break;
        case PatternItem::anyRun:
            if (i + 1 == itemCount) {
                std::memset(current.get(), 1, columnSize);
            } else {
                uint8 anyLater = next[length];
                current[length] = 0;
                for (uint32 t = length; t-- > 0;) {
                    anyLater = anyLater || next[t];
                    current[t] = anyLater;
                }
            }
            break;
        case PatternItem::danglingEscape:
            std::memset(current.get(), 0, columnSize);
            break;
        }
        next.swap(current);
    }
    return next[0] != 0;
}

} // namespace

CmRegularExpression::CmRegularExpression() : pattern(u"") {}

CmRegularExpression::CmRegularExpression(const char16* patternText, bool caseSensitive)
    : pattern(patternText ? patternText : u""), caseSensitive(caseSensitive) {}

CmRegularExpression::CmRegularExpression(const CmRegularExpression& other)
    : CmObject(other), pattern(other.pattern), caseSensitive(other.caseSensitive) {}

CmRegularExpression::~CmRegularExpression() = default;

bool CmRegularExpression::isWildcardPattern(const ConstString& text) {
    const uint32 n = text.length();
    if (n < 2) return true;
    for (uint32 i = 1; i < n; ++i) {
        if (text.getChar16(i - 1) == kAnyRun && text.getChar16(i) == kAnyRun &&
            (i == 1 || text.getChar16(i - 2) != kEscape))
            return false;
    }
    return true;
}

bool CmRegularExpression::matches(const char16* text) const {
    const char16* patternText = pattern.text16(); // widens an 8-bit pattern in place
    const uint32 patternLength = pattern.isWide() ? pattern.length() : 0;
    if (!text) text = u"";

    if (!isWildcardPattern(ConstString(pattern))) {
        if (caseSensitive) return pattern.equalsWide(text);
        return pattern.compare(ConstString(text), ConstString::caseInsensitive) == 0;
    }

    const uint32 length = TextUnits::clampLength(TextUnits::length(text));
    std::unique_ptr<PatternItem[]> items = allocate<PatternItem>(static_cast<size_t>(patternLength) + 1);
    if (!items) return false;

    uint32 itemCount = 0;
    for (uint32 p = 0; p < patternLength; ++p) {
        char16 c = patternText[p];
        PatternItem& item = items[itemCount++];
        item.c = 0;
        if (c == kOneOrNone) {
            item.kind = PatternItem::oneOrNone;
        } else if (c == kAnyRun) {
            item.kind = PatternItem::anyRun;
        } else if (c == kEscape && p + 1 == patternLength) {
            item.kind = PatternItem::danglingEscape;
        } else {
            if (c == kEscape) c = patternText[++p];
            item.kind = PatternItem::literal;
            item.c = caseSensitive ? c : ConstString::toLowerWide(c);
        }
    }

    if (caseSensitive) return matchItems(items.get(), itemCount, text, length);

    std::unique_ptr<char16[]> folded = allocate<char16>(static_cast<size_t>(length) + 1);
    if (!folded) return false;
    for (uint32 t = 0; t < length; ++t)
        folded[t] = ConstString::toLowerWide(text[t]);
    folded[length] = 0;
    return matchItems(items.get(), itemCount, folded.get(), length);
}

bool CmRegularExpression::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    FString newPattern;
    if (!newPattern.readFromStreamer(*streamer)) return false;
    bool newFlag = false;
    if (!streamer->readBool(newFlag)) return false;
    pattern.takeFrom(newPattern);
    caseSensitive = newFlag;
    return true;
}

bool CmRegularExpression::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    if (!pattern.writeToStreamer(*streamer)) return false;
    return streamer->writeBool(caseSensitive);
}

bool CmRegularExpression::storeAttributes(FAttributes& attributes) {
    attributes.putString16("Expression", pattern.text16(), true);
    attributes.setInt("CaseSensitive", caseSensitive ? 1 : 0);
    return true;
}

bool CmRegularExpression::restoreAttributes(FAttributes& attributes) {
    const char16* text = attributes.getString16("Expression");
    pattern.assignWide(text ? text : u"");
    attributes.getBool("CaseSensitive", caseSensitive);
    return true;
}

} // namespace Korvane
