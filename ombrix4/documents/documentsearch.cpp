#include "ombrix4/documents/documentsearch.h"

namespace Ombrix {

void collectModuleDocsOfClass(std::vector<IObjectDoc*>& list, IObjectDoc* root, const FUID& classId) {
    const FUID wanted = classId;
    findObjectDoc(
        [&list, &wanted](IObjectDoc* doc) {
            if (IQevModuleDoc* module = queryIQevModuleDoc(doc))
                if (module->getModuleClassID() == wanted) {
                    doc->addRef();
                    list.push_back(doc);
                }
            return false;
        },
        root, kFindEverything);
}

ILayerDoc* findFirstLayerWithZones(IObjectDoc* root) {
    IObjectDoc* found = findObjectDoc(
        [](IObjectDoc* doc) {
            ILayerDoc* layer = queryILayerDoc(doc);
            return layer && layer->getZoneCount() > 0;
        },
        root, kFindSlots | kFindBankPrograms | kFindSlotPrograms | kFindSubLayers);
    return found ? queryILayerDoc(found) : nullptr;
}

} // namespace Ombrix
