// ParameterType: how one engine parameter converts between its normalized value (0..1, the form the host,
// the automation and the parameter tables hold), its plain value (in the parameter's own unit) and the
// text the user reads and types; and the numeric kinds built on it.
//
// Types are immutable after construction and shared: every operation may run on any thread at once.
// toPlain and toNormalized run on the audio threads: they allocate nothing and take no lock.
// Texts are UTF-16, referenced (never owned) program-lifetime texts; conversions write into caller
// buffers whose size is given in characters and report whether the text fitted.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {
class UValue;
}

namespace Ombrix {

using Korvane::char16;
using Korvane::int32;
using Korvane::int64;

// Shared constant texts of the parameter types.
extern const char16 kParamTextInfinity[];      // the infinity sign alone
extern const char16 kParamTextMinusInfinity[]; // "-" and the infinity sign
extern const char16 kParamTextEmpty[];         // the one shared empty text

//------------------------------------------------------------------------------------------------------
class ParameterType {
public:
    // Type codes answered by getTypeCode.
    enum TypeCode : int32 {
        kTypeInt = 0,
        kTypeOffOn = 1,
        kTypeFloat = 2,
        kTypeData = 3,
        kTypeGenericData = 4,
        kTypeString = 5,
    };

    // Null texts are taken as the empty text.
    ParameterType(const char16* unit, const char16* format, int32 stepCount) noexcept;
    ParameterType(const ParameterType&) = delete;
    ParameterType& operator=(const ParameterType&) = delete;

    virtual ~ParameterType();
    // Reads a text typed by the user; on failure answers false and leaves normalized untouched.
    virtual bool fromString(const char16* text, double& normalized) const;
    // Writes the text shown for a value into buffer (size characters); false when it did not fit (the
    // buffer then holds the first size characters without a terminating zero).
    virtual bool toString(double normalized, char16* buffer, int32 size) const;
    virtual double toPlain(double normalized) const;
    virtual double toNormalized(double plain) const;
    // A new user-interface value bound to this type (one reference, owned by the caller).
    virtual Korvane::UValue* createValue() const;
    virtual int32 getTypeCode() const = 0;
    // A new type of the same class and construction arguments (owned by the caller).
    virtual ParameterType* clone() const = 0;

    const char16* getUnit() const { return unit; }
    const char16* getFormat() const { return format; }
    int32 getStepCount() const { return stepCount; }

protected:
    // The base toString: the display format applied to plain, copied into the buffer.
    bool formatPlain(double plain, char16* buffer, int32 size) const;

    const char16* unit;
    const char16* format;
    int32 stepCount;
};

//------------------------------------------------------------------------------------------------------
// Integers in minimum..maximum; step count maximum - minimum.
class ParameterTypeInt : public ParameterType {
public:
    ParameterTypeInt(int32 minimum, int32 maximum, const char16* unit, const char16* format,
                     int32 increment = 1) noexcept;

    double toPlain(double normalized) const override;
    double toNormalized(double plain) const override;
    Korvane::UValue* createValue() const override;
    int32 getTypeCode() const override { return kTypeInt; }
    ParameterType* clone() const override;

    int32 getMin() const { return minimum; }
    int32 getMax() const { return maximum; }
    int32 getIncrement() const { return increment; }

protected:
    int32 minimum;
    int32 maximum;
    int32 increment;
};

// An integer shown as a text of its own (default the infinity sign) at and below the minimum.
class ParameterTypeIntWithMinText : public ParameterTypeInt {
public:
    ParameterTypeIntWithMinText(int32 minimum, int32 maximum, const char16* unit, const char16* format,
                                const char16* minText = nullptr, int32 increment = 1) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;

    const char16* getMinText() const { return minText; }

protected:
    const char16* minText;
};

// A byte count 0..2147483647, typed with a k/m/g suffix and shown as a size ("2 KB").
class ParameterTypeBytes : public ParameterTypeInt {
public:
    ParameterTypeBytes() noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;
};

// A bit mask 0..2147483647, shown and typed as a decimal integer.
class ParameterTypeMask : public ParameterTypeInt {
public:
    ParameterTypeMask() noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;
};

// A switch 0..1 shown as "Off" / "On".
class ParameterTypeOffOn : public ParameterTypeInt {
public:
    ParameterTypeOffOn() noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    Korvane::UValue* createValue() const override;
    int32 getTypeCode() const override { return kTypeOffOn; }
    ParameterType* clone() const override;
};

//------------------------------------------------------------------------------------------------------
// A continuous value, linear in minimum..maximum. Precision is the number of decimals the value object
// shows and steps by; step is its step (0: one unit of the last shown decimal).
class ParameterTypeFloat : public ParameterType {
public:
    ParameterTypeFloat(double minimum, double maximum, const char16* unit, const char16* format, int32 precision = 2,
                       float step = 0.f) noexcept;

