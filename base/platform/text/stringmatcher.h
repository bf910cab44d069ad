// Matching typed text against a list of described objects: the suggestions of an auto-completing edit
// field. A name matches when it begins with the pattern, contains it, or resembles it (a small edit
// distance); the match tells which characters matched, for highlighting.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/funknown.h"
#include "base/core/object/iptr.h"
#include "base/core/streamer/bitset.h"
#include "base/core/text/fstring.h"

#include <vector>

namespace Korvane {

// How a name matched.
struct StringMatchResult {
    enum Kind : int32 { kPrefix = 0, kContained = 1, kResembles = 2 };
    int32 kind = kPrefix;
    // 0 for a prefix or contained match; for a resemblance the edit distance divided by the number of
    // marked characters, rounded down (lower is better).
    int32 score = 0;
    // Bit i set: character i of the name matched (contained and resembling matches only).
    BitSet marked;
};

// One described object: the object, its name and a description.
class IObjectDescription : public FUnknown {
public:
    static constexpr FUID iid{0xEFBC3501, 0xF61F4C7B, 0xB1A518C4, 0x7BACC952};

    // The object (no reference added).
    virtual FUnknown* getObject() = 0;
    virtual const char16* getName() = 0;
    virtual const char16* getDescription() = 0;
};

class IObjectDescriptionList : public FUnknown {
public:
    static constexpr FUID iid{0xCC440AC5, 0xF1DE450F, 0xAC421669, 0xB21DCC07};

    // Appends a description of the object (referenced) with copies of both texts; true when appended.
    virtual bool addDescription(FUnknown* object, const char16* name, const char16* description) = 0;
    virtual void removeAll() = 0;
    virtual int32 count() = 0;
    // Null when out of range (no reference added).
    virtual IObjectDescription* getDescriptionAt(int32 index) = 0;
};

class IStringMatchList : public FUnknown {
public:
    static constexpr FUID iid{0x897D53D5, 0xDB8B4232, 0xA2D72FE3, 0xF83ED9B0};

    virtual int32 count() = 0;
    // The matched description, or null when out of range (no reference added).
    virtual IObjectDescription* getObjectAt(int32 index) = 0;
    // The item's match result, or null when out of range.
    virtual const StringMatchResult* getResultAt(int32 index) = 0;
};

class IStringMatcher : public FUnknown {
public:
    static constexpr FUID iid{0x58EC8290, 0x8C224BF0, 0x85CDD8D3, 0x67EFA7C1};

    // True when the name matches the pattern; the result (when given) says how. An empty name never
    // matches, and a name that does not match leaves the result untouched.
    virtual bool match(const char16* name, StringMatchResult* result) = 0;
    // A new list (one reference for the caller) of the descriptions whose names match: the prefix and
    // contained matches when there are any, else the resemblances of the lowest score.
    virtual IStringMatchList* createMatchList(IObjectDescriptionList* descriptions) = 0;
};

class FObjectDescription : public FObject, public IObjectDescription {
public:
    KR_DECLARE_CLASS(FObjectDescription, FObject)

    FObjectDescription(FUnknown* object, const char16* name, const char16* description);

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    FUnknown* getObject() override { return object.get(); }
    const char16* getName() override { return name.text16(); }
    const char16* getDescription() override { return description.text16(); }

private:
    IPtr<FUnknown> object;
    String name;
    String description;
};

class FObjectDescriptionList : public FObject, public IObjectDescriptionList {
public:
    KR_DECLARE_CLASS(FObjectDescriptionList, FObject)

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    bool addDescription(FUnknown* object, const char16* name, const char16* description) override;
    void removeAll() override { descriptions.clear(); }
    int32 count() override { return static_cast<int32>(descriptions.size()); }
    IObjectDescription* getDescriptionAt(int32 index) override;

private:
    std::vector<IPtr<FObjectDescription>> descriptions;
};

class FStringMatchItem : public FObject {
public:
    KR_DECLARE_CLASS(FStringMatchItem, FObject)

    FStringMatchItem(IObjectDescription* description, const StringMatchResult& result)
        : description(description), result(result) {}

    IPtr<IObjectDescription> description;
    StringMatchResult result;
};

class FStringMatchList : public FObject, public IStringMatchList {
public:
    KR_DECLARE_CLASS(FStringMatchList, FObject)

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    int32 count() override { return static_cast<int32>(items.size()); }
    IObjectDescription* getObjectAt(int32 index) override;
    const StringMatchResult* getResultAt(int32 index) override;

    // An empty list takes the item; otherwise it goes to the end when the first item's score is lower
    // than its own, else to the front.
    void insert(FStringMatchItem* item);
    // Removes the resemblances: all of them when another kind matched, else those above the score.
    void filterResemblances(bool otherKindMatched, int32 lowestScore);

private:
    std::vector<IPtr<FStringMatchItem>> items;
};

class FStringMatcher : public FObject, public IStringMatcher {
public:
    KR_DECLARE_CLASS(FStringMatcher, FObject)

    explicit FStringMatcher(const char16* pattern);

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    bool match(const char16* name, StringMatchResult* result) override;
    IStringMatchList* createMatchList(IObjectDescriptionList* descriptions) override;

    // A resemblance needs an edit distance below this and at least kMinMarked matching characters.
    static constexpr uint32 kMaxDistance = 10;
    static constexpr uint32 kMinMarked = 3;

private:
    String pattern;
};

// A matcher for the pattern (one reference for the caller).
IStringMatcher* createStringMatcher(const char16* pattern);
// An empty description list (one reference for the caller).
IObjectDescriptionList* createObjectDescriptionList();

} // namespace Korvane
