// Note numbers in text and pitch: the name shown in views and sample-name templates, the parser of
// note names in imported chord descriptions, note/frequency conversions and the black-key test of the
// keyboard views. Note 60 is the C of octave 3 (octave = note / 12 - 2).
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/text/fstring.h"

namespace Ombrix {

// "--" for a negative note, else the name and the octave in a field of two ("C  3", "C# 3", "B 3").
Korvane::String noteName(int note);
// The note number of a name such as "C3", "c#3", "Db3" or "A-2" (octave 0 when no number follows);
// -1 when the text does not begin with a note letter.
int parseNoteName(Korvane::String text);
// The frequency of a note, referenceHz being the frequency of note 57 (220 gives 440 Hz for note 69).
float noteToFrequency(int note, float referenceHz);
// The nearest note of a frequency (a frequency midway between two notes goes to the upper one), or -1
// more than 1 Hz below note 0; stores the distance in Hz from that note's frequency in deviationHz
// when it is given.
int frequencyToNote(float frequencyHz, float* deviationHz, float referenceHz);
// True for C#, D#, F#, G# and A#; false for negative notes.
bool isBlackKey(int note);

} // namespace Ombrix
