#include "ombrix4/documents/docinterfaces.h"

namespace Ombrix {

namespace {
DocumentChecks installedChecks;

IObjectDoc* instanceOf(IObjectDoc* owner) {
    for (IObjectDoc* doc = owner; doc; doc = doc->getParent())
        if (queryIInstanceDoc(doc)) return doc;
    return nullptr;
}
} // namespace

void setDocumentChecks(const DocumentChecks& checks) {
    installedChecks = checks;
}

bool fixObjectDoc(IObjectDoc* document, IObjectDoc* owner, bool repair, int32 option) {
    if (!document) return true;
    const DocumentChecks& checks = installedChecks;
    if (queryIInstanceDoc(document)) return checks.instance ? checks.instance(document, repair, option) : true;
    if (queryIProgramDoc(document) || queryILayerDoc(document))
        return checks.layer ? checks.layer(instanceOf(owner), document, repair, option) : true;
    if (queryIZoneDoc(document)) return checks.zone ? checks.zone(document, repair) : true;
    if (queryIMidiModuleDoc(document)) return true;
    if (queryIBusDoc(document)) return checks.bus ? checks.bus(instanceOf(owner), document, repair) : true;
    return true;
}

} // namespace Ombrix
