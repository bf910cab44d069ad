#include "base/ui/meters/levelmetertranslators.h"

#include "base/core/object/singleton.h"
#include "base/core/startup/onetimeprocedure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Korvane {

namespace {

// ---- The decibel-to-linear table ----

double gTable[DecibelTable::kEntries];
bool gFilled = false;

OneTimeProcedure decibelTableStartup(true, &DecibelTable::fill, "Decibel2LinFastLUT", 0);

double ensureEntry(int32 index) {
    if (!gFilled) DecibelTable::fill();
    return gTable[index];
}

// ---- Constant data ----

struct Label {
    double value;
    const char* text;
    bool marked;
};
struct Zone {
    double start, end;
    int32 kind;
};

constexpr int32 kExtraMark = 0x400;
const char* const kTick = " ";

std::vector<Label> labelsOf(int32 mode) {
    std::vector<Label> labels;
    auto add = [&](double value, const char* text, bool marked = false) { labels.push_back({value, text, marked}); };
    auto ticks = [&](int32 from, int32 to) {
        for (int32 v = from; v <= to; ++v)
            add(v, kTick);
    };
    switch (mode) {
    default:
    case 0:
        add(-60, "60"), add(-50, "50"), add(-45, kTick), add(-40, "40"), add(-35, "35"), add(-30, "30"), add(-25, "25"),
            add(-20, "20");
        ticks(-19, -16), add(-15, "15"), ticks(-14, -11), add(-10, "10"), ticks(-9, -6), add(-5, "5"), ticks(-4, -1),
            add(0, "0");
        break;
    case 1:
        add(-50, "50"), add(-40, "40"), add(-35, kTick), add(-30, "30"), add(-25, kTick), add(-20, "20"),
            add(-15, kTick), add(-10, "10"), add(-9, kTick, true);
        ticks(-8, -6), add(-5, "5"), ticks(-4, -1), add(0, "0"), ticks(1, 4), add(5, "5");
        break;
    case 2:
        add(-12, "12"), add(-10, kTick), add(-8, "8"), add(-6, kTick), add(-4, "4"), add(-2, kTick), add(0, "Test"),
            add(2, kTick), add(4, "4"), add(6, kTick), add(8, "8"), add(9, kTick, true), add(10, kTick), add(12, "12");
        break;
    case 3:
        add(1, "1"), add(2, "2"), add(3, "3"), add(4, "4"), add(5, "5"), add(6, "6"), add(7, "7");
        break;
    case 4:
        add(-36, "36"), add(-33, kTick), add(-30, "30"), add(-27, kTick), add(-24, "24"), add(-21, kTick),
            add(-18, "18"), add(-15, kTick), add(-12, "12"), add(-9, kTick), add(-6, "6"), add(-3, kTick),
            add(0, "Test"), add(3, kTick), add(6, "6"), add(9, kTick, true), add(12, "12");
        break;
    case 5:
        for (const char* t : {"60", "50", "40", "30", "24", "20", "16", "12", "8", "4"})
            add(-std::stod(t), t);
        add(0, "0"), add(4, "4"), add(8, "8"), add(12, "12"), add(16, "16"), add(20, "20");
        break;
    case 6:
    case 7:
        for (const char* t : {"70", "60", "50", "40", "30", "24", "20", "16", "12", "8", "4"})
            add(-std::stod(t), t);
        add(0, "0"), add(4, "4"), add(8, "8"), add(12, "12");
        if (mode == 6) add(14, "14");
        break;
    case 8:
        add(-60, "60"), add(-50, "50"), add(-45, kTick), add(-40, "40"), add(-35, kTick), add(-30, "30"),
            add(-24, "24");
        ticks(-23, -19), add(-18, "18"), ticks(-17, -13), add(-12, "12"), ticks(-11, -7), add(-6, "6"), ticks(-5, -1),
            add(0, "0", true), add(1, kTick), add(2, kTick), add(3, "3");
        break;
    case 9:
        add(-100, "oo");
        for (const char* t : {"48", "36", "24", "18", "12", "6"})
            add(-std::stod(t), t);
        add(0, "0"), add(6, "6");
        break;
    case 10:
        add(-100, "oo");
        for (const char* t : {"72", "48", "36", "24", "18", "12", "6"})
            add(-std::stod(t), t);
        add(0, "0"), add(6, "6"), add(12, "12");
        break;
    }
    return labels;
}

std::vector<Zone> zonesOf(int32 mode) {
    switch (mode) {
    case 0:
        return {{-0.2, 0, 0}, {-110, -0.2, 2}};
    case 1:
        return {{0, 9, kExtraMark}, {-100, 0, 2}};
    case 2:
        return {{9, 18, 0}, {-100, 9, 2}};
    case 3:
        return {{6, 8.5, 0}, {-100, 6, 2}};
    case 4:
        return {{6, 18, kExtraMark}, {-100, 6, 2}};
    case 5:
        return {{4, 20, 0}, {0, 4, 1}, {-110, 0, 2}};
    case 6:
        return {{4, 14, 0}, {0, 4, 1}, {-110, 0, 2}};
    case 7:
        return {{4, 12, 0}, {0, 4, 1}, {-110, 0, 2}};
    case 8:
        return {{0, 3, 0}, {-110, 0, 2}};
    case 9:
        return {{0, 6, 0}, {-110, 0, 2}};
    case 10:
        return {{0, 12, 0}, {-110, 0, 2}};
    default:
        return {};
    }
}

// The wide text of the last label a translator class handed out.
const char16* labelText(std::u16string& holder, const char* text) {
    holder.assign(text, text + std::strlen(text));
    return holder.c_str();
}

float referenceOffset(int32 reference) {
    return reference == 1 ? 2.0f : reference == 2 ? 6.0f : 0.0f;
}

float referenceFactor(int32 reference) {
    return reference == 1   ? static_cast<float>(std::pow(10.0, 0.1))
           : reference == 2 ? static_cast<float>(std::pow(10.0, 0.3))
                            : 1.0f;
}

// A fall of dB decibels in seconds as a rate per second.
float fallRate(float dB, float seconds) {
    const float k = 20.0f * std::log10(static_cast<float>(std::exp(1.0f)));
    return dB / (seconds * k);
}

struct Ballistics {
    float fallBack, tau, holdFallBack, holdTime;
};
Ballistics ballisticsOf(int32 mode, float digitalFallBack, float digitalHoldTime) {
    float tau25 = 0, tau50 = 0;
    const uint32 bits25 = 0x3CCCCCCC, bits50 = 0x3D4CCCCC;
    std::memcpy(&tau25, &bits25, 4);
    std::memcpy(&tau50, &bits50, 4);
    switch (mode) {
    case 1:
    case 4:
        return {fallRate(20, 1.7f), tau25, fallRate(10, 2), 2};
    case 2:
    case 3:
        return {fallRate(24, 2.8f), tau50, fallRate(8, 2), 2};
    case 5:
    case 6:
    case 7:
        return {fallRate(26, 3), -1, fallRate(15, 2), 10};
    default:
        return {digitalFallBack, -1, fallRate(10, 2), digitalHoldTime};
    }
}

constexpr double kTops[PeakMeterTranslator::kModes] = {0, 5, 14.300000190734863, 7.75, 12, 20, 14, 12, 3, 6, 12};

// The exact forward mapping of a scale value s (modes 0 to 8) onto a position.
double forward(int32 mode, double s) {
    switch (mode) {
    case 1:
        if (s >= 5) return 1;
        if (s >= -10) return 0.56 + 0.44 * (s + 10) / 15;
        if (s >= -80) return 0.01 + 0.55 * std::pow((s + 80) / 70, 3.75);
        if (s > -91) return 0.01 * std::sqrt((s + 91) / 11);
        return 0;
    case 2: {
        const double top = static_cast<float>(14.3), span = static_cast<float>(26.3);
        if (s >= top) return 1;
        if (s >= -12) return 0.08 + 0.92 * (s + 12) / span;
        if (s >= -75) return 0.01 + 0.07 * std::pow((s + 75) / 63, 5);
        if (s > -82) return 0.01 * std::sqrt((s + 82) / 7);
        return 0;
    }
    case 3:
        if (s >= 7.75) return 1;
        if (s >= 1) return 0.1 + 0.9 * (s - 1) / 6.75;
        if (s >= -15) return 0.008 + 0.092 * std::pow((s + 15) / 16, 3);
        if (s > -16.5) return 0.008 * std::sqrt((s + 16.5) / 1.5);
        return 0;
    case 4:
        if (s >= 12) return 1;
        if (s >= -36) return 0.11 + 0.89 * (s + 36) / 48;
        if (s >= -75) return 0.01 + 0.1 * std::pow((s + 75) / 39, 4);
        if (s > -82) return 0.01 * std::sqrt((s + 82) / 7);
        return 0;
    case 5:
        if (s >= -30) return 0.2 + 0.8 * (s + 30) / 50;
        if (s >= -65) return 0.01 + 0.19 * (s + 65) / 35;
        if (s > -80) return 0.01 * std::sqrt((s + 80) / 15);
        return 0;
    case 6:
        if (s >= -30) return 0.3 + 0.7 * (s + 30) / 44;
        if (s >= -75) return 0.01 + 0.29 * (s + 75) / 45;
        if (s > -86) return 0.01 * std::sqrt((s + 86) / 11);
        return 0;
    case 7:
        if (s >= -30) return 0.32 + 0.68 * (s + 30) / 42;
        if (s >= -76) return 0.01 + 0.31 * (s + 76) / 46;
        if (s > -88) return 0.01 * std::sqrt((s + 88) / 12);
        return 0;
    case 8:
        if (s >= 3) return 1;
        if (s >= -20) return 0.51 + 0.49 * (s + 20) / 23;
        return forward(0, s);
    default:
        if (s >= 0) return 1;
        if (s >= -20) return 0.51 + 0.49 * (s + 20) / 20;
        if (s >= -60) return 0.03 + 0.48 * std::pow((s + 60) * 0.025, 1.8);
        if (s >= -90) return 0.01 + 0.02 * (s + 90) / 30;
        if (s > -100) return 0.01 * std::sqrt((s + 100) * 0.1);
        return 0;
    }
}

// The exact inverse of forward, for positions strictly between 0 and 1.
double inverse(int32 mode, double p) {
    switch (mode) {
    case 1:
        if (p >= 0.56) return (p - 0.56) * 15 / 0.44 - 10;
        if (p >= 0.01) return std::pow((p - 0.01) / 0.55, 1 / 3.75) * 70 - 80;
        return (p / 0.01) * (p / 0.01) * 11 - 91;
    case 2: {
        const double span = static_cast<float>(26.3);
        if (p >= 0.08) return (p - 0.08) * span / 0.92 - 12;
        if (p >= 0.01) return std::pow((p - 0.01) / 0.07, 1.0 / 5) * 63 - 75;
        return (p / 0.01) * (p / 0.01) * 7 - 82;
    }
    case 3:
        if (p >= 0.1) return (p - 0.1) * 6.75 / 0.9 + 1;
        if (p >= 0.008) return std::pow((p - 0.008) / 0.092, 1.0 / 3) * 16 - 15;
        return (p / 0.008) * (p / 0.008) * 1.5 - 16.5;
    case 4:
        if (p >= 0.11) return (p - 0.11) * 48 / 0.89 - 36;
        if (p >= 0.01) return std::pow((p - 0.01) / 0.1, 1.0 / 4) * 39 - 75;
        return (p / 0.01) * (p / 0.01) * 7 - 82;
    case 5:
        if (p >= 0.2) return (p - 0.2) * 50 / 0.8 - 30;
        if (p >= 0.01) return (p - 0.01) * 35 / 0.19 - 65;
        return (p / 0.01) * (p / 0.01) * 15 - 80;
    case 6:
        if (p >= 0.3) return (p - 0.3) * 44 / 0.7 - 30;
        if (p >= 0.01) return (p - 0.01) * 45 / 0.29 - 75;
        return (p / 0.01) * (p / 0.01) * 11 - 86;
    case 7:
        if (p >= 0.32) return (p - 0.32) * 42 / 0.68 - 30;
        if (p >= 0.01) return (p - 0.01) * 46 / 0.31 - 76;
        return (p / 0.01) * (p / 0.01) * 12 - 88;
    default: {
        const double slopeSpan = mode == 8 ? 23 : 20;
        if (p >= 0.51) return (p - 0.51) * slopeSpan / 0.49 - 20;
        if (p >= 0.03) return std::pow((p - 0.03) / 0.48, 5.0 / 9) / 0.025 - 60;
        if (p >= 0.01) return (p - 0.01) * 30 / 0.02 - 90;
        return 10 * (100 * p) * (100 * p) - 100;
    }
    }
}

template <class T> T* sharedInstance(T*& holder, bool create) {
    if (!holder && create && !isShutdownStarted()) {
        holder = new T;
        registerSingleton(reinterpret_cast<FObject**>(&holder));
    }
    return holder;
}

PeakMeterTranslator* gPeak = nullptr;
PeakMeterTranslatorFast* gFast = nullptr;
LoudnessMeterTranslator* gLoudness = nullptr;
std::u16string gPeakLabel, gFastLabel, gLoudnessLabel;

} // namespace

