// Moving or copying the content of one layer into another as one undo step.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

namespace Ombrix {

// Moves (move) or copies the sub-layers, zones, MIDI modules and buses of source into target, the zones
// from zoneIndex on (-1: after the last). True when everything arrived; otherwise the step is cancelled.
bool transferLayerContent(IObjectDoc* source, IObjectDoc* target, bool move, int32 zoneIndex);

} // namespace Ombrix
