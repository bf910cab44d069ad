// Objects of registered classes that the object archives' fuzz seeds are written from: texts, arrays
// with a shared element and an array inside, a buffer, an identifier, attribute lists with object
// wrappers, URLs.
#pragma once

#include "base/core/object/iptr.h"

#include <vector>

namespace Korvane {
class CmObject;
}

namespace Korvane::ArchiveSeeds {

using Objects = std::vector<IPtr<CmObject>>;

Objects texts();
// An array owning two texts, the first one again (a shared object), a buffer and an array inside; an
// identifier.
Objects arrays();
// Attribute lists with values, nested lists and object wrappers.
Objects attributes();
Objects urls();

} // namespace Korvane::ArchiveSeeds
