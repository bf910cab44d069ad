#include "ombrix4/engine/parameters/parametertype.h"
#include "ombrix4/engine/parameters/paramtext.h"

#include "ombrix4/engine/parameters/tests/paramtypetexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

using namespace Ombrix;
using ParamTypeTesting::narrow;
using ParamTypeTesting::text;

namespace {

const char16 kInf[] = {0x221E, 0};
const char16 kMinusInf[] = {u'-', 0x221E, 0};

} // namespace

TEST(ParamTypeNumberReading, ReadsTheFirstNumberOfATypedText) {
    struct Case {
        const char16* text;
        bool ok;
        double value;
    } cases[] = {
        {u"3,5", true, 3.5},   {u"-.5", true, -0.5}, {u"x-3", true, -3.}, {u"Gain 3.5", true, 3.5},
        {u"1e3", true, 1000.}, {u"+7dB", true, 7.},  {u"abc", false, 0.}, {u"", false, 0.},
        {u"--4", true, -4.},   {u"- 4", true, 4.},   {u".x", false, 0.},  {u"1,5,7", true, 1.5},
    };
    for (const auto& c : cases) {
        double value = 42.;
        EXPECT_EQ(readNumberFromText(c.text, value), c.ok) << narrow(c.text);
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 42.) << narrow(c.text);
    }
    double value = 0;
    EXPECT_FALSE(readNumberFromText(nullptr, value));
    EXPECT_FALSE(readNumberFromText(u"12", value, 2));
}

TEST(ParamTypeNumberReading, LongTextsKeepTheirCommas) {
    std::u16string longText(300, u' ');
    longText.replace(100, 3, u"3,5");
    double value = 0;
    ASSERT_TRUE(readNumberFromText(longText.c_str(), value));
    EXPECT_DOUBLE_EQ(value, 3.);
    std::u16string shortText(255, u' ');
    shortText.replace(100, 3, u"3,5");
    ASSERT_TRUE(readNumberFromText(shortText.c_str(), value));
    EXPECT_DOUBLE_EQ(value, 3.5);
}

