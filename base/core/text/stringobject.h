// StringObject: the plain reference-counted text object that hands a text across an interface boundary
// through IStringResult and IString.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/istring.h"
#include "base/core/text/fstring.h"

namespace Korvane {

// An FObject holding one String (empty and wide at construction) and offering it through the two text
// interfaces. The interface parts' reference counting is the object's.
class StringObject : public FObject, public String, public IStringResult, public IString {
public:
    KR_DECLARE_CLASS(StringObject, FObject)

    StringObject() = default;
    ~StringObject() override;

    // IStringResult and IString answer with their own parts; everything else goes to FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    // IStringResult and IString: the text becomes the 8-bit text (null: empty 8-bit text).
    void assign8(const char8* text) override;
    // IString.
    void assignWide(const char16* text) override;
    const char8* text8() override;
    const char16* text16() override;
    // Copies the zero-terminated text of the given width; the block stays the caller's to free.
    void adoptBuffer(void* buffer, bool wide) override;
    bool isWide() override;

    using ConstString::isWide;
    using String::text16;
    using String::text8;
};

} // namespace Korvane
