// FIntIDAttributeList: values keyed by an unsigned 32-bit identifier, ordered by identifier (smaller
// first). Editing events keep their properties in one.
#pragma once

#include "base/core/attributes/fattributelist.h"
#include "base/core/collections/arrays/cmorderedarray.h"

namespace Korvane {

// The container is made, owning its entries, at the first insertion. The creation flags are those of
// FAttributeValue's options; kOptionAppend adds an entry without looking for the identifier.
class FIntIDAttributeList : public FAttributeList<FIntIDAttribute, uint32, CmOrderedArray> {
public:
    bool contains(uint32 identifier) const { return indexOf(identifier) >= 0; }
    bool isEmpty() const { return count() == 0; }
};

} // namespace Korvane
