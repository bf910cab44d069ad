// User-visible texts built from templates with the numbered placeholders "%0" to "%4", the comparison
// of two attribute lists by content, and the note-value list of the MIDI players.
#pragma once

#include "base/core/text/fstring.h"
#include "base/core/text/translatedtext.h"

namespace Korvane {
class FAttributes;
}

namespace Ombrix {

class ParameterTypeStringList;

// result = text (as 16-bit text) with "%0" .. "%4" replaced by a0 .. a4 in that order, every
// occurrence; text an earlier argument brought in is replaced by a later one too. Higher placeholders
// stay.
Korvane::String& formatText(Korvane::String& result, const Korvane::ConstString& text, const Korvane::ConstString& a0,
                            const Korvane::ConstString& a1, const Korvane::ConstString& a2,
                            const Korvane::ConstString& a3, const Korvane::ConstString& a4);
// The same for the translation of a template constant.
Korvane::String& formatTranslatedText(Korvane::String& result, Korvane::TranslatableText& textTemplate,
                                      const Korvane::ConstString& a0, const Korvane::ConstString& a1,
                                      const Korvane::ConstString& a2, const Korvane::ConstString& a3,
                                      const Korvane::ConstString& a4);

// True for the same list, false when either is null; else true exactly when both lists written in
// their binary form give the same bytes (so the order of entries counts).
bool attributesEqual(Korvane::FAttributes* a, Korvane::FAttributes* b);

// The shared list type of the players' note values: "1/64" .. "1/1" (17 entries, ordered by length).
const ParameterTypeStringList& noteValueListType();

} // namespace Ombrix
