#include "ombrix4/engine/parameters/parametertype.h"

#include "ombrix4/engine/parameters/paramtext.h"

#include "base/core/text/constring.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace Ombrix {

const char16 kParamTextInfinity[] = {0x221E, 0};
const char16 kParamTextMinusInfinity[] = {u'-', 0x221E, 0};
const char16 kParamTextEmpty[] = {0};

namespace {

// formatDouble never writes more than 511 characters, so a buffer on the stack takes every formatted value.
constexpr int32 kFormatCapacity = 512;
constexpr int32 kMaxInt32 = std::numeric_limits<int32>::max();

const char16* orEmpty(const char16* text) {
    return text ? text : kParamTextEmpty;
}

// Nearest whole number, an exact .5 going away from zero.
double roundAway(double v) {
    return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
}

double clampTo(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// A double as a 64-bit integer, truncated; saturated outside the range (NaN gives 0).
int64 toInt64Saturated(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64>::min();
    return static_cast<int64>(v);
}

// The text after its leading blanks, in upper case.
std::u16string blankSkippedUpper(const char16* text) {
    std::u16string result(text + skipBlanks(text));
    for (auto& c : result)
        c = Korvane::ConstString::toUpperWide(c);
    return result;
}

// "%c%2d" / "%c%d" into a wide text.
std::u16string letterAndNumber(char16 letter, int64 number, int32 width) {
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%*lld", static_cast<int>(width), static_cast<long long>(number));
    std::u16string result(1, letter);
    for (const char* p = digits; *p; ++p)
        result.push_back(static_cast<char16>(*p));
    return result;
}

} // namespace

//------------------------------------------------------------------------------------------------------
ParameterType::ParameterType(const char16* unit, const char16* format, int32 stepCount) noexcept
    : unit(orEmpty(unit)), format(orEmpty(format)), stepCount(stepCount) {}

ParameterType::~ParameterType() = default;

bool ParameterType::fromString(const char16* text, double& normalized) const {
    double plain = 0;
    if (!readNumberFromText(text, plain, 0, true)) return false;
    normalized = toNormalized(plain);
    return true;
}

bool ParameterType::toString(double normalized, char16* buffer, int32 size) const {
    return formatPlain(toPlain(normalized), buffer, size);
}

bool ParameterType::formatPlain(double plain, char16* buffer, int32 size) const {
    char16 text[kFormatCapacity];
    int32 length = formatDouble(format, plain, text, kFormatCapacity);
    return copyTextToBuffer(text, length, buffer, size);
}

double ParameterType::toPlain(double normalized) const {
    return normalized;
}

double ParameterType::toNormalized(double plain) const {
    return plain;
}

//------------------------------------------------------------------------------------------------------
ParameterTypeInt::ParameterTypeInt(int32 minimum, int32 maximum, const char16* unit, const char16* format,
                                   int32 increment) noexcept
    : ParameterType(unit, format, static_cast<int32>(static_cast<int64>(maximum) - minimum)), minimum(minimum),
      maximum(maximum), increment(increment) {}

double ParameterTypeInt::toPlain(double normalized) const {
    return roundAway(minimum + (static_cast<double>(maximum) - minimum) * normalized);
}

double ParameterTypeInt::toNormalized(double plain) const {
    if (stepCount == 0 || !(plain == plain)) return 0.;
    double c = clampTo(plain, minimum, maximum);
    return (c - minimum) / stepCount;
}

ParameterType* ParameterTypeInt::clone() const {
    return new ParameterTypeInt(minimum, maximum, unit, format, increment);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeIntWithMinText::ParameterTypeIntWithMinText(int32 minimum, int32 maximum, const char16* unit,
                                                         const char16* format, const char16* minText,
                                                         int32 increment) noexcept
    : ParameterTypeInt(minimum, maximum, unit, format, increment), minText(minText ? minText : kParamTextInfinity) {}

bool ParameterTypeIntWithMinText::fromString(const char16* text, double& normalized) const {
    if (textsEqual(text, minText)) {
        normalized = 0.;
        return true;
    }
    return ParameterTypeInt::fromString(text, normalized);
}

bool ParameterTypeIntWithMinText::toString(double normalized, char16* buffer, int32 size) const {
    double plain = toPlain(normalized);
    if (plain > minimum) return formatPlain(plain, buffer, size);
    return copyText(minText, buffer, size);
}

ParameterType* ParameterTypeIntWithMinText::clone() const {
    return new ParameterTypeIntWithMinText(minimum, maximum, unit, format, minText, increment);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeBytes::ParameterTypeBytes() noexcept : ParameterTypeInt(0, kMaxInt32, kParamTextEmpty, u"%.0f", 1) {}

bool ParameterTypeBytes::fromString(const char16* text, double& normalized) const {
    if (!text) return false;
    int32 i = skipBlanks(text);
    int64 count = 0;
    if (!readIntegerFromText(text, count, i, false)) return false;
    if (text[i] == u'+' || text[i] == u'-') ++i;
    while (text[i] != 0 && ((text[i] >= u'0' && text[i] <= u'9') || isBlankChar(text[i])))
        ++i;
    double bytes = static_cast<double>(count);
    switch (text[i]) {
    case u'g':
    case u'G':
        bytes *= 1073741824.0;
        break;
    case u'm':
    case u'M':
        bytes *= 1048576.0;
        break;
    case u'k':
    case u'K':
        bytes *= 1024.0;
        break;
    default:
        break;
    }
    normalized = toNormalized(bytes);
    return true;
}

bool ParameterTypeBytes::toString(double normalized, char16* buffer, int32 size) const {
    return formatByteSize(toInt64Saturated(toPlain(normalized)), buffer, size);
}

ParameterType* ParameterTypeBytes::clone() const {
    return new ParameterTypeBytes;
}

//------------------------------------------------------------------------------------------------------
ParameterTypeMask::ParameterTypeMask() noexcept : ParameterTypeInt(0, kMaxInt32, kParamTextEmpty, u"%.0f", 1) {}

bool ParameterTypeMask::fromString(const char16* text, double& normalized) const {
    if (!text) return false;
    int64 value = 0;
    if (!readIntegerFromText(text, value, skipBlanks(text), false)) return false;
    normalized = toNormalized(static_cast<double>(value));
    return true;
}

bool ParameterTypeMask::toString(double normalized, char16* buffer, int32 size) const {
    char digits[32];
    std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(toInt64Saturated(toPlain(normalized))));
    return copyAsciiText(digits, buffer, size);
}

ParameterType* ParameterTypeMask::clone() const {
    return new ParameterTypeMask;
}

//------------------------------------------------------------------------------------------------------
ParameterTypeOffOn::ParameterTypeOffOn() noexcept : ParameterTypeInt(0, 1, kParamTextEmpty, u"%.0f", 1) {}

bool ParameterTypeOffOn::fromString(const char16* text, double& normalized) const {
    normalized = 0.;
    if (!text) return true;
    int32 i = skipBlanks(text);
    if (text[i] != 0 && (text[i + 1] == u'n' || text[i + 1] == u'N')) normalized = 1.;
    return true;
}

bool ParameterTypeOffOn::toString(double normalized, char16* buffer, int32 size) const {
    return copyText(normalized >= 0.5 ? u"On" : u"Off", buffer, size);
}

ParameterType* ParameterTypeOffOn::clone() const {
    return new ParameterTypeOffOn;
}

//------------------------------------------------------------------------------------------------------
ParameterTypeFloat::ParameterTypeFloat(double minimum, double maximum, const char16* unit, const char16* format,
                                       int32 precision, float step) noexcept
    : ParameterType(unit, format, 0), minimum(minimum), maximum(maximum), precision(precision), step(step) {}

double ParameterTypeFloat::toPlain(double normalized) const {
    return linearToPlain(normalized);
}

double ParameterTypeFloat::linearToNormalized(double plain) const {
    double range = maximum - minimum;
    if (range == 0. || !(plain == plain)) return 0.;
    return (clampTo(plain, minimum, maximum) - minimum) / range;
}

double ParameterTypeFloat::toNormalized(double plain) const {
    return linearToNormalized(plain);
}

ParameterType* ParameterTypeFloat::clone() const {
    return new ParameterTypeFloat(minimum, maximum, unit, format, precision, step);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeFloatWithMinText::ParameterTypeFloatWithMinText(int32 minimum, int32 maximum, const char16* unit,
                                                             const char16* format, int32 precision, float step,
                                                             const char16* minText) noexcept
    : ParameterTypeFloat(minimum, maximum, unit, format, precision, step),
      minText(minText ? minText : kParamTextInfinity) {}

bool ParameterTypeFloatWithMinText::fromString(const char16* text, double& normalized) const {
    if (textsEqual(text, minText)) {
        normalized = 0.;
        return true;
    }
    return ParameterTypeFloat::fromString(text, normalized);
}

bool ParameterTypeFloatWithMinText::toString(double normalized, char16* buffer, int32 size) const {
    double plain = toPlain(normalized);
    if (plain > minimum) return formatPlain(plain, buffer, size);
    return copyText(minText, buffer, size);
}

double ParameterTypeFloatWithMinText::toPlain(double normalized) const {
    return roundAway(linearToPlain(normalized));
}

ParameterType* ParameterTypeFloatWithMinText::clone() const {
    return new ParameterTypeFloatWithMinText(static_cast<int32>(minimum), static_cast<int32>(maximum), unit, format,
                                             precision, step, minText);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeFloatHold::ParameterTypeFloatHold(double minimum, double maximum, const char16* unit, const char16* format,
                                               int32 precision, float step) noexcept
    : ParameterTypeFloat(minimum, maximum, unit, format, precision, step) {}

ParameterType* ParameterTypeFloatHold::clone() const {
    return new ParameterTypeFloatHold(minimum, maximum, unit, format, precision, step);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeFloatExp::ParameterTypeFloatExp(double minimum, double maximum, const char16* unit, const char16* format,
                                             int32 precision, double step) noexcept
    : ParameterTypeFloatExp(minimum, std::sqrt(minimum * maximum), maximum, unit, format, precision, step) {}

ParameterTypeFloatExp::ParameterTypeFloatExp(double minimum, double middle, double maximum, const char16* unit,
                                             const char16* format, int32 precision, double step) noexcept
    : ParameterTypeFloat(minimum, maximum, unit, format, precision, static_cast<float>(step)), middle(middle) {
    curveScale = (middle - minimum) * (middle - minimum) / (maximum - 2. * middle + minimum);
    curveOffset = minimum - curveScale;
    curveBase = (maximum - curveOffset) / curveScale;
    inverseLogBase = 1. / std::log(curveBase);
}

double ParameterTypeFloatExp::toPlain(double normalized) const {
    // b^x * f + c written as (b^x - 1) * f + minimum, which is the same curve but gives the minimum
    // exactly at 0 (so that the level kinds show their minimum text there).
    return (std::pow(curveBase, normalized) - 1.) * curveScale + minimum;
}

double ParameterTypeFloatExp::toNormalized(double plain) const {
    if (!(plain == plain)) return 0.;
    double v = clampTo(plain, minimum, maximum);
    return std::log((v - curveOffset) / curveScale) * inverseLogBase;
}

ParameterType* ParameterTypeFloatExp::clone() const {
    return new ParameterTypeFloatExp(minimum, middle, maximum, unit, format, precision, step);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeExpDbLevel::ParameterTypeExpDbLevel(double minimum, double middle, double maximum, const char16* unit,
                                                 const char16* format, int32 precision, double step) noexcept
    : ParameterTypeFloatExp(minimum, middle, maximum, unit, format, precision, step) {}

namespace {

bool readMinusInfinity(const char16* text) {
    return textsEqual(text, u"-oo") || textsEqual(text, kParamTextInfinity);
}

} // namespace

bool ParameterTypeExpDbLevel::fromString(const char16* text, double& normalized) const {
    if (ParameterTypeFloatExp::fromString(text, normalized)) return true;
    if (!readMinusInfinity(text)) return false;
    normalized = 0.;
    return true;
}

bool ParameterTypeExpDbLevel::toString(double normalized, char16* buffer, int32 size) const {
    if (toPlain(normalized) > minimum) return ParameterTypeFloatExp::toString(normalized, buffer, size);
    return copyText(kParamTextMinusInfinity, buffer, size);
}

ParameterType* ParameterTypeExpDbLevel::clone() const {
    return new ParameterTypeExpDbLevel(minimum, middle, maximum, unit, format, precision, step);
}

//------------------------------------------------------------------------------------------------------
ParameterTypedBLevelFloat::ParameterTypedBLevelFloat(double minimum, double maximum, const char16* unit,
                                                     const char16* format, int32 precision) noexcept
    : ParameterTypeFloat(minimum, maximum, unit, format, precision, 0.22f), lowerThreshold(kLowerThreshold) {}

bool ParameterTypedBLevelFloat::fromString(const char16* text, double& normalized) const {
    if (ParameterTypeFloat::fromString(text, normalized)) return true;
    if (!readMinusInfinity(text)) return false;
    normalized = 0.;
    return true;
}

bool ParameterTypedBLevelFloat::toString(double normalized, char16* buffer, int32 size) const {
    double plain = toPlain(normalized);
    if (plain > minimum) return formatPlain(plain, buffer, size);
    return copyText(kParamTextMinusInfinity, buffer, size);
}

double ParameterTypedBLevelFloat::toPlain(double normalized) const {
    if (normalized >= 0.5) return 2. * maximum * (normalized - 0.5);
    if (!(normalized >= lowerThreshold)) return minimum; // also for NaN
    return minimum * (-1. - std::log2(normalized)) * 0.25;
}

double ParameterTypedBLevelFloat::toNormalized(double plain) const {
    if (!(plain == plain)) return 0.;
    double v = clampTo(plain, minimum, maximum);
    if (v <= minimum) return 0.;
    if (v >= 0.) return maximum > 0. ? v * 0.5 / maximum + 0.5 : 0.5;
    return std::exp2(4. * v / (-minimum) - 1.);
}

ParameterType* ParameterTypedBLevelFloat::clone() const {
    return new ParameterTypedBLevelFloat(minimum, maximum, unit, format, precision);
}

//------------------------------------------------------------------------------------------------------
namespace {

// Side letters: left, centre, right; a text shorter than three characters counts as "LCR".
const char16* validLetters(const char16* letters) {
    if (!letters || !letters[0] || !letters[1] || !letters[2]) return u"LCR";
    return letters;
}

// A single character naming a side: 0, 0.5 or 1; -1 when the text is not one side letter.
double sideLetterValue(const std::u16string& text, const char16* letters) {
    if (text.size() != 1) return -1.;
    if (text[0] == letters[0]) return 0.;
    if (text[0] == letters[2]) return 1.;
    if (text[0] == letters[1]) return 0.5;
    return -1.;
}

} // namespace

ParameterTypePan::ParameterTypePan(const char16* sideLetters) noexcept
    : ParameterTypeFloat(-100., 100., kParamTextEmpty, u"%.0f", 0, 0.f), sideLetters(validLetters(sideLetters)) {}

bool ParameterTypePan::fromString(const char16* text, double& normalized) const {
    if (!text) return false;
    std::u16string upper = blankSkippedUpper(text);
    double side = sideLetterValue(upper, sideLetters);
    if (side >= 0.) {
        normalized = side;
        return true;
    }
    for (auto& c : upper)
        if (c == sideLetters[0]) c = u'-';
    return ParameterTypeFloat::fromString(upper.c_str(), normalized);
}

bool ParameterTypePan::toString(double normalized, char16* buffer, int32 size) const {
    if (normalized == 0.5) return copyTextToBuffer(sideLetters + 1, 1, buffer, size);
    double plain = toPlain(normalized);
    std::u16string text = plain > 0. ? letterAndNumber(sideLetters[2], toInt64Saturated(plain + 0.5), 2)
                                     : letterAndNumber(sideLetters[0], toInt64Saturated(-plain + 0.5), 2);
    return copyText(text, buffer, size);
}

ParameterType* ParameterTypePan::clone() const {
    return new ParameterTypePan(sideLetters);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeLR::ParameterTypeLR(const char16* sideLetters, double minimum, double maximum, const char16* unit,
                                 const char16* format, int32 precision, float step) noexcept
    : ParameterTypeFloat(minimum, maximum, unit, format, precision, step), sideLetters(validLetters(sideLetters)) {}

bool ParameterTypeLR::fromString(const char16* text, double& normalized) const {
    if (!text) return true;
    std::u16string upper = blankSkippedUpper(text);
    double side = sideLetterValue(upper, sideLetters);
    if (side >= 0.) {
        normalized = side;
        return true;
    }
    bool hasFactor = upper.find(u'X') != std::u16string::npos;
    std::u16string number;
    for (char16 c : upper) {
        if (c == u'X' || c == u'x') continue;
        number.push_back(c == sideLetters[0] ? char16(u'-') : c);
    }
    double r = normalized;
    ParameterTypeFloat::fromString(number.c_str(), r);
    if (hasFactor) r = r > 0.5 ? 1.5 - r : 0.5 - r;
    normalized = r;
    return true;
}

bool ParameterTypeLR::toString(double normalized, char16* buffer, int32 size) const {
    if (normalized == 0.5) return copyTextToBuffer(sideLetters + 1, 1, buffer, size);
    double plain = toPlain(normalized);
    char16 factor[kFormatCapacity];
    std::u16string text;
    if (plain >= 0.) {
        int32 n = formatDouble(format, toPlain(1.5 - normalized), factor, kFormatCapacity);
        text.push_back(sideLetters[2]);
        text.push_back(u'x');
        text.append(factor, static_cast<size_t>(n));
    } else {
        int32 n = formatDouble(format, toPlain(0.5 - normalized), factor, kFormatCapacity);
        text.push_back(sideLetters[0]);
        text.push_back(u'x');
        for (int32 i = 0; i < n; ++i)
            if (factor[i] != u'-') text.push_back(factor[i]);
    }
    return copyText(text, buffer, size);
}

ParameterType* ParameterTypeLR::clone() const {
    return new ParameterTypeLR(sideLetters, minimum, maximum, unit, format, precision, step);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeSinhFloat::ParameterTypeSinhFloat(double minimum, double maximum, double curveScale, double steepness,
                                               const char16* unit, const char16* format, int32 precision,
                                               double step) noexcept
    : ParameterTypeFloat(minimum, maximum, unit, format, precision, static_cast<float>(step)),
      curveWidth(2. * steepness), curveScale(curveScale) {}

double ParameterTypeSinhFloat::toPlain(double normalized) const {
    double s = std::sinh((normalized - 0.5) * curveWidth) * curveScale;
    return normalized >= 0.5 ? s * maximum : s * (-minimum);
}

double ParameterTypeSinhFloat::toNormalized(double plain) const {
    double side = plain >= 0. ? maximum : -minimum;
    if (side == 0. || curveScale == 0. || curveWidth == 0. || !(plain == plain)) return 0.5;
    double y = plain / side / curveScale;
    return std::asinh(y) / curveWidth + 0.5;
}

ParameterType* ParameterTypeSinhFloat::clone() const {
    return new ParameterTypeSinhFloat(minimum, maximum, curveScale, curveWidth * 0.5, unit, format, precision, step);
}

} // namespace Ombrix
