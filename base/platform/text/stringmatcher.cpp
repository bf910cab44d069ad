#include "base/platform/text/stringmatcher.h"

#include "base/core/text/textunits.h"

#include <algorithm>
#include <new>

namespace Korvane {

// ---- descriptions

FObjectDescription::FObjectDescription(FUnknown* object, const char16* name, const char16* description)
    : object(object), name(name ? name : u""), description(description ? description : u"") {}

tresult FObjectDescription::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IObjectDescription)
    return FObject::queryInterface(queryIid, obj);
}

tresult FObjectDescriptionList::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IObjectDescriptionList)
    return FObject::queryInterface(queryIid, obj);
}

bool FObjectDescriptionList::addDescription(FUnknown* object, const char16* name, const char16* description) {
    auto* made = new (std::nothrow) FObjectDescription(object, name, description);
    if (!made) return false;
    descriptions.emplace_back(made, false);
    return true;
}

IObjectDescription* FObjectDescriptionList::getDescriptionAt(int32 index) {
    if (index < 0 || index >= count()) return nullptr;
    return descriptions[static_cast<size_t>(index)].get();
}

// ---- match list

tresult FStringMatchList::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IStringMatchList)
    return FObject::queryInterface(queryIid, obj);
}

IObjectDescription* FStringMatchList::getObjectAt(int32 index) {
    if (index < 0 || index >= count()) return nullptr;
    return items[static_cast<size_t>(index)]->description.get();
}

const StringMatchResult* FStringMatchList::getResultAt(int32 index) {
    if (index < 0 || index >= count()) return nullptr;
    return &items[static_cast<size_t>(index)]->result;
}

void FStringMatchList::insert(FStringMatchItem* item) {
    if (!item) return;
    if (!items.empty() && items.front()->result.score < item->result.score)
        items.emplace_back(item, false);
    else
        items.emplace(items.begin(), item, false);
}

void FStringMatchList::filterResemblances(bool otherKindMatched, int32 lowestScore) {
    for (size_t i = items.size(); i-- > 0;) {
        const StringMatchResult& result = items[i]->result;
        if (result.kind == StringMatchResult::kResembles && (otherKindMatched || result.score > lowestScore))
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- matcher

FStringMatcher::FStringMatcher(const char16* pattern) : pattern(pattern ? pattern : u"") {}

tresult FStringMatcher::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IStringMatcher)
    return FObject::queryInterface(queryIid, obj);
}

bool FStringMatcher::match(const char16* nameText, StringMatchResult* result) {
    if (!nameText || !*nameText) return false;
    const String name(nameText);
    const uint32 n = name.length();
    const uint32 m = pattern.length();

    // Prefix.
    if (n >= m && name.compareN(pattern, static_cast<int32>(m), ConstString::caseInsensitive) == 0) {
        if (result) {
            result->kind = StringMatchResult::kPrefix;
            result->score = 0;
        }
        return true;
    }
    // Contained.
    const int32 found = name.findNext(0, pattern, -1, ConstString::caseInsensitive);
    if (found >= 0) {
        if (result) {
            BitSet marked(n);
            for (uint32 i = 0; i < m; ++i)
                marked.setBit(static_cast<uint32>(found) + i);
            result->kind = StringMatchResult::kContained;
            result->score = 0;
            result->marked = marked;
        }
        return true;
    }
    // Resemblance: the edit distance, marking the name's characters that occur in the pattern.
    std::vector<uint32> table(static_cast<size_t>(m + 1) * (n + 1));
    auto cell = [&](uint32 row, uint32 column) -> uint32& {
        return table[static_cast<size_t>(row) * (n + 1) + column];
    };
    for (uint32 i = 0; i <= n; ++i)
        cell(0, i) = i;
    for (uint32 j = 0; j <= m; ++j)
        cell(j, 0) = j;
    BitSet marked(n);
    uint32 markedCount = 0;
    for (uint32 i = 1; i <= n; ++i) {
        const char16 c = ConstString::toLowerWide(name.charAt(i - 1));
        bool occurs = false;
        for (uint32 j = 1; j <= m; ++j) {
            const char16 d = ConstString::toLowerWide(pattern.charAt(j - 1));
            const uint32 cost = c == d ? 0 : 1;
            occurs = occurs || cost == 0;
            cell(j, i) = std::min({cell(j, i - 1) + 1, cell(j - 1, i) + 1, cell(j - 1, i - 1) + cost});
        }
        if (occurs) {
            marked.setBit(i - 1);
            ++markedCount;
        }
    }
    const uint32 distance = cell(m, n);
    if (distance >= kMaxDistance || markedCount < kMinMarked) return false;
    if (result) {
        result->kind = StringMatchResult::kResembles;
        result->score = static_cast<int32>(distance / markedCount);
        result->marked = marked;
    }
    return true;
}

IStringMatchList* FStringMatcher::createMatchList(IObjectDescriptionList* descriptions) {
    auto* list = new (std::nothrow) FStringMatchList;
    if (!list) return nullptr;
    bool resembled = false;
    bool otherKind = false;
    int32 lowestScore = 0;
    const int32 total = descriptions ? descriptions->count() : 0;
    for (int32 i = 0; i < total; ++i) {
        IObjectDescription* description = descriptions->getDescriptionAt(i);
        if (!description) continue;
        StringMatchResult result;
        if (!match(description->getName(), &result)) continue;
        if (result.kind == StringMatchResult::kResembles) {
            if (!resembled || result.score < lowestScore) lowestScore = result.score;
            resembled = true;
        } else {
            otherKind = true;
        }
        list->insert(new (std::nothrow) FStringMatchItem(description, result));
    }
    if (resembled) list->filterResemblances(otherKind, lowestScore);
    return list;
}

IStringMatcher* createStringMatcher(const char16* pattern) {
    return new (std::nothrow) FStringMatcher(pattern);
}

IObjectDescriptionList* createObjectDescriptionList() {
    return new (std::nothrow) FObjectDescriptionList;
}

} // namespace Korvane
