#include "base/time/values/timevaluestartup.h"

#include "base/core/object/metaclass.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/time/components/timedisplayoptions.h"
#include "base/time/values/tprerollvalue.h"
#include "base/time/values/ttimedomainvalue.h"
#include "base/time/values/ttimevalue.h"

#include <new>

namespace Korvane {

namespace {

TimeValueAppServices appServices;

FObject* newSecondsTimeValue() {
    return new (std::nothrow) TTimeValue(TimeDomain(kTimeSeconds, 1.0), false);
}

FObject* newPrerollValue() {
    return new (std::nothrow) TPrerollValue;
}

FObject* newSecondsTimeFormatValue() {
    return new (std::nothrow) TTimeFormatValue(kTimeSeconds, 1.0);
}

// Classes made only by class identifier; the caller asks the object for the interface it wants.
MetaClass timeValueById(nullptr, &newSecondsTimeValue, kTimeValueClassId.toTUID());
MetaClass timeValueInterfaceById(nullptr, &newSecondsTimeValue, kTimeValueInterfaceClassId.toTUID());
MetaClass prerollValueById(nullptr, &newPrerollValue, kPrerollValueClassId.toTUID());
MetaClass timeFormatValueById(nullptr, &newSecondsTimeFormatValue, kTimeFormatValueClassId.toTUID());

OneTimeProcedure timeValueStart(true, &timeValueStartup, "TTimeValue", 50);
OneTimeProcedure timeDomainValueStart(true, &timeDomainValueStartup, "TTimeDomainValue", 50);

} // namespace

void setTimeValueAppServices(const TimeValueAppServices& services) {
    appServices = services;
}

void showTimecodeSubframesHandler(UValue& preference, bool userChanged) {
    if (!userChanged) {
        preference.setValue(hasTimeDisplayOption(kShowTimecodeSubframes) ? 1 : 0);
        return;
    }
    int32 before = getTimeDisplayOptions();
    int32 after = preference.getValue() != 0 ? (before | kShowTimecodeSubframes) : (before & ~kShowTimecodeSubframes);
    setTimeDisplayOptions(after);
    // Every time text follows the new setting.
    if (after != before && appServices.redrawWindowsExcept) appServices.redrawWindowsExcept("UModalDialog");
}

bool timeValueStartup() {
    if (appServices.addOnOffPreference)
        appServices.addOnOffPreference(u"Show Timecode Subframes", "TTimeValue", "Show Timecode Subframes",
                                       u"Transport", &showTimecodeSubframesHandler);
    return true;
}

bool timeDomainValueStartup() {
    setupTimeDomainChoices(appServices.isFeatureOff);
    return true;
}

} // namespace Korvane
