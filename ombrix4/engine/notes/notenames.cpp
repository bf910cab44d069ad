#include "ombrix4/engine/notes/notenames.h"

#include <cmath>

namespace Ombrix {

namespace {

const Korvane::char8* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B"};
// Semitone of each letter, indexed by the letter minus 'A'.
const int kLetterSemitones[7] = {9, 11, 0, 2, 4, 5, 7};
const bool kBlackKeys[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

constexpr double kLn2 = 0.69314718055994530942;
// The exponent constants enter in single precision.
constexpr float kLn2Quarter = static_cast<float>(kLn2 / 4.0);
constexpr float kLn2Twelfth = static_cast<float>(kLn2 / 12.0);

// Frequency of note 0 for a reference frequency of note 57.
float noteZeroFrequency(float referenceHz) {
    return static_cast<float>(static_cast<double>(referenceHz) * 0.03125 * std::exp(static_cast<double>(kLn2Quarter)));
}

float frequencyAboveNoteZero(float base, int note) {
    return base * std::exp(static_cast<float>(note) * kLn2Twelfth);
}

} // namespace

Korvane::String noteName(int note) {
    Korvane::String text;
    if (note < 0) {
        text.assign8("--");
        return text;
    }
    text.printf8("%s%2d", kNoteNames[note % 12], note / 12 - 2);
    return text;
}

int parseNoteName(Korvane::String text) {
    text.toUpper();
    if (text.isEmpty()) return -1;
    Korvane::char16 letter = text.charAt(0);
    if (letter < u'A' || letter > u'G') return -1;
    int semitone = kLetterSemitones[letter - u'A'];
    if (text.length() > 1) {
        Korvane::char16 accidental = text.charAt(1);
        if (accidental == u'#')
            ++semitone;
        else if (accidental == u'B')
            --semitone;
    }
    Korvane::int32 octave = 0;
    if (!text.scanInt32(octave, 0, true)) octave = 0;
    return (octave + 2) * 12 + semitone;
}

float noteToFrequency(int note, float referenceHz) {
    return frequencyAboveNoteZero(noteZeroFrequency(referenceHz), note);
}

int frequencyToNote(float frequencyHz, float* deviationHz, float referenceHz) {
    float base = noteZeroFrequency(referenceHz);
    // Written so that a frequency that is not a number is refused too.
    if (!(frequencyHz >= base - 1.0f)) return -1;
    double octaves = static_cast<double>(std::log(frequencyHz / base)) / kLn2;
    // An infinite frequency has no note (and would overflow the conversion to int).
    if (!std::isfinite(octaves)) return -1;
    int octave = static_cast<int>(octaves);
    int quarterTone = static_cast<int>((octaves - octave) * 24.0);
    int note = quarterTone == 23 ? (octave + 1) * 12 : octave * 12 + (quarterTone + 1) / 2;
    if (deviationHz) *deviationHz = frequencyHz - frequencyAboveNoteZero(base, note);
    return note;
}

bool isBlackKey(int note) {
    if (note < 0) return false;
    return kBlackKeys[note % 12];
}

} // namespace Ombrix
