#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"

#include <gtest/gtest.h>

#include <string>

namespace Ombrix {
namespace {

std::u16string textOf(const ParameterType& type, double normalized) {
    char16 buffer[128] = {};
    EXPECT_TRUE(type.toString(normalized, buffer, 128));
    return std::u16string(buffer);
}

TEST(ParamCtrlShared, InstancesShowTheirStandardTexts) {
    struct Case {
        const char* name;
        const ParameterType& type;
        double normalized;
        std::u16string expected;
    };
    const Case cases[] = {
        {"gain 12 at the middle", kParamGainDb12, 0.5, u"0.0"},
        {"gain 12 at the top", kParamGainDb12, 1.0, u"12.0"},
        {"gain 12 at the bottom", kParamGainDb12, 0.0, u"-\u221E"},
        {"exp level at the middle", kParamExpLevelDb, 0.5, u"-6.0"},
        {"exp level at the bottom", kParamExpLevelDb, 0.0, u"-\u221E"},
        {"pan centre", kParamPanLeftRight, 0.5, u"C"},
        {"pan front", kParamPanFrontBack, 0.0, u"F100"},
        {"pan back", kParamPanFrontBack, 1.0, u"B100"},
        {"middle C", kParamMidiNote, 60.0 / 127.0, u"C  3"},
        {"switch on", kParamOffOn, 1.0, u"On"},
        {"percent", kParamPercent0To100, 0.5, u"50.0"},
        {"percent whole", kParamPercent0To100Whole, 0.255, u"26"},
        {"cents", kParamCents, 0.75, u"50"},
        {"tempo fine", kParamTempoFine, 0.0, u"1.000"},
        {"semitones", kParamSemitones, 0.0, u"-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.type, c.normalized), c.expected);
    }
}

TEST(ParamCtrlShared, FloatInstancesCarryTheirRangeUnitFormatPrecisionAndStep) {
    struct Case {
        const char* name;
        const ParameterTypeFloat& type;
        double minimum, maximum;
        std::u16string unit, format;
        int32 precision;
        float step;
    };
    const Case cases[] = {
        {"0..1", kParamPercent0To1, 0, 1, u"%", u"%.2f", 2, 0.f},
        {"stepped", kParamPercent0To100Stepped, 0, 100, u"%", u"%.0f", 1, 1.f},
        {"1..200", kParamPercent1To200, 1, 200, u"%", u"%.1f", 1, 0.f},
        {"-200..200", kParamPercentMinus200To200, -200, 200, u"%", u"%.0f", 0, 0.f},
        {"level", kParamLevelDb, -96, 0, u"dB", u"%.1f", 1, 0.f},
        {"exp level", kParamExpLevelDb, -96, 0, u"dB", u"%0.1f", 1, 0.1f},
        {"gain 24", kParamGainDb24, -96, 24, u"dB", u"%.1f", 1, 0.22f},
        {"ms 10000", kParamTimeMs10000, 1, 10000, u"ms", u"%.0f", 1, 0.f},
        {"ms 30000", kParamTimeMs30000, 1, 30000, u"ms", u"%.0f", 0, 1.f},
        {"tempo", kParamTempo, 1, 300, u"BPM", u"%.1f", 1, 0.f},
        {"bipolar 10", kParamBipolar10, -10, 10, u"", u"%.1f", 1, 0.f},
        {"hold", kParamPercentHold, 0, 100, u"%", u"%.1f", 1, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type.getMin(), c.minimum);
        EXPECT_EQ(c.type.getMax(), c.maximum);
        EXPECT_EQ(std::u16string(c.type.getUnit()), c.unit);
        EXPECT_EQ(std::u16string(c.type.getFormat()), c.format);
        EXPECT_EQ(c.type.getPrecision(), c.precision);
        EXPECT_FLOAT_EQ(c.type.getStep(), c.step);
    }
    EXPECT_EQ(kParamExpLevelDb.getMiddle(), -6.0);
}

TEST(ParamCtrlShared, IntegerInstancesCarryTheirRangeAndShareTheEmptyText) {
    struct Case {
        const char* name;
        const ParameterTypeInt& type;
        int32 minimum, maximum;
    };
    const Case cases[] = {
        {"controller", kParamMidiController, 0, 129},
        {"controller 129", kParamMidiController129, 0, 129},
        {"7 bit", kParamMidi7Bit, 0, 127},
        {"bipolar 127", kParamMidiBipolar127, -127, 127},
        {"positive", kParamIntPositive, 0, 2147483647},
        {"key", kParamMidiKey, -1, 127},
        {"switch", kParamOffOn, 0, 1},
        {"bytes", kParamBytes, 0, 2147483647},
        {"mask", kParamMask, 0, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type.getMin(), c.minimum);
        EXPECT_EQ(c.type.getMax(), c.maximum);
        EXPECT_EQ(c.type.getIncrement(), 1);
        EXPECT_EQ(c.type.getUnit(), kParamTextEmpty); // the one shared empty text, not a copy
    }
    EXPECT_EQ(kParamSemitones.getStepCount(), 24);
    EXPECT_EQ(kParamOctaves.getMin(), -4);
    EXPECT_EQ(kParamOctaves.getMax(), 4);
    EXPECT_EQ(std::u16string(kParamOctaves.getUnit()), u"oct");
    EXPECT_EQ(std::u16string(kParamMidiController129.getRangesText()), u"0:129;");
    EXPECT_EQ(std::u16string(kParamMidiController.getRangesText()), u"");
    EXPECT_EQ(kParamText.getUnit(), kParamTextEmpty);
    EXPECT_EQ(kParamPanLeftRight.getUnit(), kParamTextEmpty);
}

// Conversions of the shared instances run on the audio threads: round trips hold at the ends and in
// between, for every curve.
TEST(ParamCtrlShared, ConversionsRoundTrip) {
    const ParameterType* types[] = {&kParamPercentMinus100To100, &kParamExpLevelDb, &kParamGainDb12,
                                    &kParamPanLeftRight,         &kParamMidi7Bit,   &kParamTimeMs30000};
    for (const ParameterType* t : types) {
        for (double n : {0.0, 0.25, 0.5, 1.0}) {
            const double plain = t->toPlain(n);
            EXPECT_NEAR(t->toPlain(t->toNormalized(plain)), plain, 1e-6 * (1 + std::abs(plain)));
        }
    }
}

} // namespace
} // namespace Ombrix
