// Copying the user attributes of one document into another when presets are loaded or layers copied.
#pragma once

#include "ombrix4/documents/objectdoc.h"

namespace Ombrix {

// Copies source's attributes into target, each through target's undoable attribute setter; without
// overwrite, attributes target already has stay. False when either document is missing or a set failed.
bool copyDocumentAttributes(IObjectDoc* target, IObjectDoc* source, bool overwrite);

} // namespace Ombrix
