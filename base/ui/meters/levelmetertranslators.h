// Level-meter translators: measured levels to meter positions (0 bottom, 1 top) and back for the meter
// scales the PPM mode names (0 to 10 peak scales, 1000 to 1003 fast scales, 2000 to 2003 loudness scales),
// with their labels, colour zones and peak-meter ballistics.
#pragma once

#include "base/core/object/fobject.h"

#include <vector>

namespace Korvane {

// The fader tapers of the fader scales (gain 2 at the top of taper 0, gain 4 at the top of taper 1).
class IVolumeHelper : public FUnknown {
public:
    static constexpr FUID iid{0x3B0F3C41, 0x6E2A4D8B, 0x9A51C2E7, 0x0D4F8A16};
    virtual double gainToPosition(double gain, int32 taper, bool limit) = 0;
    virtual double positionToGain(double position, int32 taper) = 0;

protected:
    ~IVolumeHelper() = default;
};

// ---- The decibel-to-linear table ----
namespace DecibelTable {
inline constexpr int32 kEntries = 4001;
inline constexpr float kSpan = 113.04f;
inline constexpr float kTop = 12.04f;
inline constexpr double kBottom = -101;
// Fills the table (the start procedure "Decibel2LinFastLUT" does it at start-up).
bool fill();
// The nearest entry's linear value of a level, clamped to the table's range.
double dbToLinear(double dB);
// The level of the entry nearest to a linear value.
double linearToDb(double linear);
double entry(int32 index);
} // namespace DecibelTable

class IPpmTranslator : public FUnknown {
public:
    static constexpr FUID iid{0xF1EF594E, 0xA8AC415D, 0x9FBEA250, 0x75232C61};
    using FUnknown::release;
    virtual int32 getResolution() = 0;
    virtual int32 setResolution(int32 n) = 0;
    virtual double dbToPosition(double dB, int32 mode, int32 reference) = 0;
    virtual double dbToPositionCurrent(double dB) = 0;
    virtual double gainToPosition(double gain, int32 mode, int32 reference) = 0;
    virtual double gainToPositionCurrent(double gain) = 0;
    virtual double dbToPositionExact(double dB, int32 mode, int32 reference) = 0;
    virtual double dbToPositionExactCurrent(double dB) = 0;
    virtual double gainToPositionExact(double gain, int32 mode, int32 reference) = 0;
    virtual double gainToPositionExactCurrent(double gain) = 0;
    virtual double dbToScale(double dB, int32 mode, int32 reference) = 0;
    virtual double dbToScaleCurrent(double dB) = 0;
    virtual double positionToScale(double position, int32 mode, int32 reference) = 0;
    virtual double positionToScaleCurrent(double position) = 0;
    virtual double scaleToDb(double value, int32 mode, int32 reference) = 0;
    virtual int32 setPpmMode(int32 mode) = 0;
    virtual int32 getPpmMode() = 0;
    virtual int32 setReference(int32 reference) = 0;
    virtual int32 getReference() = 0;
    virtual int32 getLabelCount(int32 mode) = 0;
    virtual const char16* getLabel(double* position, bool* marked, int32 mode, int32 index) = 0;
    virtual int32 getZoneCount(int32 mode) = 0;
    virtual int32 getZone(double* start, double* end, int32* kind, int32 mode, int32 index) = 0;
    virtual float attackForMode(float elapsed, float input, float shown, int32 mode) = 0;
    virtual float attack(float elapsed, float input, float shown) = 0;
    virtual float releaseByMode(float elapsed, float shown) = 0;
    virtual float release(float elapsed, float shown) = 0;
    virtual float peakHoldReleaseByMode(float elapsed, float held) = 0;
    virtual float peakHoldRelease(float elapsed, float held) = 0;
    virtual float getPeakHoldTimeForMode(int32 mode) = 0;
    virtual float getPeakHoldTime() = 0;

protected:
    ~IPpmTranslator() = default;
};

class IPpmTranslatorFast : public FUnknown {
public:
    static constexpr FUID iid{0x50295406, 0xB39641EF, 0xBE60917A, 0x73DF3A6E};
    virtual double dbToPosition(double dB, int32 mode) = 0;
    virtual double dbToPositionCurrent(double dB) = 0;
    virtual double gainToPosition(double gain, int32 mode) = 0;
    virtual double gainToPositionCurrent(double gain) = 0;
    virtual double positionToDb(double position, int32 mode) = 0;
    virtual double positionToDbCurrent(double position) = 0;
    virtual int32 setMode(int32 mode) = 0;
    virtual int32 getMode() = 0;
    virtual int32 getLabelCount(int32 mode) = 0;
    virtual const char16* getLabel(double* position, bool* marked, int32 mode, int32 index) = 0;
    virtual int32 getZoneCount(int32 mode) = 0;
    virtual int32 getZone(double* start, double* end, int32* kind, int32 mode, int32 index) = 0;

protected:
    ~IPpmTranslatorFast() = default;
};

class ILoudnessTranslator : public FUnknown {
public:
    static constexpr FUID iid{0x7CFA0C93, 0x7BB04135, 0x953F0257, 0xDB03F83B};
    virtual double valueToPosition(double value, int32 mode) = 0;
    virtual double valueToPositionCurrent(double value) = 0;
    virtual int32 setMode(int32 mode) = 0;
    virtual int32 getMode() = 0;
    virtual int32 getLabelCount(int32 mode) = 0;
    virtual const char16* getLabel(double* position, bool* marked, int32 mode, int32 index) = 0;
    virtual int32 getZoneCount(int32 mode) = 0;
    virtual int32 getZone(double* start, double* end, int32* kind, int32 mode, int32 index) = 0;

protected:
    ~ILoudnessTranslator() = default;
};

class PeakMeterTranslator : public FObject, public IPpmTranslator {
public:
    static constexpr int32 kModes = 11;
    // The fader-taper object of the fader scales, may be null (the fader scales then stand at 0).
    explicit PeakMeterTranslator(IVolumeHelper* fader = nullptr);
    ~PeakMeterTranslator() override;
    PeakMeterTranslator(const PeakMeterTranslator&) = delete;
    PeakMeterTranslator& operator=(const PeakMeterTranslator&) = delete;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    int32 getResolution() override { return resolution; }
    int32 setResolution(int32 n) override;
    double dbToPosition(double dB, int32 mode, int32 reference) override;
    double dbToPositionCurrent(double dB) override;
    double gainToPosition(double gain, int32 mode, int32 reference) override;
    double gainToPositionCurrent(double gain) override;
    double dbToPositionExact(double dB, int32 mode, int32 reference) override;
    double dbToPositionExactCurrent(double dB) override;
    double gainToPositionExact(double gain, int32 mode, int32 reference) override;
    double gainToPositionExactCurrent(double gain) override;
    double dbToScale(double dB, int32 mode, int32 reference) override;
    double dbToScaleCurrent(double dB) override;
    double positionToScale(double position, int32 mode, int32 reference) override;
    double positionToScaleCurrent(double position) override;
    double scaleToDb(double value, int32 mode, int32 reference) override;
    int32 setPpmMode(int32 mode) override;
    int32 getPpmMode() override { return mode; }
    int32 setReference(int32 reference) override;
    int32 getReference() override { return reference; }
    int32 getLabelCount(int32 mode) override;
    const char16* getLabel(double* position, bool* marked, int32 mode, int32 index) override;
    int32 getZoneCount(int32 mode) override;
    int32 getZone(double* start, double* end, int32* kind, int32 mode, int32 index) override;
    float attackForMode(float elapsed, float input, float shown, int32 mode) override;
    float attack(float elapsed, float input, float shown) override;
    float releaseByMode(float elapsed, float shown) override;
    float release(float elapsed, float shown) override;
    float peakHoldReleaseByMode(float elapsed, float held) override;
    float peakHoldRelease(float elapsed, float held) override;
    float getPeakHoldTimeForMode(int32 mode) override;
    float getPeakHoldTime() override { return holdTime; }