// ---- DecibelTable ----

bool DecibelTable::fill() {
    gTable[0] = 0;
    for (int32 i = 1; i < kEntries; ++i)
        gTable[i] = std::pow(10.0, ((i / 4000.0) * 113.04 - 101) * 0.05);
    gFilled = true;
    return true;
}

double DecibelTable::entry(int32 index) {
    return ensureEntry(std::clamp(index, 0, kEntries - 1));
}

double DecibelTable::dbToLinear(double dB) {
    dB = std::clamp(dB, kBottom, static_cast<double>(kTop));
    const int32 index = static_cast<int32>((dB + 101) / static_cast<double>(kSpan) * 4000 + 0.5);
    return entry(index);
}

double DecibelTable::linearToDb(double y) {
    const double middle = entry(2000);
    int32 k = 2000;
    if (y > middle) {
        k = 2001;
        while (entry(k) < y && k < 4000)
            ++k;
        if (y - entry(k - 1) < entry(k) - y) --k;
    } else if (y < middle) {
        if (y < entry(1)) {
            k = 0;
        } else {
            k = 1;
            while (k < 2000 && entry(k) < y)
                ++k;
            if (y - entry(k - 1) < entry(k) - y) --k;
        }
    }
    return static_cast<float>(k * kSpan) / 4000.0 - 101;
}