TEST(ParamTypeNumberReading, IntegersAndByteSizes) {
    int64 n = 0;
    EXPECT_TRUE(readIntegerFromText(u"CC 74", n));
    EXPECT_EQ(n, 74);
    EXPECT_TRUE(readIntegerFromText(u"x-12y", n));
    EXPECT_EQ(n, -12);
    EXPECT_FALSE(readIntegerFromText(u"- 5x", n, 0, false));
    EXPECT_TRUE(readIntegerFromText(u"99999999999999999999", n));
    EXPECT_EQ(n, INT64_MAX);
    EXPECT_FALSE(readIntegerFromText(u"none", n));

    char16 buffer[32];
    struct Case {
        int64 bytes;
        const char16* expected;
    } cases[] = {
        {1024, u"1024 Bytes"}, {2048, u"2 KB"}, {1048576, u"1024 KB"}, {3145728, u"3.00 MB"}, {1610612736, u"1.50 GB"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(formatByteSize(c.bytes, buffer, 32));
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
    EXPECT_FALSE(formatByteSize(1024, buffer, 10)); // "1024 Bytes" needs 11 with its zero
}

TEST(ParamTypeBase, ToStringCopiesIntoTheBufferAndReportsTheFit) {
    ParameterTypeFloat type(0., 100., u"%", u"%.1f", 1);
    char16 buffer[8];
    for (auto& c : buffer)
        c = u'#';
    EXPECT_TRUE(type.toString(0.5, buffer, 8));
    EXPECT_EQ(std::u16string(buffer), u"50.0");
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(buffer[i], 0) << i;
    // "100.0" is 5 characters: a buffer of 5 holds it without its zero.
    char16 small[6];
    for (auto& c : small)
        c = u'#';
    EXPECT_FALSE(type.toString(1., small, 5));
    EXPECT_EQ(std::u16string(small, 5), u"100.0");
    EXPECT_EQ(small[5], u'#'); // never written past the given size
    EXPECT_TRUE(type.toString(1., small, 6));
    EXPECT_FALSE(type.toString(1., small, 0));
    EXPECT_EQ(std::u16string(type.getUnit()), u"%");
    EXPECT_EQ(type.getTypeCode(), ParameterType::kTypeFloat);
}

TEST(ParamTypeInt, IntegerMappingRoundsAwayFromZeroAndDoesNotClamp) {
    ParameterTypeInt midi(0, 127, nullptr, u"%.0f");
    EXPECT_EQ(midi.getStepCount(), 127);
    struct Case {
        double normalized;
        double plain;
    } cases[] = {{0.5, 64.}, {-0.01, -1.}, {0., 0.}, {1., 127.}, {1.1, 140.}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(midi.toPlain(c.normalized), c.plain) << c.normalized;
    EXPECT_DOUBLE_EQ(midi.toNormalized(200.), 1.);
    EXPECT_DOUBLE_EQ(midi.toNormalized(-5.), 0.);
    EXPECT_DOUBLE_EQ(midi.toNormalized(64.), 64. / 127.);

    ParameterTypeInt semis(-12, 12, u"semi", u"%.0f");
    EXPECT_EQ(narrow(text(semis, 0.25)), "-6");
    EXPECT_DOUBLE_EQ(semis.toPlain(0.5 - 0.5 / 24.), -1.); // -0.5 rounds away from zero
    double normalized = -1;
    EXPECT_TRUE(semis.fromString(u"semi 7", normalized));
    EXPECT_DOUBLE_EQ(normalized, 19. / 24.);
    normalized = 0.3;
    EXPECT_FALSE(semis.fromString(u"abc", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.3);
    EXPECT_EQ(semis.getTypeCode(), 0);
}

TEST(ParamTypeInt, MinimumTextShowsAndReadsTheMinimum) {
    ParameterTypeIntWithMinText type(0, 10, u"", u"%.0f");
    EXPECT_EQ(text(type, 0.), kInf);
    EXPECT_EQ(narrow(text(type, 0.5)), "5");
    double normalized = 0.7;
    EXPECT_TRUE(type.fromString(kInf, normalized));
    EXPECT_EQ(normalized, 0.);
    EXPECT_TRUE(type.fromString(u"3", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.3);

    ParameterTypeIntWithMinText own(1, 5, u"", u"%.0f", u"Off");
    EXPECT_EQ(narrow(text(own, 0.)), "Off");
    EXPECT_TRUE(own.fromString(u"Off", normalized));
    EXPECT_EQ(normalized, 0.);
    EXPECT_FALSE(own.fromString(u"off", normalized)); // case-sensitive, then no number

    ParameterTypeFloatWithMinText floatType(0, 100, u"ms", u"%.0f", 0, 5.f);
    EXPECT_DOUBLE_EQ(floatType.toPlain(0.333), 33.);
    EXPECT_DOUBLE_EQ(floatType.toPlain(0.335), 34.);
    EXPECT_DOUBLE_EQ(floatType.toNormalized(33.3), 0.333);
    EXPECT_EQ(text(floatType, 0.004), kInf);
    EXPECT_EQ(narrow(text(floatType, 0.25)), "25");
}

TEST(ParamTypeInt, SwitchTexts) {
    ParameterTypeOffOn type;
    EXPECT_EQ(type.getTypeCode(), 1);
    struct Case {
        const char16* text;
        double normalized;
    } cases[] = {{u"On", 1.}, {u"on", 1.},   {u"ON", 1.}, {u"Off", 0.}, {u"1", 0.},
                 {u"0", 0.},  {u"  On", 1.}, {u"", 0.},   {u"O", 0.}};
    for (const auto& c : cases) {
        double normalized = 0.5;
        EXPECT_TRUE(type.fromString(c.text, normalized));
        EXPECT_EQ(normalized, c.normalized) << narrow(c.text);
    }
    EXPECT_EQ(narrow(text(type, 0.5)), "On");
    EXPECT_EQ(narrow(text(type, 0.49)), "Off");
    EXPECT_EQ(narrow(text(type, 1.)), "On");
}

TEST(ParamTypeInt, ByteCountsAndMasks) {
    ParameterTypeBytes bytes;
    const double maxBytes = 2147483647.;
    struct Case {
        const char16* text;
        double count;
    } cases[] = {{u"2k", 2048.},  {u"3 M", 3145728.}, {u"1g", 1073741824.}, {u"  512", 512.},
                 {u"1.5 MB", 1.}, {u"7 KB", 7168.},   {u"9g", maxBytes}};
    for (const auto& c : cases) {
        double normalized = -1;
        EXPECT_TRUE(bytes.fromString(c.text, normalized)) << narrow(c.text);
        EXPECT_DOUBLE_EQ(bytes.toPlain(normalized), c.count) << narrow(c.text);
    }
    double normalized = 0.25;
    EXPECT_FALSE(bytes.fromString(u"k", normalized));
    EXPECT_EQ(normalized, 0.25);
    EXPECT_EQ(narrow(text(bytes, bytes.toNormalized(1024.))), "1024 Bytes");
    EXPECT_EQ(narrow(text(bytes, bytes.toNormalized(2048.))), "2 KB");
    EXPECT_EQ(narrow(text(bytes, bytes.toNormalized(3145728.))), "3.00 MB");

    ParameterTypeMask mask;
    EXPECT_TRUE(mask.fromString(u" 255", normalized));
    EXPECT_DOUBLE_EQ(mask.toPlain(normalized), 255.);
    EXPECT_FALSE(mask.fromString(u"x255", normalized)); // no skipping of other characters
    EXPECT_EQ(narrow(text(mask, mask.toNormalized(2147483647.))), "2147483647");
    EXPECT_EQ(mask.getStepCount(), 2147483647);
}

TEST(ParamTypeFloat, LinearMappingClampsOnlyTowardsNormalized) {
    ParameterTypeFloat type(-96., 0., u"dB", u"%.1f", 1);
    EXPECT_DOUBLE_EQ(type.toPlain(0.5), -48.);
    EXPECT_DOUBLE_EQ(type.toPlain(1.5), 48.);
    EXPECT_DOUBLE_EQ(type.toNormalized(-200.), 0.);
    EXPECT_DOUBLE_EQ(type.toNormalized(12.), 1.);
    EXPECT_DOUBLE_EQ(type.toNormalized(-24.), 0.75);
    EXPECT_EQ(narrow(text(type, 0.75)), "-24.0");
    double normalized = 0;
    EXPECT_TRUE(type.fromString(u"-12 dB", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.875);
    EXPECT_TRUE(type.fromString(u"-6,5", normalized));
    EXPECT_DOUBLE_EQ(type.toPlain(normalized), -6.5);
}

TEST(ParamTypeFloat, ExponentialCurves) {
    ParameterTypeExpDbLevel level(-96., -6., 0., u"dB", u"%0.1f", 1, 0.1);
    EXPECT_DOUBLE_EQ(level.toPlain(0.), -96.);
    EXPECT_NEAR(level.toPlain(0.5), -6., 1e-9);
    EXPECT_NEAR(level.toPlain(1.), 0., 1e-9);
    EXPECT_NEAR(level.toNormalized(-6.), 0.5, 1e-12);
    EXPECT_NEAR(level.toNormalized(-500.), 0., 1e-12);
    EXPECT_NEAR(level.toNormalized(10.), 1., 1e-12);
    EXPECT_EQ(text(level, 0.), kMinusInf);
    EXPECT_EQ(narrow(text(level, 0.5)), "-6.0");
    double normalized = 0.5;
    EXPECT_TRUE(level.fromString(u"-oo", normalized));
    EXPECT_EQ(normalized, 0.);
    EXPECT_TRUE(level.fromString(kInf, normalized));
    EXPECT_EQ(normalized, 0.);
    EXPECT_TRUE(level.fromString(u"-6", normalized));
    EXPECT_NEAR(normalized, 0.5, 1e-12);
    EXPECT_FALSE(level.fromString(u"loud", normalized));

    ParameterTypeFloatExp freq(20., 20000., u"Hz", u"%.0f", 0, 1.);
    EXPECT_NEAR(freq.getMiddle(), 632.4555320336759, 1e-9);
    EXPECT_NEAR(freq.toPlain(0.), 20., 1e-9);
    EXPECT_NEAR(freq.toPlain(0.5), 632.4555320336759, 1e-9);
    EXPECT_NEAR(freq.toPlain(1.), 20000., 1e-6);
    for (double x : {0.1, 0.3, 0.77, 0.95})
        EXPECT_NEAR(freq.toNormalized(freq.toPlain(x)), x, 1e-12);
    EXPECT_EQ(freq.getStep(), 1.f);
}

TEST(ParamTypeFloat, SplitLevelMapping) {
    ParameterTypedBLevelFloat gain(-96., 12., u"dB", u"%.1f", 1);
    struct Case {
        double normalized;
        double plain;
    } cases[] = {{0.75, 6.}, {0.5, 0.}, {0.25, -24.}, {0.02, -96.}, {0.03125, -96.}, {1., 12.}, {0., -96.}};
    for (const auto& c : cases)
        EXPECT_NEAR(gain.toPlain(c.normalized), c.plain, 1e-12) << c.normalized;
    EXPECT_DOUBLE_EQ(gain.toNormalized(-24.), 0.25);
    EXPECT_DOUBLE_EQ(gain.toNormalized(12.), 1.);
    EXPECT_DOUBLE_EQ(gain.toNormalized(-96.), 0.);
    EXPECT_DOUBLE_EQ(gain.toNormalized(-200.), 0.);
    EXPECT_DOUBLE_EQ(gain.toNormalized(6.), 0.75);
    EXPECT_EQ(narrow(text(gain, 0.5)), "0.0");
    EXPECT_EQ(narrow(text(gain, 1.)), "12.0");
    EXPECT_EQ(text(gain, 0.), kMinusInf);
    EXPECT_EQ(text(gain, 0.01), kMinusInf);
    EXPECT_EQ(gain.getStep(), 0.22f);
    double normalized = 0.5;
    EXPECT_TRUE(gain.fromString(u"-oo", normalized));
    EXPECT_EQ(normalized, 0.);
    EXPECT_TRUE(gain.fromString(u"-24", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.25);
}

TEST(ParamTypeFloat, PanTexts) {
    ParameterTypePan pan(u"LCR");
    struct Case {
        double normalized;
        const char16* expected;
    } cases[] = {{0.5, u"C"},        {0.75, u"R50"}, {0.25, u"L50"}, {0.525, u"R 5"},
                 {0.500001, u"R 0"}, {0., u"L100"},  {1., u"R100"}};
    for (const auto& c : cases) {
        bool fitted = false;
        EXPECT_EQ(text(pan, c.normalized, &fitted), c.expected) << c.normalized;
        EXPECT_TRUE(fitted);
    }
    struct Parse {
        const char16* text;
        double normalized;
    } parses[] = {{u"L30", 0.35}, {u"c", 0.5},    {u"R", 1.},        {u"l", 0.},
                  {u"R30", 0.65}, {u"-30", 0.35}, {u"  r 50", 0.75}, {u"30", 0.65}};
    for (const auto& p : parses) {
        double normalized = -1;
        EXPECT_TRUE(pan.fromString(p.text, normalized)) << narrow(p.text);
        EXPECT_NEAR(normalized, p.normalized, 1e-12) << narrow(p.text);
    }
    double normalized = 0.1;
    EXPECT_FALSE(pan.fromString(u"middle", normalized));
    EXPECT_EQ(normalized, 0.1);

    ParameterTypePan frontBack(u"FCB");
    EXPECT_EQ(narrow(text(frontBack, 0.)), "F100");
    EXPECT_EQ(narrow(text(frontBack, 1.)), "B100");
    EXPECT_TRUE(frontBack.fromString(u"f", normalized));
    EXPECT_EQ(normalized, 0.);
}

TEST(ParamTypeFloat, LeftRightFactorTexts) {
    ParameterTypeLR lr(u"LCR", -1., 1., u"", u"%.2f", 2);
    struct Case {
        double normalized;
        const char16* expected;
    } cases[] = {{0.75, u"Rx0.50"}, {0.25, u"Lx0.50"}, {1., u"Rx0.00"},
                 {0., u"Lx0.00"},   {0.5, u"C"},       {0.51, u"Rx0.98"}};
    for (const auto& c : cases)
        EXPECT_EQ(text(lr, c.normalized), c.expected) << c.normalized;
    struct Parse {
        const char16* text;
        double normalized;
    } parses[] = {{u"Rx0.50", 0.75}, {u"Lx0.50", 0.25}, {u"-0.5", 0.25}, {u"r", 1.}, {u" lx0.00", 0.}, {u"C", 0.5}};
    for (const auto& p : parses) {
        double normalized = -1;
        EXPECT_TRUE(lr.fromString(p.text, normalized)) << narrow(p.text);
        EXPECT_NEAR(normalized, p.normalized, 1e-12) << narrow(p.text);
    }
    double normalized = 0.3;
    EXPECT_TRUE(lr.fromString(u"nothing", normalized)); // always true, output kept
    EXPECT_EQ(normalized, 0.3);
}

TEST(ParamTypeFloat, HyperbolicSineMapping) {
    ParameterTypeSinhFloat type(-50., 100., 0.5, 2., u"", u"%.2f", 2);
    EXPECT_DOUBLE_EQ(type.toPlain(0.5), 0.);
    EXPECT_NEAR(type.toPlain(1.), 100. * 0.5 * std::sinh(2.), 1e-9);
    EXPECT_NEAR(type.toPlain(0.), -50. * 0.5 * std::sinh(2.), 1e-9);
    for (double x : {0., 0.2, 0.5, 0.6, 1.})
        EXPECT_NEAR(type.toNormalized(type.toPlain(x)), x, 1e-12) << x;
}

TEST(ParamTypeClone, CopiesConvertExactlyAsTheOriginal) {
    std::unique_ptr<ParameterType> types[] = {
        std::make_unique<ParameterTypeInt>(-12, 12, u"semi", u"%.0f", 2),
        std::make_unique<ParameterTypeIntWithMinText>(0, 10, u"", u"%.0f", u"none", 1),
        std::make_unique<ParameterTypeBytes>(),
        std::make_unique<ParameterTypeMask>(),
        std::make_unique<ParameterTypeOffOn>(),
        std::make_unique<ParameterTypeFloat>(1., 300., u"BPM", u"%.3f", 3, 0.5f),
        std::make_unique<ParameterTypeFloatWithMinText>(0, 100, u"ms", u"%.0f", 0, 1.f, nullptr),
        std::make_unique<ParameterTypeFloatHold>(0., 100., u"%", u"%.1f", 1, 0.f),
        std::make_unique<ParameterTypeFloatExp>(20., 20000., u"Hz", u"%.0f", 0, 1.),
        std::make_unique<ParameterTypeFloatExp>(0., 10., 100., u"ms", u"%.1f", 1, 0.),
        std::make_unique<ParameterTypeExpDbLevel>(-96., -6., 0., u"dB", u"%0.1f", 1, 0.1),
        std::make_unique<ParameterTypedBLevelFloat>(-96., 24., u"dB", u"%.1f", 1),
        std::make_unique<ParameterTypePan>(u"FCB"),
        std::make_unique<ParameterTypeLR>(u"LCR", -1., 1., u"", u"%.2f", 2, 0.f),
        std::make_unique<ParameterTypeSinhFloat>(-50., 100., 0.5, 2., u"", u"%.2f", 2, 0.),
    };
    for (const auto& type : types) {
        std::unique_ptr<ParameterType> copy(type->clone());
        ASSERT_TRUE(copy);
        EXPECT_EQ(typeid(*copy), typeid(*type));
        EXPECT_EQ(copy->getTypeCode(), type->getTypeCode());
        EXPECT_EQ(copy->getStepCount(), type->getStepCount());
        EXPECT_EQ(std::u16string(copy->getUnit()), std::u16string(type->getUnit()));
        EXPECT_EQ(std::u16string(copy->getFormat()), std::u16string(type->getFormat()));
        for (double x = -0.1; x <= 1.1; x += 0.0125) {
            EXPECT_EQ(copy->toPlain(x), type->toPlain(x)) << typeid(*type).name() << " " << x;
            double plain = type->toPlain(x);
            EXPECT_EQ(copy->toNormalized(plain), type->toNormalized(plain)) << typeid(*type).name();
            EXPECT_EQ(text(*copy, x), text(*type, x)) << typeid(*type).name() << " " << x;
        }
    }
}