    float getFallBackRate() const { return fallBack; }
    IVolumeHelper* getFader() const { return fader; }
    // The process-wide instance (made on demand unless shutdown has begun; no reference added).
    static PeakMeterTranslator* shared(bool create);

private:
    void buildTables();
    void selectMode();
    double tableLookup(const std::vector<float>& table, float threshold, double gain) const;

    IVolumeHelper* fader = nullptr;
    int32 mode = 0;
    int32 reference = 0;
    int32 resolution = 500;
    double last = 499;
    double step = 1.0 / 499;
    float gainFactor = 1;
    float fallBack = 0;
    float riseFactor = -1;
    float holdFallBack = 0;
    float holdTime = 2;
    float digitalFallBack = 0;
    float digitalHoldTime = 2;
    std::vector<float> tables[kModes];
    float thresholds[kModes] = {};
};

class PeakMeterTranslatorFast : public FObject, public IPpmTranslatorFast {
public:
    static constexpr int32 kEntries = 5000;
    PeakMeterTranslatorFast();
    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    double dbToPosition(double dB, int32 mode) override;
    double dbToPositionCurrent(double dB) override;
    double gainToPosition(double gain, int32 mode) override;
    double gainToPositionCurrent(double gain) override;
    double positionToDb(double position, int32 mode) override;
    double positionToDbCurrent(double position) override;
    int32 setMode(int32 mode) override;
    int32 getMode() override { return mode; }
    int32 getLabelCount(int32 mode) override;
    const char16* getLabel(double* position, bool* marked, int32 mode, int32 index) override;
    int32 getZoneCount(int32) override { return 2; }
    int32 getZone(double* start, double* end, int32* kind, int32 mode, int32 index) override;

    static PeakMeterTranslatorFast* shared(bool create);

private:
    int32 mode = 1001;
    std::vector<float> tables[4];
};

class LoudnessMeterTranslator : public FObject, public ILoudnessTranslator {
public:
    LoudnessMeterTranslator();
    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return FObject::addRef(); }
    uint32 release() override { return FObject::release(); }

    double valueToPosition(double value, int32 mode) override;
    double valueToPositionCurrent(double value) override;
    int32 setMode(int32 mode) override;
    int32 getMode() override { return mode; }
    int32 getLabelCount(int32 mode) override;
    const char16* getLabel(double* position, bool* marked, int32 mode, int32 index) override;
    int32 getZoneCount(int32 mode) override;
    int32 getZone(double* start, double* end, int32* kind, int32 mode, int32 index) override;
    virtual double positionToValue(double position, int32 mode);
    virtual double positionToValueCurrent(double position);

    static LoudnessMeterTranslator* shared(bool create);

private:
    int32 mode = 2000;
    float span = 29, bottom = -19, offset = 0;
};

// Dispatch on the PPM mode: 2000 and above loudness, 1000 to 1999 fast, 0 to 999 peak, negative none.
double meterDbToPosition(double level, int32 mode);
double meterPositionToDb(double position, int32 mode);
double meterScaleToDb(double value, int32 mode);
int32 meterLabelCount(int32 mode);
const char16* meterLabel(double* position, bool* marked, int32 mode, int32 index);
int32 meterZoneCount(int32 mode);
int32 meterZone(double* start, double* end, int32* kind, int32 mode, int32 index);

} // namespace Korvane