// ---- PeakMeterTranslator ----

PeakMeterTranslator::PeakMeterTranslator(IVolumeHelper* fader) : fader(fader) {
    if (fader) fader->addRef();
    digitalFallBack = fallRate(20, 1.7f);
    digitalHoldTime = 2;
    buildTables();
    selectMode();
}

PeakMeterTranslator::~PeakMeterTranslator() {
    if (fader) fader->release();
}

tresult PeakMeterTranslator::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IPpmTranslator)
    return FObject::queryInterface(queryIid, obj);
}

PeakMeterTranslator* PeakMeterTranslator::shared(bool create) {
    return sharedInstance(gPeak, create);
}

void PeakMeterTranslator::buildTables() {
    for (int32 k = 0; k < kModes; ++k) {
        tables[k].assign(static_cast<size_t>(resolution), 0.0f);
        for (int32 i = 0; i < resolution; ++i) {
            const double value = positionToScale(i * step, k, 0);
            tables[k][static_cast<size_t>(i)] =
                value <= -1e10 ? 0.0f : static_cast<float>(std::pow(10.0, scaleToDb(value, k, 0) / 20));
        }
        const double middle = positionToScale(0.5, k, 0);
        thresholds[k] = middle <= -1e10 ? 0.0f : static_cast<float>(std::pow(10.0, scaleToDb(middle, k, 0) / 20));
    }
}

