#include "ombrix4/engine/zones/keymap.h"

#include "ombrix4/engine/zones/zoneprocessor.h"

#include <algorithm>

namespace Ombrix {
namespace {

const std::vector<ZoneProcessor*> kNoZones;

void keyRange(const ZoneProcessor& zone, Korvane::int32& low, Korvane::int32& high) {
    low = std::clamp(zone.getLowKey(), 0, KeyMap::kKeys - 1);
    high = std::clamp(zone.getHighKey(), 0, KeyMap::kKeys - 1);
}

} // namespace

KeyMap::KeyMap() {
    for (auto& row : rows)
        row.reserve(4);
}

KeyMap::~KeyMap() {
    for (auto& row : rows)
        for (ZoneProcessor* zone : row)
            zone->release();
}

void KeyMap::addZone(ZoneProcessor* zone) {
    Korvane::int32 low = 0, high = 0;
    keyRange(*zone, low, high);
    for (Korvane::int32 k = low; k <= high; ++k) {
        zone->addRef();
        rows[k].push_back(zone);
    }
    ++zoneCount;
}

void KeyMap::removeZone(ZoneProcessor* zone) {
    Korvane::int32 low = 0, high = 0;
    keyRange(*zone, low, high);
    for (Korvane::int32 k = low; k <= high; ++k) {
        auto& row = rows[k];
        auto it = std::find(row.begin(), row.end(), zone);
        if (it == row.end()) continue;
        row.erase(it);
        zone->release();
    }
    --zoneCount;
}

const std::vector<ZoneProcessor*>& KeyMap::zonesOf(Korvane::int32 key) const {
    return key >= 0 && key < kKeys ? rows[key] : kNoZones;
}

} // namespace Ombrix
