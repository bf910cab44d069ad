// Moving or copying the content of one layer into another as one undo step.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

namespace Ombrix {

// Moves (move) or copies the sub-layers, zones, MIDI modules and buses of source into target, the zones
// from zoneIndex on (-1: after the last). True when everything arrived; otherwise the step is cancelled.
bool transferLayerContent(IObjectDoc* source, IObjectDoc* target, bool move, int32 zoneIndex);
// Gives target the name, attributes (overwriting), parameter values and content (moved or copied) of
// source; true when all four succeeded (all are tried).
bool copyLayerInto(IObjectDoc* source, IObjectDoc* target, bool move);
// A new plain layer holding the document's parameter values, content (moved out of the document) and
// name, and for a program its attributes too; one reference for the caller. Null on failure.
ILayerDoc* convertToLayer(IObjectDoc* document);

} // namespace Ombrix
