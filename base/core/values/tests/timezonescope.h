// Sets the process's time zone for the life of a scope and loads the time unit's zone settings; the
// zone in force before comes back afterwards.
#pragma once

#include "base/core/values/cmtime.h"
#include "base/os/system/osclock.h"

#include <string>

namespace Korvane::ValuesTest {

class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        const char* before = Os::timeZoneSetting();
        hadZone = before != nullptr;
        if (before) previous = before;
        Os::setTimeZone(zone);
        CmTime::loadZoneSettings();
    }
    ~TimeZoneScope() {
        Os::setTimeZone(hadZone ? previous.c_str() : nullptr);
        CmTime::loadZoneSettings();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::string previous;
    bool hadZone = false;
};

} // namespace Korvane::ValuesTest
