// The zones of a key map by MIDI key: for every key 0 to 127 the zones whose key range covers it, so that a
// note looks up its zones by row instead of testing every zone. Every row entry holds one reference to its
// zone. The zone manager keeps a default map; a MIDI module that feeds zones owns at most one map of its own.
#pragma once

#include "base/core/object/ftypes.h"

#include <vector>

namespace Ombrix {

class ZoneProcessor;

class KeyMap {
public:
    static constexpr Korvane::int32 kKeys = 128;

    KeyMap();
    // Releases every entry.
    ~KeyMap();
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    // Adds the zone to every row of its key range (both ends clamped to 0..127), one reference per row; the
    // zone count goes up by one.
    void addZone(ZoneProcessor* zone);
    // Removes the zone's first entry from every row of its key range (a row without it keeps what it has) and
    // releases it; the zone count goes down by one.
    void removeZone(ZoneProcessor* zone);

    Korvane::int32 getZoneCount() const { return zoneCount; }
    bool isEmpty() const { return zoneCount <= 0; }
    // The zones of a key, in the order they were added; empty outside 0..127.
    const std::vector<ZoneProcessor*>& zonesOf(Korvane::int32 key) const;

private:
    Korvane::int32 zoneCount = 0;
    std::vector<ZoneProcessor*> rows[kKeys];
};

} // namespace Ombrix
