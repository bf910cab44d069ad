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

float getSampleLoadProgress(IObjectDoc* root, int32* count) {
    // Zone types 1 and 2 play samples; parameter 0xA0069 is the loaded fraction of the zone's sample.
    constexpr uint32 kZoneTypeParam = 1;
    constexpr uint32 kSampleLoadedParam = 0xA0069;
    float sum = 0.0f;
    int32 zones = 0;
    findObjectDoc(
        [&sum, &zones](IObjectDoc* doc) {
            if (!queryIZoneDoc(doc)) return false;
            IParameterProxy* params = queryDoc<IParameterProxy>(doc);
            if (!params) return false;
            const int32 type = static_cast<int32>(params->getPlain(kZoneTypeParam));
            if (type == 1 || type == 2) {
                sum = static_cast<float>(static_cast<double>(sum) + params->getNormalized(kSampleLoadedParam));
                ++zones;
            }
            return false;
        },
        root, kFindSlots | kFindBankPrograms | kFindSlotPrograms | kFindSubLayers | kFindZones);
    if (count) *count = zones;
    return zones > 0 ? sum / static_cast<float>(zones) : 1.0f;
}

} // namespace Ombrix
