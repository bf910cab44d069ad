#include "ombrix4/documents/childmoves.h"

namespace Ombrix {

bool detachFromParent(IObjectDoc* doc) {
    if (!doc) return false;
    if (SubLayerKind::is(doc)) return detachFromParent<SubLayerKind>(doc);
    if (ZoneKind::is(doc)) return detachFromParent<ZoneKind>(doc);
    if (BusKind::is(doc)) return detachFromParent<BusKind>(doc);
    if (MidiModuleKind::is(doc)) return detachFromParent<MidiModuleKind>(doc);
    if (InsertKind::is(doc)) return detachFromParent<InsertKind>(doc);
    return false;
}

} // namespace Ombrix