void PeakMeterTranslator::selectMode() {
    gainFactor = 1;
    const Ballistics b = ballisticsOf(mode, digitalFallBack, digitalHoldTime);
    fallBack = b.fallBack;
    riseFactor = b.tau > 0 ? 1.0f / b.tau : -1.0f;
    holdFallBack = b.holdFallBack;
    holdTime = b.holdTime;
}

int32 PeakMeterTranslator::setResolution(int32 n) {
    if (n < 500 || n == resolution) return 1;
    resolution = n;
    last = n - 1;
    step = 1.0 / last;
    buildTables();
    selectMode();
    changed(1);
    return 0;
}

double PeakMeterTranslator::tableLookup(const std::vector<float>& t, float threshold, double y) const {
    const int32 n = static_cast<int32>(t.size());
    if (n < 2) return 0;
    if (y >= t[static_cast<size_t>(n - 1)]) return 1;
    if (y <= t[0]) return 0;
    int32 from = 1, to = static_cast<int32>(n * 0.5 + 2);
    if (y >= threshold) {
        from = static_cast<int32>(n * 0.5 - 2) + 1;
        to = n - 1;
    }
    for (int32 i = std::max(from, 1); i <= std::min(to, n - 1); ++i)
        if (y < t[static_cast<size_t>(i)])
            return ((y - t[static_cast<size_t>(i - 1)]) / (t[static_cast<size_t>(i)] - t[static_cast<size_t>(i - 1)]) +
                    i - 1) *
                   step;
    return 0;
}

double PeakMeterTranslator::dbToPosition(double dB, int32 mode, int32 reference) {
    return gainToPosition(DecibelTable::dbToLinear(dB), mode, reference);
}

double PeakMeterTranslator::dbToPositionCurrent(double dB) {
    return gainToPositionCurrent(DecibelTable::dbToLinear(dB));
}

double PeakMeterTranslator::gainToPosition(double gain, int32 m, int32 r) {
    if (m < 0 || m >= kModes) return 0;
    if (m >= 1 && m <= 4) gain *= referenceFactor(r);
    return tableLookup(tables[m], thresholds[m], gain);
}

double PeakMeterTranslator::gainToPositionCurrent(double gain) {
    return tableLookup(tables[mode], thresholds[mode], gain * gainFactor);
}

double PeakMeterTranslator::dbToPositionExact(double x, int32 m, int32 r) {
    if (m < 0 || m >= kModes) m = 0;
    if (m <= 7 && x >= 0) return 1;
    if ((m == 8 && x >= 3) || (m == 9 && x >= 6) || (m == 10 && x >= 12)) return 1;
    if (m == 9 || m == 10) return fader ? fader->gainToPosition(std::pow(10.0, x / 20), m - 9, true) : 0;
    return forward(m, dbToScale(x, m, r));
}

double PeakMeterTranslator::dbToPositionExactCurrent(double dB) {
    return dbToPositionExact(dB, mode, reference);
}

double PeakMeterTranslator::gainToPositionExact(double gain, int32 m, int32 r) {
    return gain <= 0 ? 0 : dbToPositionExact(20 * std::log10(gain), m, r);
}

double PeakMeterTranslator::gainToPositionExactCurrent(double gain) {
    return gain <= 0 ? 0 : dbToPositionExactCurrent(20 * std::log10(gain));
}

double PeakMeterTranslator::dbToScale(double x, int32 m, int32 r) {
    const float offset = referenceOffset(r);
    switch (m) {
    case 1:
        return x + (9 + offset);
    case 2:
    case 4:
        return x + (18 + offset);
    case 3:
        return (x + offset) / 4 + 8.5;
    case 5:
        return x + 20;
    case 6:
        return x + 14;
    case 7:
        return x + 12;
    default:
        return x;
    }
}

double PeakMeterTranslator::dbToScaleCurrent(double dB) {
    return dbToScale(dB, mode, reference);
}

