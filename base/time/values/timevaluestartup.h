// Start-up of the time values: the class records made by class identifier, the preference "Show
// Timecode Subframes" and the time domain choices.
#pragma once

#include "base/core/object/fuid.h"

namespace Korvane {

class UValue;

// Class identifiers of time values made without a class name.
// A seconds TTimeValue, asked for its value face.
constexpr FUID kTimeValueClassId{0x02F454B2, 0x650D46FB, 0xB841F663, 0x9165FA1A};
// A seconds TTimeValue, asked for ITimeValue.
constexpr FUID kTimeValueInterfaceClassId{0x938CFD58, 0x08664BEB, 0xAA5809F3, 0x9B4D4596};
// A TPrerollValue, asked for ITimeValue.
constexpr FUID kPrerollValueClassId{0xB1D77A2D, 0xD9424516, 0x82832EE4, 0x814316E1};
// A seconds TTimeFormatValue, asked for its value face.
constexpr FUID kTimeFormatValueClassId{0xE4EF4265, 0xC9C047C3, 0x9BC1B1AF, 0x3400DB8F};

// What the application framework lends the start-up procedures, when it has it.
struct TimeValueAppServices {
    // The preference handler: userChanged false asks the handler to put its state into the preference
    // value; true tells it that the user changed the value.
    using PreferenceHandler = void (*)(UValue& preference, bool userChanged);
    // Makes an on/off preference value titled title with the handler, under section and key (which loads
    // its stored state), in category. Null when there is no preference manager.
    bool (*addOnOffPreference)(const char16* title, const char8* section, const char8* key, const char16* category,
                               PreferenceHandler handler) = nullptr;
    // Redraws every window of the desktop whose class is not the given one.
    void (*redrawWindowsExcept)(const char8* windowClass) = nullptr;
    // The application's feature switch; null: every feature is off.
    bool (*isFeatureOff)(const char8* name) = nullptr;
};
void setTimeValueAppServices(const TimeValueAppServices& services);

// The handler of the preference "Show Timecode Subframes" (option bit 0 of the time display options).
void showTimecodeSubframesHandler(UValue& preference, bool userChanged);

// The start-up procedures "TTimeValue" and "TTimeDomainValue" (registered at priority 50).
bool timeValueStartup();
bool timeDomainValueStartup();

} // namespace Korvane
