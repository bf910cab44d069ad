// Counts an object's change announcements, for the tests of every library above the object model.
#pragma once

#include "base/core/object/fobject.h"

namespace Korvane::TestSupport {

// An object of class Base that counts how often it announces message 1 (the values' "value changed")
// through changed(), then announces it as Base does.
template <class Base> class Counting : public Base {
public:
    using Base::Base;
    void changed(int32 message) override {
        if (message == 1) ++changes;
        Base::changed(message);
    }
    int changes = 0;
};

} // namespace Korvane::TestSupport
