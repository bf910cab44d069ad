// The buses of one media type and direction, in the order they were added.
#pragma once

#include "base/core/containers/tlinkedlist.h"
#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/plugininterface/processor/bus.h"

namespace Korvane::Qev {

// Holds one reference per bus; a bus's index is its position, counted from 0.
class BusList : public FObject, public TLinkedList<IPtr<Bus>> {
public:
    static const char8* staticClassName() { return "Qev::BusList"; }
    const char8* className() const override { return "Qev::BusList"; }
    bool isTypeOf(const char8* name, bool askBaseClass = true) const override {
        return classNameEquals(name, staticClassName()) || (askBaseClass && FObject::isTypeOf(name, true));
    }

    BusList(int32 mediaType, int32 direction) : mediaType(mediaType), direction(direction) {}

    int32 getMediaType() const { return mediaType; }
    int32 getDirection() const { return direction; }
    // The bus at the index (borrowed), null when there is none.
    Bus* getBus(int32 index) { return index >= 0 && index < count() ? at(index).get() : nullptr; }

private:
    int32 mediaType;
    int32 direction;
};

} // namespace Korvane::Qev
