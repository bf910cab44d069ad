#include "ombrix4/midi/midicontrollervalue.h"

#include <cstdio>
#include <string>

namespace Ombrix {

using Korvane::char16;
using Korvane::int32;

KR_IMPLEMENT_CMOBJECT_EX(MidiControllerValue, Korvane::UMenuValue, "MidiControllerValue", nullptr, 0)

namespace {

// The names of controllers 0..146; null entries below 128 are named "Contr. " and the number.
const char* const controllerNames[MidiControllerValue::kControllerCount] = {
    "BankSel.MSB", "Modulation", "BreathCtrl", nullptr, "Foot Ctrl", "Porta.Time", "DataEntMSB", "MainVolume",
    "Balance", nullptr, "Pan", "Expression", "FXControl1", "FXControl2", nullptr, nullptr, "Gen.Purp.1", "Gen.Purp.2",
    "Gen.Purp.3", "Gen.Purp.4", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    // 32
    "BankSel.LSB", "Modul. LSB", "BrthCt LSB", nullptr, "FootCt LSB", "Port.T LSB", "DataEntLSB", "MainVolLSB",
    "BalanceLSB", nullptr, "Pan LSB", "Expr. LSB", nullptr, nullptr, nullptr, nullptr, "Gen.P.1LSB", "Gen.P.2LSB",
    "Gen.P.3LSB", "Gen.P.4LSB", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    // 64
    "Damper Ped", "Porta. Ped", "Sostenuto ", "Soft Pedal", "Legato Sw", "Hold 2", "SoundCont 1", "SoundCont 2",
    "SoundCont 3", "SoundCont 4", "SoundCont 5", "SoundCont 6", "SoundCont 7", "SoundCont 8", "SoundCont 9",
    "SoundCont 10", "Gen.Purp.5", "Gen.Purp.6", "Gen.Purp.7", "Gen.Purp.8", "Portamento", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "FX 1 Depth", "FX 2 Depth", "FX 3 Depth", "FX 4 Depth", "FX 5 Depth",
    // 96
    "Data Incr ", "Data Decr ", "Non-RegLSB", "Non-RegMSB", "Reg LSB", "Reg MSB", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "Reset Ctrl", "Local Ctrl", "AllNoteOff", "OmniModOff", "OmniModeOn", "MonoModeOn", "PolyModeOn",
    // 128
    "Aftertouch", "PitchBend", "Contr. A", "Contr. B", "Contr. C", "Contr. D", "Contr. E", "Contr. F", "Contr. G",
    "Contr. H", "Velocity", "NE Contr. 1", "NE Contr. 2", "NE Contr. 3", "NE Contr. 4", "NE Contr. 5", "NE Contr. 6",
    "NE Contr. 7", "NE Contr. 8"};

// The value whose controller menu is open (one for the process, user-interface thread only).
MidiControllerValue* openControllerMenu = nullptr;

// A decimal integer at the start of the text (blanks skipped, optional sign, at least one digit; what
// follows the digits is ignored). Numbers beyond the 32-bit range are held at its ends.
bool readDecimal(const std::u16string& text, int32& result) {
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) negative = text[pos++] == u'-';
    if (pos >= text.size() || text[pos] < u'0' || text[pos] > u'9') return false;
    long long number = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        if (number < 0x80000000LL) number = number * 10 + (text[pos] - u'0');
    if (negative) number = -number;
    if (number > 0x7FFFFFFFLL) number = 0x7FFFFFFFLL;
    if (number < -0x80000000LL) number = -0x80000000LL;
    result = static_cast<int32>(number);
    return true;
}

} // namespace

MidiControllerValue::MidiControllerValue(int32 controllersOnly, const char16* noneText)
    : Korvane::UMenuValue(nullptr, 0), rangeText(u"-1:255;"), noneText(noneText ? noneText : u""),
      controllersOnly(controllersOnly), highestController(controllersOnly != 0 ? kHighestStandard : kHighestExtended) {}