double PeakMeterTranslator::positionToScale(double p, int32 m, int32) {
    if (m < 0 || m >= kModes) m = 0;
    if (p >= 1) return kTops[m];
    if (p <= 0) return -1e10;
    if (m == 9 || m == 10) {
        const double gain = fader ? fader->positionToGain(p, m - 9) : 0;
        return gain > 0 ? 20 * std::log10(gain) : -1e10;
    }
    return inverse(m, p);
}

double PeakMeterTranslator::positionToScaleCurrent(double p) {
    return positionToScale(p, mode, reference);
}

double PeakMeterTranslator::scaleToDb(double value, int32 m, int32 r) {
    const float offset = referenceOffset(r);
    switch (m) {
    case 1:
        return value - 9 - offset;
    case 2:
    case 4:
        return value - 18 - offset;
    case 3:
        return 4 * value - (34 + offset);
    case 5:
        return value - 20;
    case 6:
        return value - 14;
    case 7:
        return value - 12;
    default:
        return value;
    }
}

int32 PeakMeterTranslator::setPpmMode(int32 m) {
    if (m < 0 || m >= kModes) return 1;
    mode = m;
    selectMode();
    setReference(0);
    return 0;
}

int32 PeakMeterTranslator::setReference(int32 r) {
    if (r < 0 || r > 2) return 1;
    reference = r;
    gainFactor = mode >= 1 && mode <= 4 ? referenceFactor(r) : 1.0f;
    changed(1);
    return 0;
}

int32 PeakMeterTranslator::getLabelCount(int32 m) {
    return static_cast<int32>(labelsOf(m < 0 || m >= kModes ? 0 : m).size());
}

const char16* PeakMeterTranslator::getLabel(double* position, bool* marked, int32 m, int32 index) {
    const std::vector<Label> labels = labelsOf(m);
    if (position) *position = 0;
    if (marked) *marked = false;
    if (index < 0 || index >= static_cast<int32>(labels.size())) return nullptr;
    const Label& label = labels[static_cast<size_t>(index)];
    if (position) *position = dbToPositionExact(scaleToDb(label.value, m, 0), m, 0);
    if (marked) *marked = label.marked;
    return labelText(gPeakLabel, label.text);
}

int32 PeakMeterTranslator::getZoneCount(int32 m) {
    return m >= 5 && m <= 7 ? 3 : 2;
}

int32 PeakMeterTranslator::getZone(double* start, double* end, int32* kind, int32 m, int32 index) {
    if (start) *start = 0;
    if (end) *end = 0;
    const std::vector<Zone> zones = zonesOf(m);
    if (index < 0 || index >= static_cast<int32>(zones.size())) return 1;
    const Zone& zone = zones[static_cast<size_t>(index)];
    if (start) *start = dbToPositionExact(scaleToDb(zone.start, m, 0), m, 0);
    if (end) *end = dbToPositionExact(scaleToDb(zone.end, m, 0), m, 0);
    if (kind) *kind = zone.kind;
    return 0;
}

float PeakMeterTranslator::attackForMode(float elapsed, float input, float shown, int32 m) {
    if (m < 0 || m >= kModes) return input;
    const Ballistics b = ballisticsOf(m, digitalFallBack, digitalHoldTime);
    if (b.tau <= 0) return input;
    return std::min(input, shown + elapsed * 0.8f * (input - shown) / b.tau);
}

float PeakMeterTranslator::attack(float elapsed, float input, float shown) {
    if (riseFactor < 0) return input;
    return std::min(input, shown + elapsed * 0.8f * (input - shown) * riseFactor);
}

namespace {
float fallBackStep(float elapsed, float level, float rate) {
    const float next = (1 - elapsed * rate) * level;
    if (next < 0) return 0;
    if (next >= level) return 0.75f * level;
    return next;
}
} // namespace

float PeakMeterTranslator::releaseByMode(float elapsed, float shown) {
    return fallBackStep(elapsed, shown, ballisticsOf(mode, digitalFallBack, digitalHoldTime).fallBack);
}

float PeakMeterTranslator::release(float elapsed, float shown) {
    return fallBackStep(elapsed, shown, fallBack);
}

float PeakMeterTranslator::peakHoldReleaseByMode(float elapsed, float held) {
    return (1 - elapsed * ballisticsOf(mode, digitalFallBack, digitalHoldTime).holdFallBack) * held;
}

float PeakMeterTranslator::peakHoldRelease(float elapsed, float held) {
    return (1 - elapsed * holdFallBack) * held;
}

float PeakMeterTranslator::getPeakHoldTimeForMode(int32 m) {
    if (m == 0 || (m >= 8 && m <= 10)) return digitalHoldTime;
    if (m >= 1 && m <= 4) return 2;
    if (m >= 5 && m <= 7) return 10;
    return 0;
}

// ---- PeakMeterTranslatorFast ----

