// The value of a MIDI controller parameter: a controller menu value bound to its parameter type. Its
// texts are the menu's controller names, not the type's numbers.
#pragma once

#include "ombrix4/engine/parameters/controls/parametervalue.h"
#include "ombrix4/midi/midicontrollervalue.h"

namespace Ombrix {

class ParameterMidiControllerValue : public ParameterValue<MidiControllerValue> {
public:
    // type, controllers-only flag, off text.
    ParameterMidiControllerValue(const ParameterType* type, Korvane::int32 controllersOnly, const char16* offText)
        : ParameterValue<MidiControllerValue>(type, controllersOnly, offText) {}

    // The controller menu's text of the current value.
    void appendValueText(Korvane::String& text) override { MidiControllerValue::appendValueText(text); }
    // The controller menu's text entry, reported as an edit.
    Korvane::int32 setValueText(const char16* text) override { return MidiControllerValue::setValueText(text); }
};

} // namespace Ombrix
