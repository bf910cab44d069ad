// One element of an audio metadata document held in memory.
#pragma once

#include "base/core/attributes/attrvariant.h"
#include "base/core/attributes/fattributelist.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

class CmLinkedList;

// An element with its children as named entries, sorted by name (case-sensitive byte order), one entry
// per name. An entry holds 8-bit text (a leaf's UTF-8 text), wide text (a value to be written), a child
// AIXmlAttributes, or a CmLinkedList of AIXmlAttributes (repeated children of one name). The order of
// elements in the document is not kept.
class AIXmlAttributes : public FAttributeList<FStringIDAttribute, const char*, CmOrderedArray>, public CmObject {
public:
    KR_DECLARE_CMOBJECT(AIXmlAttributes, CmObject)

    AIXmlAttributes() = default;
    // A deep copy: child elements and lists are copied too.
    AIXmlAttributes(const AIXmlAttributes& other);
    AIXmlAttributes& operator=(const AIXmlAttributes&) = delete;
    ~AIXmlAttributes() override = default;

    // The entry at a path of names separated by "/": an element or list as an object value, a text as
    // 8-bit or wide text (not owned by value; valid while the entry is). False when there is none.
    bool findPath(const char8* path, AttrVariant& value) const;
    // Stores a value at a path, making the elements on the way. A list value must be a CmLinkedList;
    // texts are copied; any other value is not stored (false).
    bool setPath(const char8* path, const AttrVariant& value);
    // Removes the entry at the path; elements on the way left without entries are removed too.
    bool removePath(const char8* path);

    // Entry access by name.
    void setText8(const char8* name, const char8* text);
    void setText16(const char8* name, const char16* text);
    // The entry takes over the caller's reference.
    void setElement(const char8* name, AIXmlAttributes* element);
    void setList(const char8* name, CmLinkedList* list);
    // The child element of that name, or null (no reference added).
    AIXmlAttributes* getElement(const char8* name) const;
    // The list of that name, or null (no reference added).
    CmLinkedList* getList(const char8* name) const;
    // The 8-bit text of a text entry (a wide text is converted and kept 8-bit), or null.
    const char8* getText8(const char8* name) const;
    bool isEmpty() const { return count() == 0; }
};

} // namespace Korvane