namespace {

constexpr double kFastLast = 4999.0;

double warp(double y) {
    if (y >= 0.1) return 0.8 + (y - 0.1) * 0.2 / 0.9;
    if (y >= 0.01) return 0.6 + (y - 0.01) * 0.2 / 0.09;
    if (y >= 0.001) return 0.4 + (y - 0.001) * 0.2 / 0.009;
    if (y >= 0.0001) return 0.2 + (y - 0.0001) * 0.2 / 0.0009;
    return y * 2000;
}

double unwarp(double w) {
    if (w >= 0.8) return 0.1 + (w - 0.8) * (0.9 / 0.2);
    if (w >= 0.6) return 0.01 + (w - 0.6) * (0.09 / 0.2);
    if (w >= 0.4) return 0.001 + (w - 0.4) * (0.009 / 0.2);
    if (w >= 0.2) return 0.0001 + (w - 0.2) * (0.0009 / 0.2);
    return w * (1 / 2000.0);
}

int32 fastIndex(int32 mode) {
    return mode >= 1001 && mode <= 1003 ? mode - 1000 : 0;
}

float fastGain(int32 index) {
    static const float gains[4] = {1.0f, static_cast<float>(std::pow(10.0, -0.15)),
                                   static_cast<float>(std::pow(10.0, -0.3)), static_cast<float>(std::pow(10.0, -0.6))};
    return gains[index];
}

double fastLift(int32 index) {
    static const double lifts[4] = {1.0, std::pow(10.0, 0.15), std::pow(10.0, 0.3), std::pow(10.0, 0.6)};
    return lifts[index];
}

std::vector<Label> fastLabelsOf(int32 mode) {
    const int32 index = fastIndex(mode);
    std::vector<Label> labels;
    auto db = [](double value) { return std::pow(10.0, value / 20); };
    if (index <= 1) {
        for (const char* t : {"60", "50", "40", "30", "24", "18", "12", "6"})
            labels.push_back({db(-std::stod(t)), t, false});
        labels.push_back({1, "0", index == 1});
        if (index == 1) labels.push_back({std::pow(10.0, 0.15), "3", false});
    } else {
        labels.push_back({0, "oo", false});
        if (index == 3) labels.push_back({std::pow(10.0, -3.6), "72", false});
        for (const char* t : {"48", "36", "24", "18", "12", "6"})
            labels.push_back({db(-std::stod(t)), t, false});
        labels.push_back({1, "0", false});
        labels.push_back({std::pow(10.0, 0.3), "6", false});
        if (index == 3) labels.push_back({std::pow(10.0, 0.6), "12", false});
    }
    return labels;
}

} // namespace

PeakMeterTranslatorFast::PeakMeterTranslatorFast() {
    for (auto& table : tables)
        table.assign(kEntries, 0.0f);
    PeakMeterTranslator* peak = PeakMeterTranslator::shared(true);
    if (peak) {
        IVolumeHelper* fader = peak->getFader();
        for (int32 k = 0; k < 4; ++k)
            tables[k][kEntries - 1] = 1;
        for (int32 i = 1; i < kEntries - 1; ++i) {
            const double y = unwarp(i / kFastLast);
            for (int32 k = 0; k < 4; ++k) {
                const double level = DecibelTable::linearToDb(y * fastLift(k));
                double entry = 0;
                if (k == 0)
                    entry = peak->dbToPositionExact(level, 0, 0);
                else if (k == 1)
                    entry = peak->dbToPositionExact(level, 8, 0);
                else if (k == 2)
                    entry = level >= 6 ? 1 : fader ? fader->gainToPosition(std::pow(10.0, level / 20), 0, true) : 0;
                else
                    entry = level >= 12 ? 1 : fader ? fader->gainToPosition(std::pow(10.0, level / 20), 1, true) : 0;
                tables[k][static_cast<size_t>(i)] = static_cast<float>(entry);
            }
        }
    }
}

tresult PeakMeterTranslatorFast::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IPpmTranslatorFast)
    return FObject::queryInterface(queryIid, obj);
}

PeakMeterTranslatorFast* PeakMeterTranslatorFast::shared(bool create) {
    return sharedInstance(gFast, create);
}

double PeakMeterTranslatorFast::dbToPosition(double dB, int32 m) {
    return gainToPosition(DecibelTable::dbToLinear(dB), m);
}

double PeakMeterTranslatorFast::dbToPositionCurrent(double dB) {
    return gainToPositionCurrent(DecibelTable::dbToLinear(dB));
}

double PeakMeterTranslatorFast::gainToPosition(double gain, int32 m) {
    const int32 k = fastIndex(m);
    const double index = std::floor(warp(gain * fastGain(k)) * kFastLast + 0.5);
    const int32 at = index < 0 ? 0 : index > kFastLast ? kEntries - 1 : static_cast<int32>(index);
    return tables[k][static_cast<size_t>(at)];
}

double PeakMeterTranslatorFast::gainToPositionCurrent(double gain) {
    return gainToPosition(gain, mode);
}

double PeakMeterTranslatorFast::positionToDb(double p, int32 m) {
    const int32 k = fastIndex(m);
    const std::vector<float>& t = tables[k];
    double d = 0;
    if (p >= t[kEntries - 1]) {
        d = 1;
    } else if (p > t[0]) {
        const int32 from = p < t[2500] ? 1 : 2499, to = p < t[2500] ? 2502 : kEntries - 1;
        for (int32 i = from; i <= to; ++i)
            if (p < t[static_cast<size_t>(i)]) {
                d = ((p - t[static_cast<size_t>(i - 1)]) / (t[static_cast<size_t>(i)] - t[static_cast<size_t>(i - 1)]) +
                     i - 1) /
                    kFastLast;
                break;
            }
    }
    return DecibelTable::linearToDb(unwarp(d) * fastLift(k));
}