MidiControllerValue::MidiControllerValue(const MidiControllerValue& other)
    : Korvane::UMenuValue(other), rangeText(other.rangeText), noneText(other.noneText),
      controllersOnly(other.controllersOnly), highestController(other.highestController) {}

MidiControllerValue::~MidiControllerValue() {
    // A value that goes away while its popup is open is no longer the learn target.
    if (openControllerMenu == this) openControllerMenu = nullptr;
}

Korvane::String MidiControllerValue::controllerLabel(int32 number, bool formatted) {
    if (number < 0 || number >= kControllerCount) return Korvane::String();
    char name[16];
    const char* text = controllerNames[number];
    if (!text) {
        std::snprintf(name, sizeof(name), "Contr. %d", static_cast<int>(number));
        text = name;
    }
    char label[40];
    if (!formatted || number >= 128)
        std::snprintf(label, sizeof(label), "%s", text);
    else
        std::snprintf(label, sizeof(label), "%3d - %s", static_cast<int>(number), text);
    // The names are plain ASCII.
    std::u16string wide(label, label + std::char_traits<char>::length(label));
    return Korvane::String(wide.c_str());
}

void MidiControllerValue::setRangeText(const char16* text) {
    rangeText.assignFromWide(text ? text : u"");
    setMin(-1);
    setMax(highestController);
}

void MidiControllerValue::rebuildMenu() {
    if (rangeText.compare(builtRangeText) == 0) return;
    builtRangeText.assign(rangeText);
    beginMenuRebuild();
    Korvane::UMenu* menu = getRootMenu();

    const std::u16string ranges(rangeText.text16() ? rangeText.text16() : u"");
    size_t pos = 0;
    while (pos < ranges.size()) {
        size_t end = ranges.find(u';', pos);
        if (end == std::u16string::npos) end = ranges.size();
        const std::u16string token = ranges.substr(pos, end - pos);
        pos = end + 1;

        const size_t colon = token.find(u':');
        int32 low = 0;
        if (!readDecimal(token.substr(0, colon), low)) continue;
        int32 high = low;
        if (colon != std::u16string::npos) readDecimal(token.substr(colon + 1), high);
        if (high > highestController) high = highestController;
        if (low > high) continue;
        // Every number below 0 means "none": one none item stands for all of a token's (so a far
        // negative start cannot make an endless menu).
        if (low < 0) {
            menu->addItem(noneText.text16(), -1);
            low = 0;
        }
        for (int32 n = low; n <= high; ++n) {
            const Korvane::String label = controllerLabel(n, true);
            menu->addItem(label.text16(), n);
        }
    }
}

void MidiControllerValue::toString(Korvane::String& string) const {
    const_cast<MidiControllerValue*>(this)->rebuildMenu(); // the menu is a cache of the range text
    string.remove();
    if (const Korvane::UMenuItem* item = getRootMenu()->findItemByTag(value)) string.assign(item->text);
}

void MidiControllerValue::setString(const char16* text) {
    rebuildMenu();
    if (const Korvane::UMenuItem* item = getRootMenu()->findItemByText(text)) {
        setValue(item->tag);
        return;
    }
    Korvane::UMenuValue::setString(text);
}

void MidiControllerValue::appendValueText(Korvane::String& text) {
    Korvane::String own;
    toString(own);
    text.append(own);
}

int32 MidiControllerValue::setValueText(const char16* text) {
    setString(text);
    return notifyEdit();
}

void MidiControllerValue::menuWillOpen() {
    rebuildMenu();
    openControllerMenu = this;
}

void MidiControllerValue::menuDidClose() {
    rebuildMenu();
    openControllerMenu = nullptr;
}

MidiControllerValue* MidiControllerValue::getOpenControllerMenu() {
    return openControllerMenu;
}

} // namespace Ombrix