    double toPlain(double normalized) const override;
    double toNormalized(double plain) const override;
    Korvane::UValue* createValue() const override;
    int32 getTypeCode() const override { return kTypeFloat; }
    ParameterType* clone() const override;

    double getMin() const { return minimum; }
    double getMax() const { return maximum; }
    int32 getPrecision() const { return precision; }
    float getStep() const { return step; }

protected:
    // The linear mapping, for kinds that keep it beside a mapping of their own.
    double linearToPlain(double normalized) const { return minimum + (maximum - minimum) * normalized; }
    double linearToNormalized(double plain) const;

    double minimum;
    double maximum;
    int32 precision;
    float step;
};

// A float whose plain values are whole numbers, shown as a text of its own at and below the minimum.
class ParameterTypeFloatWithMinText : public ParameterTypeFloat {
public:
    ParameterTypeFloatWithMinText(int32 minimum, int32 maximum, const char16* unit, const char16* format,
                                  int32 precision = 0, float step = 0.f, const char16* minText = nullptr) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    double toPlain(double normalized) const override;
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;

    const char16* getMinText() const { return minText; }

protected:
    const char16* minText;
};

// A float whose value object reports edits only when the user lets go.
class ParameterTypeFloatHold : public ParameterTypeFloat {
public:
    ParameterTypeFloatHold(double minimum, double maximum, const char16* unit, const char16* format,
                           int32 precision = 2, float step = 0.f) noexcept;

    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;
};

// A float on an exponential curve through minimum, middle (at 0.5) and maximum.
class ParameterTypeFloatExp : public ParameterTypeFloat {
public:
    // Middle = the geometric mean (for positive ranges only).
    ParameterTypeFloatExp(double minimum, double maximum, const char16* unit, const char16* format, int32 precision = 2,
                          double step = 0.) noexcept;
    // Middle given; it must not be the arithmetic mean of minimum and maximum.
    ParameterTypeFloatExp(double minimum, double middle, double maximum, const char16* unit, const char16* format,
                          int32 precision = 2, double step = 0.) noexcept;

    double toPlain(double normalized) const override;
    double toNormalized(double plain) const override;
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;

    double getMiddle() const { return middle; }

protected:
    double middle;
    double curveBase;
    double curveScale;
    double curveOffset;
    double inverseLogBase;
};

// An exponential level in dB whose minimum shows as minus infinity.
class ParameterTypeExpDbLevel : public ParameterTypeFloatExp {
public:
    ParameterTypeExpDbLevel(double minimum, double middle, double maximum, const char16* unit, const char16* format,
                            int32 precision = 1, double step = 0.) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;
};

// A level in dB, logarithmic below 0 dB and linear above (minimum below 0, maximum above 0).
class ParameterTypedBLevelFloat : public ParameterTypeFloat {
public:
    static constexpr double kLowerThreshold = 0.03125; // 2^-5: normalized values below give the minimum

    ParameterTypedBLevelFloat(double minimum, double maximum, const char16* unit, const char16* format,
                              int32 precision = 1) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    double toPlain(double normalized) const override;
    double toNormalized(double plain) const override;
    ParameterType* clone() const override;

protected:
    double lowerThreshold;
};

// Pan -100..100 shown with side letters (left, centre, right: "LCR" or "FCB"): "L50", "C", "R50".
class ParameterTypePan : public ParameterTypeFloat {
public:
    explicit ParameterTypePan(const char16* sideLetters) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;

    const char16* getSideLetters() const { return sideLetters; }

protected:
    const char16* sideLetters; // three characters
};

// Left/right balance shown as the louder side and the factor applied to the other side ("Rx0.50").
class ParameterTypeLR : public ParameterTypeFloat {
public:
    ParameterTypeLR(const char16* sideLetters, double minimum, double maximum, const char16* unit, const char16* format,
                    int32 precision = 2, float step = 0.f) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;

    const char16* getSideLetters() const { return sideLetters; }

protected:
    const char16* sideLetters; // three characters
};

// A bipolar value on a hyperbolic-sine curve (minimum below 0, maximum above 0).
class ParameterTypeSinhFloat : public ParameterTypeFloat {
public:
    ParameterTypeSinhFloat(double minimum, double maximum, double curveScale, double steepness, const char16* unit,
                           const char16* format, int32 precision = 2, double step = 0.) noexcept;

    double toPlain(double normalized) const override;
    double toNormalized(double plain) const override;
    ParameterType* clone() const override;

    double getCurveScale() const { return curveScale; }
    double getSteepness() const { return curveWidth * 0.5; }

protected:
    double curveWidth;
    double curveScale;
};

} // namespace Ombrix
