// Converters between kinds of object, and the one between native paths and "file" URLs.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

// Base of the objects that turn one kind of object into another.
class ObjectConverter : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(ObjectConverter, CmObject)

    // 0 when the object can be converted into the named class, else 1.
    virtual int32 canConvert(CmObject* object, const char8* targetClass) = 0;
    // A new object of the target class (the caller owns one reference) or null.
    virtual CmObject* convert(CmObject* object, const char8* targetClass) = 0;
};

// Native path -> "file" URL (host empty, the path's full text as file) and "file" URL -> native path (the
// unescaped file).
class UrlPathConverter : public ObjectConverter {
public:
    KR_DECLARE_CMOBJECT(UrlPathConverter, ObjectConverter)

    int32 canConvert(CmObject* object, const char8* targetClass) override;
    CmObject* convert(CmObject* object, const char8* targetClass) override;
};

} // namespace Korvane
