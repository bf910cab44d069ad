// Elements of a skin description tree: one node per recognised tag of a skin description document,
// with its kind, a copy of its attributes, its text (scripts and comments) and its children.
#pragma once

#include "base/core/object/ftypes.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Korvane {

class SkinElement {
public:
    // Kinds of elements; the value is the row of the reader's tag table.
    enum Kind : int32 {
        kUnknown = 0,
        kComment = 1,
        kSkin = 2,
        kHeader = 3,
        kResources = 6,
        kScheme = 21,
        kScripts = 28,
        kScript = 29,
        kDefinitions = 30,
        kCustomSettings = 32,
        kTemplates = 34,
        kVariant = 39,
        kTemplate = 47,
        kKindCount = 111,
    };

    explicit SkinElement(int32 kind);
    SkinElement(const SkinElement&) = delete;
    SkinElement& operator=(const SkinElement&) = delete;
    virtual ~SkinElement();

    // Makes the element of a kind; null for kinds without an element class and for kinds out of range.
    static SkinElement* create(int32 kind);

    int32 getKind() const { return kind; }

    // Takes ownership of child (null ignored).
    void addChild(SkinElement* child);
    int32 countChildren() const { return static_cast<int32>(children.size()); }
    // Null when index is out of range.
    SkinElement* getChild(int32 index) const;

    // Whether the element carries what its kind needs; checked while skinValidityCheck is on.
    virtual bool isValid() const;

    void appendText(const char8* text, int32 length);
    const std::string& getText() const { return text; }

    void setAttribute(const char8* name, const char8* value);
    // Null when the element has no attribute of that name.
    const char8* getAttribute(const char8* name) const;
    int32 countAttributes() const { return static_cast<int32>(attributes.size()); }

protected:
    int32 kind;
    std::string text;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<SkinElement>> children;
};

// A comment of the description, kept so the skin can be written back with it.
class SkinCommentElement : public SkinElement {
public:
    explicit SkinCommentElement(const char8* text);
    void append(const char8* more);
};

// The global validity switch: while on, elements must pass isValid to be read.
bool skinValidityCheck();
void setSkinValidityCheck(bool state);

// Global skin options; bit 1 (value 2) keeps comments of description documents.
enum SkinOptions : int32 { kSkinKeepComments = 2 };
int32 getSkinOptions();
void setSkinOptions(int32 options);

} // namespace Korvane