double PeakMeterTranslatorFast::positionToDbCurrent(double p) {
    return positionToDb(p, mode);
}

int32 PeakMeterTranslatorFast::setMode(int32 m) {
    if (m < 1000 || m > 1003) return 1;
    mode = m;
    changed(1);
    return 0;
}

int32 PeakMeterTranslatorFast::getLabelCount(int32 m) {
    return m == 1001 ? 10 : m == 1003 ? 11 : 9;
}

const char16* PeakMeterTranslatorFast::getLabel(double* position, bool* marked, int32 m, int32 index) {
    const std::vector<Label> labels = fastLabelsOf(m);
    if (position) *position = 0;
    if (marked) *marked = false;
    if (index < 0 || index >= static_cast<int32>(labels.size())) return nullptr;
    const Label& label = labels[static_cast<size_t>(index)];
    if (position) *position = gainToPosition(label.value, m);
    if (marked) *marked = label.marked;
    return labelText(gFastLabel, label.text);
}

int32 PeakMeterTranslatorFast::getZone(double* start, double* end, int32* kind, int32 m, int32 index) {
    if (start) *start = 0;
    if (end) *end = 0;
    if (index < 0 || index > 1) return 1;
    const double top = fastLift(fastIndex(m));
    const Zone zone = index == 0 ? Zone{1, top, 0} : Zone{0, 1, 2};
    if (start) *start = gainToPosition(zone.start, m);
    if (end) *end = gainToPosition(zone.end, m);
    if (kind) *kind = zone.kind;
    return 0;
}

// ---- LoudnessMeterTranslator ----

namespace {
struct LoudnessScale {
    float span, bottom, offset;
};
LoudnessScale loudnessScale(int32 mode) {
    switch (mode) {
    case 2001:
        return {56, -37, 0};
    case 2002:
        return {29, -19, 23};
    case 2003:
        return {56, -37, 23};
    default:
        return {29, -19, 0};
    }
}
} // namespace

LoudnessMeterTranslator::LoudnessMeterTranslator() = default;

tresult LoudnessMeterTranslator::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ILoudnessTranslator)
    return FObject::queryInterface(queryIid, obj);
}

LoudnessMeterTranslator* LoudnessMeterTranslator::shared(bool create) {
    return sharedInstance(gLoudness, create);
}

double LoudnessMeterTranslator::valueToPosition(double value, int32 m) {
    const LoudnessScale s = loudnessScale(m);
    return std::clamp((value + s.offset - s.bottom) / s.span, 0.0, 1.0);
}

double LoudnessMeterTranslator::valueToPositionCurrent(double value) {
    return std::clamp((value + offset - bottom) / span, 0.0, 1.0);
}

double LoudnessMeterTranslator::positionToValue(double p, int32 m) {
    const LoudnessScale s = loudnessScale(m);
    return std::clamp(p, 0.0, 1.0) * s.span + s.bottom - s.offset;
}

double LoudnessMeterTranslator::positionToValueCurrent(double p) {
    return std::clamp(p, 0.0, 1.0) * span + bottom - offset;
}

int32 LoudnessMeterTranslator::setMode(int32 m) {
    if (m < 2000 || m > 2003) return 1;
    mode = m;
    const LoudnessScale s = loudnessScale(m);
    span = s.span;
    bottom = s.bottom;
    offset = s.offset;
    changed(1);
    return 0;
}

int32 LoudnessMeterTranslator::getLabelCount(int32 m) {
    return m >= 2000 && m <= 2003 ? 10 : 0;
}

const char16* LoudnessMeterTranslator::getLabel(double* position, bool* marked, int32 m, int32 index) {
    if (position) *position = 0;
    if (marked) *marked = false;
    if (index < 0 || index >= getLabelCount(m)) return nullptr;
    static const int32 kValues[4][10] = {{-18, -15, -12, -9, -6, -3, 0, 3, 6, 9},
                                         {-36, -30, -24, -18, -12, -6, 0, 6, 12, 18},
                                         {-41, -38, -35, -32, -29, -26, -23, -20, -17, -14},
                                         {-59, -53, -47, -41, -35, -29, -23, -17, -11, -5}};
    const int32 value = kValues[m - 2000][index];
    if (position) *position = valueToPosition(value, m);
    if (marked) *marked = index == 6;
    const std::string text = std::to_string(value < 0 ? -value : value);
    return labelText(gLoudnessLabel, text.c_str());
}

int32 LoudnessMeterTranslator::getZoneCount(int32 m) {
    return m >= 2000 && m <= 2003 ? 2 : 0;
}

