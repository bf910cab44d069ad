#include "base/time/components/ttimecomponents.h"

#include "base/core/text/constring.h"
#include "base/core/text/fstring.h"
#include "base/core/values/truncation.h"
#include "base/time/components/timedisplayoptions.h"
#include "base/time/position/ttime.h"
#include "base/time/tempo/itempotrack.h"

#include <cmath>
#include <cstdio>

namespace Korvane {

namespace {

constexpr int32 kMaxLimit = 2147483647;

// Layout of unknown kinds: one plain field.
constexpr TimeComponentLayout kPlainLayout = {1, {kMaxLimit}, {}, {10}};

// A double as a 64-bit integer, truncated toward zero; values outside the range are clamped and NaN
// gives 0, so that absurd times cannot make the conversion undefined.
int64 clampTimeToInt64(double x) {
    constexpr double kLimit = 9.2e18;
    if (x != x) return 0;
    if (x > kLimit) return static_cast<int64>(kLimit);
    if (x < -kLimit) return -static_cast<int64>(kLimit);
    return static_cast<int64>(x);
}

// Wrapping arithmetic: fields typed by the user may be large, and overflow must not be undefined.
inline int64 wrapMul(int64 a, int64 b) {
    return static_cast<int64>(static_cast<uint64>(a) * static_cast<uint64>(b));
}
inline int64 wrapAdd(int64 a, int64 b) {
    return static_cast<int64>(static_cast<uint64>(a) + static_cast<uint64>(b));
}
inline int64 wrapNeg(int64 a) {
    return static_cast<int64>(0 - static_cast<uint64>(a));
}
inline int64 magnitude(int64 a) {
    return a < 0 ? wrapNeg(a) : a;
}

bool isDigit(char16 c) {
    return c >= u'0' && c <= u'9';
}

// The decimal text of a value.
int32 decimalText(int64 value, char* buffer, int32 size) {
    int n = std::snprintf(buffer, static_cast<size_t>(size), "%lld", static_cast<long long>(value));
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

// Digits text[from, to) as a decimal number, cut to its low 32 bits.
int64 readDigits(const ConstString& text, uint32 from, uint32 to) {
    uint64 value = 0;
    for (uint32 i = from; i < to; ++i)
        value = value * 10u + static_cast<uint64>(text.getChar16(i) - u'0');
    return static_cast<int32>(static_cast<uint32>(value));
}

bool usesDays(int32 kind) {
    return kind == kTimeSeconds || isTimecodeKind(kind);
}

} // namespace

// clang-format off
const TimeComponentLayout timeComponentLayouts[17] = {
    {4, {kMaxLimit, 16, 4, 4},           {u'.', u'.', u'.'},             {5, 2, 2, 3}},
    {5, {99, 24, 60, 60, 1000},          {u' ', u':', u':', u'.'},       {2, 2, 2, 2, 3}},
    {6, {99, 24, 60, 60, 24, 80},        {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 25, 80},        {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80},        {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80},        {u' ', u':', u':', u':', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80},        {u' ', u':', u':', u';', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 30, 80},        {u' ', u':', u':', u';', u'.'}, {2, 2, 2, 2, 2, 2}},
    {2, {kMaxLimit, 40},                 {u'\''},                        {6, 2}},
    {3, {kMaxLimit, 16, 4},              {u'\'', u':'},                  {6, 2, 1}},
    {1, {kMaxLimit},                     {},                             {10}},
    {6, {99, 24, 60, 60, 60, 80},        {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 24, 80},        {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 25, 80},        {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 60, 80},        {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {6, {99, 24, 60, 60, 60, 80},        {u' ', u'.', u'.', u'.', u'.'}, {2, 2, 2, 2, 2, 2}},
    {1, {kMaxLimit},                     {},                             {10}},
};
// clang-format on

const TimeComponentLayout& TTimeComponents::layout() const {
    return kind >= 0 && kind < 17 ? timeComponentLayouts[kind] : kPlainLayout;
}

void TTimeComponents::setKind(int32 newKind) {
    if (newKind == kind) return;
    kind = newKind;
    for (int64& c : components)
        c = 0;
}

int64 TTimeComponents::component(int32 index) const {
    return index >= 0 && index < kMaxComponents ? components[index] : 0;
}

void TTimeComponents::setComponent(int32 index, int64 value) {
    if (index >= 0 && index < kMaxComponents) components[index] = value;
}

int64 TTimeComponents::displayComponent(int32 index) const {
    int64 value = component(index);
    if (kind == kTimeTicks && index >= 0 && index <= 2 && !isRelative()) value = wrapAdd(value, 1);
    return value;
}

void TTimeComponents::setDisplayComponent(int32 index, int64 value) {
    if (kind == kTimeTicks && index >= 0 && index <= 2 && !isRelative()) value = wrapAdd(value, -1);
    setComponent(index, value);
}

void TTimeComponents::offsetComponent(int32 index, int64 delta) {
    if (index < 0 || index >= kMaxComponents) return;
    if (kind == kTimeSamples) {
        int64 count = isNegative() ? wrapNeg(components[0]) : components[0];
        count = wrapAdd(count, delta);
        setNegative(count < 0);
        components[0] = magnitude(count);
        return;
    }
    if (isNegative() && (index == 0 || isRelative())) delta = wrapNeg(delta);
    bool countsFromOne = kind == kTimeTicks && index <= 2 && !isRelative();
    int64 value = components[index];
    if (countsFromOne) value = wrapAdd(value, 1);
    value = wrapAdd(value, delta);
    if (index == 0 && value < 0) {
        setNegative(!isNegative());
        value = wrapNeg(value);
    }
    if (countsFromOne) value = wrapAdd(value, -1);
    components[index] = value;
}

bool TTimeComponents::showsMinus() const {
    if (!isNegative()) return false;
    if (kind == kTimeTicks && !isRelative()) return wrapAdd(components[0], 1) > 0;
    for (int64 c : components)
        if (c != 0) return true;
    return false;
}

int16 TTimeComponents::componentWidth(int32 index) const {
    return index >= 0 && index < kMaxComponents ? layout().widths[index] : 0;
}

char16 TTimeComponents::separatorAfter(int32 index) const {
    return index >= 0 && index < kMaxComponents ? layout().separators[index] : 0;
}

bool TTimeComponents::isZeroPadded(int32 index) const {
    if (kind == kTimeTicks) return false;
    if (usesDays(kind)) return index >= 2;
    return index >= 1;
}

void TTimeComponents::visibleRange(bool forReading, int32& first, int32& last) const {
    first = 0;
    last = componentCount() - 1;
    if (isTimecodeKind(kind) || kind == kTimeFeet35mm) {
        if ((flags & kHideLastField) != 0 || !hasTimeDisplayOption(kShowTimecodeSubframes)) last = componentCount() - 2;
    }
    if (kind == kTimeTicks && components[0] >= 99999) last = componentCount() - 2;
    if (forReading) return;
    if (usesDays(kind) && components[0] == 0) first = 1;
    if ((flags & kSkipLeadingZeros) != 0)
        while (last - first > 1 && displayComponent(first) == 0)
            ++first;
}

void TTimeComponents::copyComponents(const TTimeComponents& other) {
    for (int32 i = 0; i < kMaxComponents; ++i)
        components[i] = other.components[i];
}

// ---- Units

double unitsPerDay(const TimeDomain& domain) {
    switch (domain.getKind()) {
    case 1:
        return 86400.0;
    case 2:
    case 12:
        return 2073600.0;
    case 3:
    case 13:
        return 2160000.0;
    case 4:
    case 5:
        return 2592000.0;
    case 6:
    case 7:
        return 2589408.0;
    case 14:
    case 15:
        return 5184000.0;
    default:
        return TimeDomain::convert(secondsTimeDomain(), domain, 86400.0);
    }
}

int64 toSmallestUnits(int32 kind, double x) {
    if (kind == kTimeSeconds) return clampTimeToInt64(x * 1000.0 + 0.0001);
    if (isDropFrameKind(kind)) {
        int64 s = clampTimeToInt64((x - std::floor(x)) * 80.0 + 0.05);
        int64 n = clampTimeToInt64(std::floor(x));
        if (s == 80) {
            n += 1;
            s = 0;
        }
        int64 d = n;
        int64 m = n;
        if (n > 108000) {
            int64 h = (n - 109) / 107892;
            d = n + 108 * h;
            m = n - 107892 * h;
        }
        if (m >= 17982) {
            d += 18 * (m / 17982);
            m = m % 17982;
        }
        if (m >= 1800) d += 2 * ((m - 2) / 1798);
        return wrapAdd(wrapMul(d, 80), s);
    }
    if (isTimecodeKind(kind)) return clampTimeToInt64(x * 80.0 + 0.05);
    return clampTimeToInt64(x + 0.0001);
}

double fromSmallestUnits(int32 kind, int64 u) {
    if (kind == kTimeSeconds) return static_cast<double>(u) / 1000.0;
    if (isDropFrameKind(kind)) {
        int64 b = u / 80;
        int64 s = u - 80 * b;
        int64 hours = (b - 1) / 108000 + 1;
        int64 r = b;
        int64 c = b;
        if (b > 108000) {
            r = b - 108 * (hours - 1);
            c = b - 108000 * (hours - 1);
        }
        int64 blocks = (c - 1) / 18000 + 1;
        if (c > 18000) {
            r -= 18 * (blocks - 1);
            c -= 18000 * (blocks - 1);
        }
        if (c > 1800) r -= 2 * ((c - 1) / 1800);
        return static_cast<double>(r) + static_cast<double>(s) / 80.0;
    }
    if (isTimecodeKind(kind)) return static_cast<double>(u) / 80.0;
    return static_cast<double>(u);
}

// ---- Splitting and building

void decomposeTime(TTimeComponents& record, const TTime& time) {
    int32 kind = time.domain.getKind();
    record.setKind(kind);
    record.setNegative(false);
    double v = time.value;
    const TimeComponentLayout& layout =
        kind >= 0 && kind < 17 ? timeComponentLayouts[kind] : timeComponentLayouts[kTimeBars];

    if (kind == kTimeTicks) {
        ISignatureTrack* track = time.domain.getSignatureTrack();
        if (!track) return;
        double e = 0.001 / (ticksPerQuarter() / 480.0);
        if (v < 0) e = -e;
        BarPosition position;
        track->ticksToBarPosition(v + e, position);
        record.setComponent(0, magnitude(position.bar));
        record.setComponent(1, position.beat);
        record.setComponent(2, clampTimeToInt64(std::floor(position.ticksInBeat) / 120.0));
        record.setComponent(3, clampTimeToInt64(std::fmod(position.ticksInBeat, 480.0 * 0.25)));
        if (position.bar < 0) record.setNegative(true);
        return;
    }
    if (kind == kTimeSamples) {
        if (v < 0) {
            record.setComponent(0, clampTimeToInt64(-v + 0.5));
            record.setNegative(true);
        } else {
            record.setComponent(0, clampTimeToInt64(v + 0.5));
        }
        return;
    }

    int32 lowest = 0;
    if (usesDays(kind)) {
        double units = unitsPerDay(TimeDomain(kind, 1.0));
        int32 days = 0;
        if (v < 0 || v >= units) days = truncateToInt32(v / units);
        if (v < 0) {
            record.setNegative(true);
            if (record.isRelative()) {
                v = -v;
            } else {
                if (std::fabs(std::fmod(-v, units)) >= 0.001 && days > -2147483647) days -= 1;
                v -= static_cast<double>(days) * units;
            }
        } else if (!record.isRelative()) {
            v -= static_cast<double>(days) * units;
        }
        record.setComponent(0, days < 0 ? -static_cast<int64>(days) : days);
        lowest = 1;
    } else if (v < 0) {
        record.setNegative(true);
        v = -v;
    }
    int64 n = toSmallestUnits(kind, v);
    for (int32 i = layout.count - 1; i >= lowest; --i) {
        int32 limit = layout.limits[i];
        if (limit == 0) break;
        record.setComponent(i, n % limit);
        n /= limit;
    }
    bool allZero = true;
    for (int32 i = 0; i < TTimeComponents::kMaxComponents; ++i)
        if (record.component(i) != 0) allZero = false;
    if (allZero) record.setNegative(false);
}

void composeTime(const TTimeComponents& record, TTime& time) {
    int32 kind = record.getKind();
    if (kind != time.domain.getKind()) return;
    const TimeComponentLayout& layout =
        kind >= 0 && kind < 17 ? timeComponentLayouts[kind] : timeComponentLayouts[kTimeBars];

    if (kind == kTimeTicks) {
        ISignatureTrack* track = time.domain.getSignatureTrack();
        if (!track) return;
        int64 bar = record.isNegative() ? wrapNeg(record.component(0)) : record.component(0);
        int64 beat = record.component(1);
        int64 sixteenth = record.component(2);
        int64 tick = record.component(3);
        if (beat == -1 && sixteenth == -1) beat = sixteenth = 0;
        double ticks = static_cast<double>(sixteenth) * 120.0 + static_cast<double>(tick) / 1.0;
        time.value = track->barPositionToTicks(bar, static_cast<int32>(beat), ticks);
        return;
    }
    if (kind == kTimeSamples) {
        int64 count = record.component(0);
        time.value = static_cast<double>(record.isNegative() ? wrapNeg(count) : count);
        return;
    }
    if (usesDays(kind)) {
        int64 days = record.isNegative() ? wrapNeg(record.component(0)) : record.component(0);
        double units = unitsPerDay(TimeDomain(kind, 1.0));
        int64 sum = 0;
        int64 m = 1;
        for (int32 i = layout.count - 1; i >= 1; --i) {
            sum = wrapAdd(sum, wrapMul(record.component(i), m));
            if (i > 1) m = wrapMul(m, layout.limits[i]);
        }
        int64 perDay = wrapMul(m, 24);
        double value = 0.0;
        if (sum < 0) {
            if (record.isRelative()) {
                value = -fromSmallestUnits(kind, wrapNeg(sum));
            } else {
                sum = wrapAdd(sum, perDay);
                days -= 1;
                value = fromSmallestUnits(kind, sum);
            }
        } else {
            if (!record.isRelative() && sum >= perDay) {
                sum -= perDay;
                days += 1;
            }
            value = fromSmallestUnits(kind, sum);
        }
        if (record.isRelative() && record.isNegative()) value = -value;
        if (days != 0) value += static_cast<double>(days) * units;
        time.value = value;
        return;
    }
    int64 sum = 0;
    int64 m = 1;
    for (int32 i = layout.count - 1; i >= 0; --i) {
        sum = wrapAdd(sum, wrapMul(record.component(i), m));
        m = wrapMul(m, layout.limits[i]);
    }
    if (record.isNegative()) sum = wrapNeg(sum);
    time.value = fromSmallestUnits(kind, sum);
}

// ---- Text

void formatTimeText(const TTimeComponents& record, String& text, bool compact) {
    char digits[32];
    if (record.getKind() == kTimeSamples) {
        char8 buffer[40];
        std::snprintf(buffer, sizeof(buffer), record.showsMinus() ? "-%04lld" : "%04lld",
                      static_cast<long long>(record.component(0)));
        text.assignFrom8(buffer);
        return;
    }
    // Built from right to left; the last place holds the end of the text.
    constexpr int32 kBufferSize = 64;
    char16 buffer[kBufferSize];
    int32 start = kBufferSize - 1;
    buffer[start] = 0;
    auto put = [&](char16 c) {
        if (start > 0) buffer[--start] = c;
    };
    int32 first = 0;
    int32 last = 0;
    record.visibleRange(record.getKind() == kTimeTicks, first, last);
    for (int32 i = last; i >= first; --i) {
        int64 value = record.displayComponent(i);
        int32 length = decimalText(value, digits, sizeof(digits));
        int32 width = record.componentWidth(i);
        if (i == first) {
            for (int32 d = length - 1; d >= 0; --d)
                put(static_cast<char16>(digits[d]));
            if (record.showsMinus() && value >= 0) put(u'-');
            break;
        }
        int32 written = 0;
        for (int32 d = length - 1; d >= 0 && written < width; --d, ++written)
            put(static_cast<char16>(digits[d]));
        if (!(record.getKind() == kTimeTicks && compact))
            for (; written < width; ++written)
                put(value < 0 ? u' ' : u'0');
        put(record.separatorAfter(i - 1));
    }
    text.assignFromWide(buffer + start);
}

bool parseTimeText(TTimeComponents& record, const ConstString& text) {
    uint32 length = text.length();
    if (length == 0) return true;
    uint32 begin = 0;
    bool minus = false;
    if (text.getChar16(0) == u'-') {
        minus = true;
        begin = 1;
    }
    if (record.getKind() == kTimeSamples) {
        uint64 count = 0;
        uint64 scale = 1;
        for (uint32 i = length; i > begin; --i) {
            char16 c = text.getChar16(i - 1);
            if (!isDigit(c)) continue;
            count += static_cast<uint64>(c - u'0') * scale;
            scale *= 10u;
        }
        record.setComponent(0, static_cast<int64>(count & 0x7FFFFFFFFFFFFFFFull));
    } else {
        int32 first = 0;
        int32 last = 0;
        record.visibleRange(true, first, last);
        if (record.getKind() == kTimeTicks) {
            uint32 pos = begin;
            for (int32 i = first; i <= last && pos < length; ++i) {
                uint32 from = pos;
                while (pos < length && pos - from < static_cast<uint32>(record.componentWidth(i)) &&
                       isDigit(text.getChar16(pos)))
                    ++pos;
                record.setDisplayComponent(i, readDigits(text, from, pos));
                if (pos < length && !isDigit(text.getChar16(pos))) ++pos;
            }
        } else {
            uint32 pos = length;
            for (int32 i = last; i >= first && pos > begin; --i) {
                uint32 from = pos;
                while (from > begin && pos - from < static_cast<uint32>(record.componentWidth(i)) &&
                       isDigit(text.getChar16(from - 1)))
                    --from;
                record.setDisplayComponent(i, readDigits(text, from, pos));
                pos = from;
                if (pos > begin && !isDigit(text.getChar16(pos - 1))) --pos;
            }
        }
    }
    if (minus) record.setNegative(true);
    return true;
}

} // namespace Korvane
