// MidiControllerValue: the menu value behind every choice of a MIDI controller. Its integer is the
// controller number (-1 none, 0..127 control changes, 128 aftertouch, 129 pitch bend, 130..137 further
// controllers, 138 velocity, 139..146 note-expression controllers); its menu lists the numbers of its
// range text with their names and is rebuilt lazily when that text changed. User-interface thread only.
#pragma once

#include "base/core/text/fstring.h"
#include "base/platform/values/umenuvalue.h"

namespace Ombrix {

class MidiControllerValue : public Korvane::UMenuValue {
public:
    KR_DECLARE_CMOBJECT(MidiControllerValue, UMenuValue)

    static constexpr Korvane::int32 kControllerCount = 147; // numbers 0..146 have names
    static constexpr Korvane::int32 kHighestStandard = 129; // controllers only: up to pitch bend
    static constexpr Korvane::int32 kHighestExtended = 146;

    // controllersOnly: the menu ends at 129 (else 146). noneText: the item text for numbers below 0.
    explicit MidiControllerValue(Korvane::int32 controllersOnly = 1, const Korvane::char16* noneText = nullptr);
    // Copies the texts, the flag and the highest number; the copy builds its menu on its next request.
    MidiControllerValue(const MidiControllerValue& other);
    ~MidiControllerValue() override;

    // The name of a controller 0..146; with formatted and a number below 128, "%3d - %s" of number and
    // name. Numbers outside 0..146 give an empty text.
    static Korvane::String controllerLabel(Korvane::int32 number, bool formatted);

    // Replaces the range text ("low:high;" tokens) and widens the value's range to -1..highest number;
    // the menu follows at its next request.
    void setRangeText(const Korvane::char16* text);
    const Korvane::FString& getRangeText() const { return rangeText; }
    const Korvane::FString& getNoneText() const { return noneText; }
    Korvane::int32 isControllersOnly() const { return controllersOnly; }
    Korvane::int32 getHighestController() const { return highestController; }

    // Builds the menu from the range text unless it was built from this very text.
    void rebuildMenu();

    // The text of the chosen item (the item tagged with the value), after bringing the menu up to date;
    // empty when no item has that tag.
    void toString(Korvane::String& string) const override;
    // Text entry: the item whose text is the given text is chosen; any other text is read as a number.
    void setString(const Korvane::char16* text) override;
    // Appends the text of the chosen item.
    virtual void appendValueText(Korvane::String& text);
    // Sets the value from a text (as setString) and reports it as an edit (its result).
    virtual Korvane::int32 setValueText(const Korvane::char16* text);

    // Around the value's popup: while it is open the value is the one the controller-learn pass sets.
    void menuWillOpen();
    void menuDidClose();
    static MidiControllerValue* getOpenControllerMenu();

protected:
    Korvane::FString rangeText;
    Korvane::FString builtRangeText;
    Korvane::FString noneText;
    Korvane::int32 controllersOnly;
    Korvane::int32 highestController;
};

} // namespace Ombrix