int32 LoudnessMeterTranslator::getZone(double* start, double* end, int32* kind, int32 m, int32 index) {
    if (start) *start = 0;
    if (end) *end = 0;
    if (index < 0 || index >= getZoneCount(m)) return 1;
    const bool absolute = m >= 2002;
    const Zone zones[2] = {absolute ? Zone{-23, 0, 0} : Zone{0, 20, 0}, absolute ? Zone{-60, -23, 1} : Zone{-40, 0, 1}};
    const Zone& zone = zones[index];
    if (start) *start = valueToPosition(zone.start, m);
    if (end) *end = valueToPosition(zone.end, m);
    if (kind) *kind = zone.kind;
    return 0;
}

// ---- Dispatch ----

double meterDbToPosition(double level, int32 mode) {
    if (mode >= 2000) {
        LoudnessMeterTranslator* t = LoudnessMeterTranslator::shared(true);
        return t ? t->valueToPosition(level, mode) : 0;
    }
    if (mode >= 1000) {
        PeakMeterTranslatorFast* t = PeakMeterTranslatorFast::shared(true);
        return t ? t->dbToPosition(level, mode) : 0;
    }
    if (mode >= 0) {
        PeakMeterTranslator* t = PeakMeterTranslator::shared(true);
        return t ? t->dbToPosition(level, mode, 0) : 0;
    }
    return 0;
}

double meterPositionToDb(double position, int32 mode) {
    if (mode >= 2000) {
        LoudnessMeterTranslator* t = LoudnessMeterTranslator::shared(true);
        return t ? t->positionToValue(position, mode) : 0;
    }
    if (mode >= 1000) {
        PeakMeterTranslatorFast* t = PeakMeterTranslatorFast::shared(true);
        return t ? t->positionToDb(position, mode) : 0;
    }
    if (mode >= 0) {
        PeakMeterTranslator* t = PeakMeterTranslator::shared(true);
        return t ? t->positionToScale(position, mode, 0) : 0;
    }
    return 0;
}

double meterScaleToDb(double value, int32 mode) {
    if (mode >= 1000) return value;
    if (mode < 0) return 0;
    PeakMeterTranslator* t = PeakMeterTranslator::shared(true);
    return t ? t->scaleToDb(value, mode, 0) : 0;
}

int32 meterLabelCount(int32 mode) {
    if (mode >= 2000) {
        LoudnessMeterTranslator* t = LoudnessMeterTranslator::shared(true);
        return t ? t->getLabelCount(mode) : 0;
    }
    if (mode >= 1000) {
        PeakMeterTranslatorFast* t = PeakMeterTranslatorFast::shared(true);
        return t ? t->getLabelCount(mode) : 0;
    }
    if (mode >= 0) {
        PeakMeterTranslator* t = PeakMeterTranslator::shared(true);
        return t ? t->getLabelCount(mode) : 0;
    }
    return 0;
}

const char16* meterLabel(double* position, bool* marked, int32 mode, int32 index) {
    if (mode >= 2000) {
        LoudnessMeterTranslator* t = LoudnessMeterTranslator::shared(true);
        return t ? t->getLabel(position, marked, mode, index) : nullptr;
    }
    if (mode >= 1000) {
        PeakMeterTranslatorFast* t = PeakMeterTranslatorFast::shared(true);
        return t ? t->getLabel(position, marked, mode, index) : nullptr;
    }
    if (mode >= 0) {
        PeakMeterTranslator* t = PeakMeterTranslator::shared(true);
        return t ? t->getLabel(position, marked, mode, index) : nullptr;
    }
    return nullptr;
}

int32 meterZoneCount(int32 mode) {
    if (mode >= 2000) {
        LoudnessMeterTranslator* t = LoudnessMeterTranslator::shared(true);
        return t ? t->getZoneCount(mode) : 0;
    }
    if (mode >= 1000) {
        PeakMeterTranslatorFast* t = PeakMeterTranslatorFast::shared(true);
        return t ? t->getZoneCount(mode) : 0;
    }
    if (mode >= 0) {
        PeakMeterTranslator* t = PeakMeterTranslator::shared(true);
        return t ? t->getZoneCount(mode) : 0;
    }
    return 0;
}

int32 meterZone(double* start, double* end, int32* kind, int32 mode, int32 index) {
    int32 result = 1;
    int32 raw = 0;
    if (mode >= 2000) {
        LoudnessMeterTranslator* t = LoudnessMeterTranslator::shared(true);
        if (t) result = t->getZone(start, end, &raw, mode, index);
        if (kind) *kind = raw != 0 ? 1 : 0;
        return result;
    }
    if (mode >= 1000) {
        if (PeakMeterTranslatorFast* t = PeakMeterTranslatorFast::shared(true))
            result = t->getZone(start, end, &raw, mode, index);
    } else if (mode >= 0) {
        if (PeakMeterTranslator* t = PeakMeterTranslator::shared(true))
            result = t->getZone(start, end, &raw, mode, index);
    }
    if (result == 0 && kind) {
        const int32 base = raw & ~kExtraMark;
        *kind = (raw & kExtraMark) | (base <= 2 && base >= 0 ? base : 0);
    }
    return result;
}

} // namespace Korvane
