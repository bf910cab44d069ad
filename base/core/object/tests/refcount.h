// The reference count of an object as it stands, for the tests of every library above the object model.
#pragma once

#include "base/core/object/funknown.h"
#include "base/core/object/iptr.h"

namespace Korvane::TestSupport {

// Read through one addRef and the release that undoes it.
template <class T> uint32 refCountOf(T* object) {
    object->addRef();
    return object->release();
}

template <class T> uint32 refCountOf(const IPtr<T>& object) {
    return refCountOf(object.get());
}

// For other holders that convert to an interface pointer.
inline uint32 refCountOf(FUnknown* object) {
    return refCountOf<FUnknown>(object);
}

} // namespace Korvane::TestSupport
