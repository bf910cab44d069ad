#include "ombrix4/engine/zones/zoneprocessor.h"

#include "ombrix4/engine/zones/zonemanager.h"

namespace Ombrix {

int32 ZoneProcessor::setZoneManager(ZoneManager* manager) {
    if (manager == zoneManager) return 0;
    if (zoneManager && registered) zoneManager->unregisterZone(this);
    ModuleProcessor::setZoneManager(manager);
    if (manager) manager->registerZone(this);
    return 0;
}

void ZoneProcessor::setKeyRange(int32 low, int32 high) {
    ZoneManager* manager = registered ? zoneManager : nullptr;
    if (manager) manager->unregisterZone(this);
    lowKey = low;
    highKey = high;
    if (manager) manager->registerZone(this);
}

void ZoneProcessor::setVelocityRange(int32 low, int32 high) {
    lowVelocity = low;
    highVelocity = high;
}

bool ZoneProcessor::acceptsTrigger(int32 velocity, bool) {
    return velocity >= lowVelocity && velocity <= highVelocity;
}

bool ZoneProcessor::needsDeferredProcessing(EngineProcessData&) {
    return false;
}

VoiceProcessor* ZoneProcessor::buildVoiceProcessor(void*, const VoiceStartInfo&) {
    return nullptr;
}

} // namespace Ombrix
