#include "base/time/position/timekinds.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Korvane {

namespace {

int32 editStorageOptions = 0;

// The display names as 16-bit texts.
const char16* const kKindNames[] = {u"Bars+Beats",       u"Seconds",          u"24 fps",     u"25 fps",
                                    u"29.97 fps",        u"30 fps",           u"29.97 dfps", u"30 dfps",
                                    u"Feet+Frames 16mm", u"Feet+Frames 35mm", u"Samples",    u"%d fps (User)",
                                    u"23.98 fps",        u"24.98 fps",        u"59.94 fps",  u"60 fps"};

// Replaces the first "%d" of the format by the number.
std::u16string fillFormat(const char16* format, int32 number) {
    std::u16string text(format);
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", static_cast<int>(number));
    std::u16string value;
    for (const char* d = digits; *d; ++d)
        value.push_back(static_cast<char16>(*d));
    size_t at = text.find(u"%d");
    if (at != std::u16string::npos) text.replace(at, 2, value);
    return text;
}

} // namespace

double frameRateOfKind(int32 kind) {
    switch (kind) {
    case 2:
        return 24.0;
    case 3:
        return 25.0;
    case 4:
        return 30000.0 / 1001.0;
    case 5:
        return 30.0;
    case 6:
        return 30000.0 / 1001.0;
    case 7:
        return 30.0;
    case 8:
        return 24.0;
    case 9:
        return 96.0;
    case 11:
        return static_cast<double>(userFrameRate());
    case 12:
        return 24000.0 / 1001.0;
    case 13:
        return 25000.0 / 1001.0;
    case 14:
        return 60000.0 / 1001.0;
    case 15:
        return 60.0;
    default:
        return 1.0;
    }
}

bool isDropFrameKind(int32 kind) {
    return kind == 6 || kind == 7;
}

bool isPulledDownKind(int32 kind) {
    return kind >= 0 && kind < 64 && ((uint64(0x7050) >> kind) & 1u) != 0;
}

bool isMusicalKind(int32 kind) {
    return kind == kTimeTicks || kind == kTimeBars;
}

bool isFeetAndFramesKind(int32 kind) {
    return kind == 8 || kind == 9;
}

bool isTimecodeKind(int32 kind) {
    return (kind >= 2 && kind <= 7) || (kind >= 11 && kind <= 15);
}

double ticksPerQuarter() {
    return 480.0;
}

int32 userFrameRate() {
    return 60;
}

// No translation table is loaded in this program, so every name is its own key.
const char16* timeDomainName(int32 kind) {
    if (kind < 0 || kind > 15) return u"";
    if (kind != kTimeUserFps) return kKindNames[kind];
    // The user frame rate is fixed, so the name is made once (and safely from any thread).
    static const std::u16string userName = fillFormat(kKindNames[kind], userFrameRate());
    return userName.c_str();
}

int32 getEditStorageOptions() {
    return editStorageOptions;
}

void setEditStorageOptions(int32 options) {
    editStorageOptions = options;
}

double roundToNearest(double x) {
    return std::floor(x + 0.5);
}

double linearToDecibels(double x) {
    return x <= 0.0 ? -1000.0 : 20.0 * std::log10(x);
}

double decibelsToLinear(double x) {
    return std::pow(10.0, x * 0.05);
}

double nearerValue(double a, double b, double c) {
    return std::fabs(a - c) <= std::fabs(b - c) ? a : b;
}

int64 nearerInteger(int64 a, int64 b, int64 c) {
    // Distances in unsigned arithmetic: the extremes of the range must not overflow.
    auto distance = [](int64 x, int64 y) {
        return x >= y ? static_cast<uint64>(x) - static_cast<uint64>(y)
                      : static_cast<uint64>(y) - static_cast<uint64>(x);
    };
    return distance(b, c) < distance(a, c) ? b : a;
}

void lineThroughPoints(double x1, double y1, double x2, double y2, double& slope, double& intercept) {
    slope = (y2 - y1) / (x2 - x1);
    intercept = y1 - slope * x1;
}

} // namespace Korvane
