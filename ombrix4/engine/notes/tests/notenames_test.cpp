#include "ombrix4/engine/notes/notenames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Ombrix;

namespace {

std::string text8Of(const Korvane::String& text) {
    return text.text8() ? std::string(text.text8()) : std::string();
}

} // namespace

TEST(NoteNames, NamesPrintWithOctaveInAFieldOfTwo) {
    struct Case {
        int note;
        const char* name;
    } cases[] = {{-1, "--"},  {-12, "--"},   {0, "C -2"},   {59, "B 2"},   {60, "C  3"}, {61, "C# 3"},
                 {71, "B 3"}, {120, "C  8"}, {127, "G  8"}, {144, "C 10"}, {9, "A -2"},  {70, "A# 3"}};
    for (const Case& c : cases)
        EXPECT_EQ(text8Of(noteName(c.note)), c.name) << c.note;
}

TEST(NoteNames, ParsesNamesAndRefusesMalformedOnes) {
    struct Case {
        const char* text;
        int note;
    } cases[] = {{"C3", 60}, {"c#3", 61}, {"Db3", 61}, {"A-2", 9},  {"E", 28},   {"g", 31},   {"Bb3", 70},
                 {"B3", 71}, {"C-1", 12}, {"Cb3", 59}, {"B#3", 72}, {"G8", 127}, {"C 3", 60}, {"X3", -1},
                 {"", -1},   {"#3", -1},  {"3C", -1},  {" C3", -1}, {"H3", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(parseNoteName(Korvane::String(c.text)), c.note) << c.text;
    // 16-bit texts read alike.
    EXPECT_EQ(parseNoteName(Korvane::String(u"f#4")), 78);
}

TEST(NoteNames, EveryPrintedNameParsesBack) {
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(parseNoteName(noteName(note)), note) << note;
}

TEST(NoteNames, TheCallersTextIsLeftAsItWas) {
    Korvane::String text("c#3");
    EXPECT_EQ(parseNoteName(text), 61);
    EXPECT_EQ(text8Of(text), "c#3");
}

TEST(NoteNames, NoteToFrequencyFollowsEqualTemperamentWithinAHundredthOfACent) {
    for (float reference : {220.0f, 216.0f, 221.5f}) {
        for (int note = 0; note < 128; ++note) {
            double expected = 440.0 * std::pow(2.0, (note - 69) / 12.0) * (reference / 220.0);
            double cents = 1200.0 * std::log2(noteToFrequency(note, reference) / expected);
            EXPECT_LT(std::fabs(cents), 0.01) << note << " " << reference;
        }
    }
    EXPECT_FLOAT_EQ(noteToFrequency(69, 220.0f), 440.0f);
    EXPECT_FLOAT_EQ(noteToFrequency(57, 220.0f), 220.0f);
}

TEST(NoteNames, FrequencyToNoteFindsTheNearestNoteAndItsDeviation) {
    struct Case {
        float hz;
        int note;
        float deviation;
    } cases[] = {{440.0f, 69, 0.0f}, {452.0f, 69, 12.0f}, {455.0f, 70, -11.164f}, {261.63f, 60, 0.0f}};
    for (const Case& c : cases) {
        float deviation = 1000.0f;
        EXPECT_EQ(frequencyToNote(c.hz, &deviation, 220.0f), c.note) << c.hz;
        EXPECT_NEAR(deviation, c.deviation, 0.02f) << c.hz;
        EXPECT_EQ(frequencyToNote(c.hz, nullptr, 220.0f), c.note);
    }
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(frequencyToNote(noteToFrequency(note, 220.0f), nullptr, 220.0f), note) << note;
}

TEST(NoteNames, FrequenciesBelowTheLowestNoteGiveMinusOne) {
    float deviation = 123.0f;
    EXPECT_EQ(frequencyToNote(7.0f, &deviation, 220.0f), -1);
    EXPECT_EQ(deviation, 123.0f);
    for (float hz : {7.18f, 7.5f, 8.0f, 8.18f}) {
        int note = frequencyToNote(hz, nullptr, 220.0f);
        EXPECT_TRUE(note == 0 || note == -1) << hz;
    }
    EXPECT_EQ(frequencyToNote(0.0f, nullptr, 220.0f), -1);
    EXPECT_EQ(frequencyToNote(-5.0f, nullptr, 220.0f), -1);
}

TEST(NoteNames, FrequenciesThatAreNotFiniteHaveNoNote) {
    EXPECT_EQ(frequencyToNote(std::nanf(""), nullptr, 220.0f), -1);
    EXPECT_EQ(frequencyToNote(INFINITY, nullptr, 220.0f), -1);
}

TEST(NoteNames, BlackKeys) {
    const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(isBlackKey(note), black[note % 12]) << note;
    EXPECT_TRUE(isBlackKey(61));
    EXPECT_FALSE(isBlackKey(60));
    EXPECT_FALSE(isBlackKey(64));
    EXPECT_FALSE(isBlackKey(-1));
}
